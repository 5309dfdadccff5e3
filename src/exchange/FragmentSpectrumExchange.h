// FragmentSpectrumExchange - fragment spectra in ruvXML with the precursor selections they were
// acquired from.
//
// A fragment spectrum's element is a spectrum's (SpectrumExchange.h) with, when it has precursor
// selections, one more child "precursors" that holds the generic element of each selection
// ("PrecursorSelection" with charge, intensity, mz and the two offsets). Reading the element back
// makes a new precursor selection for each "PrecursorSelection" element, linked to the fragment
// spectrum and to its run (precursorChromatogram) before its attributes are restored: a selection
// shared by two fragment spectra comes back as two selections.
#pragma once

#include <optional>

#include "platform/xml/XMLElement.h"

namespace tessivane {

class ExchangeRegistry;
class FragmentSpectrum;

inline constexpr std::string_view precursorsElementName = "precursors";

// The "precursors" child of fragment's element; nullopt when it has no precursor selections.
std::optional<XMLElement> precursorsXMLElement(FragmentSpectrum& fragment);

// Registers the fragment spectrum entity: the spectrum's exchange, with its precursor selections read.
void registerFragmentSpectrumExchange(ExchangeRegistry& exchange);

}  // namespace tessivane
