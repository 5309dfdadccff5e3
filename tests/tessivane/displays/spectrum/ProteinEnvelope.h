// ProteinEnvelope - the spectrum of an intact protein for the protein mass tests: a 20 000 Da
// protein at charges 8 to 14 as Gaussian peaks on a grid of 0.02 from m/z 1400 to 2550, with a
// stray peak at m/z 1600 (where the protein would stand at charge 12.5) when asked.
#pragma once

#include <memory>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWorld.h"

namespace tessivane::testing::ProteinEnvelope {

inline constexpr double protonMass = 1.007276466812;
inline constexpr double mass = 20'000.0;

inline double mzAtCharge(int charge) { return mass / charge + protonMass; }

inline std::vector<XYPoint> points(bool withStrayPeak) {
  std::vector<double> apexes;
  if (withStrayPeak) apexes.push_back(1600.0);
  for (int charge = 8; charge <= 14; ++charge) apexes.push_back(mzAtCharge(charge));
  return gaussianProfile(1400.0, 2550.0, 0.02, apexes, 0.08);
}

// The model of the envelope's grid.
inline std::shared_ptr<const SpectrumModel> model() { return MzGrid{1400.0, 0.02, 57'501}.spectrumModel(); }

}  // namespace tessivane::testing::ProteinEnvelope
