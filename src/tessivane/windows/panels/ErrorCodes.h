// ErrorCodes - the codes of the errors of the panels: one row per failure with its domain, code,
// name and meaning. The classes take their code constants from here by name.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundations/ErrorCodeTable.h"
#include "foundations/ErrorDomains.h"

namespace tessivane {

struct PanelErrorCodes {
  static constexpr ErrorCodeRow rows[] = {
      {tessivaneErrorDomain, 116, "isotopicDistributionNotDisplayed",
       "the pane that opened the isotope distribution window could not show an ion's isotope cluster"},
      {tessivaneErrorDomain, 1511, "unusableResidueCode",
       "a code of the residue replacement sheet is missing, unknown to the residue library or holds parentheses"},
      {tessivaneErrorDomain, 1512, "notAProteinContainer",
       "the residue replacement sheet was run on an object that holds no peptides"},
      {tessivaneErrorDomain, 1513, "unusableMarkerMassChange",
       "a change of the marker mass change sheet is not a number, infinite or too large"},
      {tessivaneErrorDomain, 1514, "markerWithoutFragmentGroup",
       "the fragments of a marker without fragment group were to be shifted"},
      {tessivaneErrorDomain, 98, "precursorSelectionFailed", "the simulated precursor selection met an error",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 96, "precursorSelectionFailedRepeatedly",
       "the simulated precursor selection met several errors, listed in one", CodeSharing::severalFailures},
  };

  // The code of the row named name; a name no row has does not compile.
  static consteval std::int64_t code(std::string_view name) { return errorCodeNamed(rows, name); }
};

static_assert(errorCodeNamesAreUnique(PanelErrorCodes::rows) && errorCodesAreConsistent(PanelErrorCodes::rows),
              "a code of a domain stands for one failure unless its rows are marked severalFailures");

}  // namespace tessivane
