// NormalizationIonRules - normalisation ions of peptides.
#include "tessivane/displays/groups/rules/NormalizationIonRules.h"

namespace tessivane {

std::optional<double> normalizationIonMz(double monoisotopicMass, std::optional<std::int64_t> chargeState) {
  // Charge 0 has to leave before the division. A mass of 1000 with charge 2 gives 500 +
  // 1.007276466812 = 501.007276466812.
  if (!chargeState || *chargeState == 0) return std::nullopt;
  return monoisotopicMass / static_cast<double>(*chargeState) + normalizationIonProtonMass;
}

double normalizationIonNormQuantity(std::optional<double> quantity) {
  // Zero, negative and missing quantities all give 1.
  return quantity && *quantity > 0.0 ? *quantity : 1.0;
}

}  // namespace tessivane
