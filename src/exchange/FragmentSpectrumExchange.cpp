// FragmentSpectrumExchange - fragment spectra and their precursor selections in ruvXML.
#include "exchange/FragmentSpectrumExchange.h"

#include <string>

#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/RuvXMLElementBuilder.h"
#include "exchange/SpectrumExchange.h"

namespace tessivane {
namespace {

// Writes a fragment spectrum's precursor selections as one child element and links them again on
// reading. Registration starts from the plain spectrum's exchange and adds the selection as a
// further child to read, with the link function as its callback.
constexpr std::string_view precursorSelectionEntityName = "PrecursorSelection";

// Links a selection read inside a fragment spectrum's element to the spectrum and to its run.
Expected<void> linkPrecursorSelectionToFragmentSpectrum(ManagedObject& container, ManagedObject& child) {
  auto* fragment = dynamic_cast<FragmentSpectrum*>(&container);
  auto* selection = dynamic_cast<PrecursorSelection*>(&child);
  if (fragment == nullptr || selection == nullptr)
    return unexpected(Error::invalidArgument("A precursor selection is read only inside a fragment spectrum"));
  // The spectrum is linked first; if that fails, the error goes back and the selection's run is
  // left unset.
  if (Expected<void> added = selection->mutableFragmentSpectra().insert(fragment); !added) return added;
  selection->setChromatogram(fragment->precursorChromatogram());
  return {};
}

}  // namespace

std::optional<XMLElement> precursorsXMLElement(FragmentSpectrum& fragment) {
  // Without selections there is no element at all, rather than an empty "precursors".
  const std::vector<PrecursorSelection*> selections = fragment.precursorSelections();
  if (selections.empty()) return std::nullopt;
  XMLElement precursors{std::string(precursorsElementName)};
  for (PrecursorSelection* selection : selections) precursors.addChild(ruvXMLElement(*selection));
  return precursors;
}

void registerFragmentSpectrumExchange(ExchangeRegistry& exchange) {
  // Works on its own copy, so the child added below does not reach the plain spectrum's entry.
  ExchangeEntity entry = spectrumExchangeEntity();
  // Makes an empty reading when the spectrum's entry brings none, since the next line needs one to
  // add to; an existing reading keeps its children.
  if (!entry.ruvXMLReading) entry.ruvXMLReading.emplace();
  entry.ruvXMLReading->childElements.push_back(RuvXMLChildElement{std::string(precursorSelectionEntityName),
                                                                  std::string(precursorSelectionEntityName),
                                                                  &linkPrecursorSelectionToFragmentSpectrum});
  exchange.registerEntity(std::string(FragmentSpectrum::entityName), std::move(entry));
}

}  // namespace tessivane
