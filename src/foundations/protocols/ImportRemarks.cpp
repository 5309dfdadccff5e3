// ImportRemarks - which errors of an import's reply are remarks.
#include "foundations/protocols/ImportRemarks.h"

#include "foundations/ErrorDomains.h"

namespace tessivane {

bool ImportRemarks::isRemark(const Error& error) {
  if (error.domain() != rawforgeErrorDomain) return false;
  switch (error.code()) {
    case separationNotCharacterizedCode:
    case spectraLeftOutCode:
    case textSpectrumRemarkCode:
    case timesUnknownCode:
    case maxQuantResultsWithoutIdentificationsCode:
      return true;
    default:
      return false;
  }
}

}  // namespace tessivane
