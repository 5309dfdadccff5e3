// MZIdentCvTerm - a term of the PSI-MS vocabulary that the mzIdentML reader looks for in cvParam
// elements. A cvParam names a term by its accession, whatever the spelling of its name (exports
// write "mascot:score" as well as "Mascot:score"); the name counts only where a cvParam gives no
// accession.
#pragma once

#include <optional>
#include <string_view>

namespace tessivane {

class XMLAttributes;

struct MZIdentCvTerm {
  std::string_view accession;
  std::string_view name;

  // Whether a cvParam of this accession and name (each absent or empty when not given) names the term.
  bool isNamedBy(std::optional<std::string_view> cvAccession, std::optional<std::string_view> cvName) const;
  bool isNamedBy(const XMLAttributes& cvParam) const;
};

namespace MZIdentCvTerms {
inline constexpr MZIdentCvTerm mascotScore{"MS:1001171", "Mascot:score"};
inline constexpr MZIdentCvTerm mascotExpectationValue{"MS:1001172", "Mascot:expectation value"};
inline constexpr MZIdentCvTerm mascotHomologyThreshold{"MS:1001370", "Mascot:homology threshold"};
inline constexpr MZIdentCvTerm mascotIdentityThreshold{"MS:1001371", "Mascot:identity threshold"};
inline constexpr MZIdentCvTerm productIonMZ{"MS:1001225", "product ion m/z"};
inline constexpr MZIdentCvTerm productIonIntensity{"MS:1001226", "product ion intensity"};
}  // namespace MZIdentCvTerms

}  // namespace tessivane
