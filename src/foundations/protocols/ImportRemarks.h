// ImportRemarks - the errors of an import's reply that are remarks on what was imported, not
// failures: the file was imported, and the remark says what of it was left as it was (a run too
// short for its separation to be characterised, spectra left out for their MS level, spectra whose
// times the file does not know, what was done with the lines of a text spectrum, search results
// left without identifications). The services
// reply them among the import's errors, known by domain and code; the application tells them as
// notes of an import that succeeded.
#pragma once

#include <cstdint>

#include "foundations/ErrorCodes.h"
#include "platform/core/Error.h"

namespace tessivane {

struct ImportRemarks {
  // The codes, in rawforgeErrorDomain, of the remarks of the two services.
  static constexpr std::int64_t separationNotCharacterizedCode =
      FoundationsErrorCodes::code("separationNotCharacterized");
  static constexpr std::int64_t spectraLeftOutCode = FoundationsErrorCodes::code("spectraLeftOut");
  static constexpr std::int64_t textSpectrumRemarkCode = FoundationsErrorCodes::code("textSpectrumRemark");
  static constexpr std::int64_t timesUnknownCode = FoundationsErrorCodes::code("timesUnknown");
  static constexpr std::int64_t maxQuantResultsWithoutIdentificationsCode =
      FoundationsErrorCodes::code("maxQuantResultsWithoutIdentifications");

  static bool isRemark(const Error& error);
};

}  // namespace tessivane
