// NormalizationIonRules - the normalisation ion a protein group peptide gives: at m/z = monoisotopic
// mass / charge + the proton mass, none without a charge state or with charge 0; its normalised
// quantity is the peptide's quantity in the group's chromatogram when that is above 0, else 1.
#pragma once

#include <cstdint>
#include <optional>

namespace tessivane {

inline constexpr double normalizationIonProtonMass = 1.007276466812;

std::optional<double> normalizationIonMz(double monoisotopicMass, std::optional<std::int64_t> chargeState);

double normalizationIonNormQuantity(std::optional<double> quantity);

}  // namespace tessivane
