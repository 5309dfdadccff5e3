// PeptideMassConstants - the masses that the peptide identifications' arithmetic adds: water, to a
// sum of residue masses, and the proton, between m/z and neutral mass.
#pragma once

#include "numerics/chemistry/PeptideModel.h"

namespace tessivane {

inline constexpr double peptideProtonMass = PeptideModel::protonMass;
// One unit in the last place below the double nearest to 18.01057, not that double itself: the
// stored peptide masses were summed with this value.
inline constexpr double peptideMonoisotopicWaterMass = 18.010569999999998;
inline constexpr double peptideAverageWaterMass = 18.0118;

}  // namespace tessivane
