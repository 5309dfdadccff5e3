// ErrorCodes - the codes of the errors the displays show: one row per failure with its domain,
// code, name and meaning. The classes take their code constants from here by name.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundations/ErrorCodeTable.h"
#include "foundations/ErrorDomains.h"

namespace tessivane {

// Holds the displays' error codes as a constant table that is read by row name at compile time. A
// caller passes a name such as "spectrumNotSmoothed" to code(), which searches the rows through
// errorCodeNamed and gives 100; being consteval, it takes no name that is known only at run time.
// Names have to be unique because they are the lookup key, while a number may repeat: 99 stands in
// two rows of the same domain, both marked CodeSharing::severalFailures. The static_assert after
// the struct holds the rows to these rules.
struct DisplaysErrorCodes {
  static constexpr ErrorCodeRow rows[] = {
      {tessivaneErrorDomain, 99, "shownSpectrumNotCentroided", "the shown spectrum could not be centroided",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 100, "spectrumNotSmoothed", "the shown spectrum could not be smoothed"},
      {tessivaneErrorDomain, 103, "peptideChromatogramNotShown",
       "the isotope windows of a peptide could not be made for its chromatogram", CodeSharing::severalFailures},
      {tessivaneErrorDomain, 0, "ionGroupUnlinkNotSaved", "the store could not be saved after an ion group was unlinked"},
      {tessivaneErrorDomain, 97, "chargeStatesNotDetermined",
       "the charge state determination of an ion group's ions met errors, or its result could not be saved"},
      {tessivaneErrorDomain, 96, "runNotCentroided", "the centroided copy of a run made from its pane met errors",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 99, "matchedSpectrumNotShown",
       "the spectrum matching a selected chromatographic peak could not be evaluated", CodeSharing::severalFailures},
      {tessivaneErrorDomain, 111, "isotopePatternWithoutPeptide", "an isotope pattern was asked for without a peptide"},
      {tessivaneErrorDomain, 112, "isotopePatternWithoutChromatogram",
       "an isotope pattern was asked for without a chromatogram (or one deleted meanwhile)"},
      {tessivaneErrorDomain, 113, "isotopeCountUnknown", "the isotope model gives no isotopes for the peptide's mass"},
      {tessivaneErrorDomain, 114, "isotopePatternWithoutSpectra", "no MS1 spectrum lies at the peptide's retention time"},
      {tessivaneErrorDomain, 115, "isotopePatternNotMade", "the summed spectrum of an isotope pattern could not be made"},
      {tessivaneErrorDomain, 117, "isotopeDistributionsNotDetermined",
       "the isotope distribution operation of a result's peptides met errors"},
  };

  // The code of the row named name; a name no row has does not compile.
  static consteval std::int64_t code(std::string_view name) { return errorCodeNamed(rows, name); }
};

// Checked wherever this header is included, so a row that breaks a rule stops the build at once. A
// second row with code 100 in the same domain, for example, would need the severalFailures mark
// that the two rows with 99 carry.
static_assert(errorCodeNamesAreUnique(DisplaysErrorCodes::rows) && errorCodesAreConsistent(DisplaysErrorCodes::rows),
              "a code of a domain stands for one failure unless its rows are marked severalFailures");

}  // namespace tessivane
