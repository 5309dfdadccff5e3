// PrecursorIonListExport - the precursor selections of fragment spectra as a tab-separated list:
// the header line, then for each spectrum in ascending start time one line per selection in
// ascending m/z (a spectrum without selections gives an empty line). Lines end with "\n".
//
// Cells: m/z and the two offsets with 1 to 3 fraction digits, the intensity with at most the
// given number of fraction digits, the spectrum's start time with 1 to 4 fraction digits rounded
// away from zero; no grouping, the given decimal separator; an absent value leaves its cell empty.
// The header keeps its established spelling, " Selection upper Offset" with a leading blank
// included, as users' scripts read it.
//
// Each spectrum turns back into a fault after its lines, unless it holds unsaved changes, so that a
// long list does not keep every spectrum loaded. The file is written as UTF-8, atomically: a failed
// write answers the error and leaves an earlier file as it was. An empty path writes nothing. Call
// on the thread of the spectra's context.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

class FragmentSpectrum;

inline constexpr std::string_view precursorIonsNotSavedMessage = "Could not save the precursor ions.";

struct PrecursorIonListFormat {
  std::string decimalSeparator = ".";
  int intensityFractionDigits = 0;  // the user's "NumberOfYLabelDigits"
};

std::string precursorIonListText(const std::vector<FragmentSpectrum*>& spectra, const PrecursorIonListFormat& format);
[[nodiscard]] Expected<void> savePrecursorIons(const std::vector<FragmentSpectrum*>& spectra,
                                               const std::filesystem::path& file,
                                               const PrecursorIonListFormat& format);

}  // namespace tessivane
