// MZIdentCvTerm - a vocabulary term as mzIdentML cvParams name it.
#include "idforge/MZIdentCvTerm.h"

#include "platform/xml/XMLAttributes.h"

namespace tessivane {

bool MZIdentCvTerm::isNamedBy(std::optional<std::string_view> cvAccession,
                              std::optional<std::string_view> cvName) const {
  if (cvAccession && !cvAccession->empty()) return *cvAccession == accession;
  return cvName == name;
}

bool MZIdentCvTerm::isNamedBy(const XMLAttributes& cvParam) const {
  return isNamedBy(cvParam.find("accession"), cvParam.find("name"));
}

}  // namespace tessivane
