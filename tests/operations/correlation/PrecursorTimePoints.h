// PrecursorTimePoints - a correlation time point of the generated parallel fragmentation run, as
// stage 3 would give it: the fragments of one eluting precursor with their chromatograms on the
// run's cycle grid, each peak around the precursor's apex, each with an environment of its own.
#pragma once

#include <cmath>
#include <cstring>

#include "stored/PrecursorSelection.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "operations/correlation/CorrelationTimePoint.h"

namespace tessivane::testing {

// Precursor `ion` (eluting in window `ion` of built), its time point a little after its apex.
inline CorrelationTimePoint precursorTimePoint(const ParallelFragmentationRunSpec& spec,
                                               const ParallelFragmentationRun& built,
                                               const ManagedObjectID& fragmentGroupID, std::size_t ion) {
  const ElutingPrecursor& precursor = spec.precursors[ion];
  const double step = spec.cycleMinutes;
  const std::size_t points = numberOfCycles(spec);
  const auto apexIndex = static_cast<std::size_t>(std::lround(precursor.apexTime / step));
  const auto reach = static_cast<std::size_t>(std::lround(3 * precursor.timeSigma / step));
  CorrelationTimePoint made{precursor.apexTime + 0.1, {}};
  for (const SyntheticFragment& fragment : precursor.fragments) {
    FragmentCharacteristics characteristics(fragmentGroupID, Uuid::random(), built.windows[ion]->objectID());
    Data bytes(points * FragmentCharacteristics::bytesPerPoint);
    for (std::size_t i = 0; i < points; ++i) {
      const double time = static_cast<double>(i) * step;
      const double intensity = elutionIntensity(precursor, time) * fragment.relativeIntensity;
      std::memcpy(bytes.data() + 16 * i, &time, 8);
      std::memcpy(bytes.data() + 16 * i + 8, &intensity, 8);
    }
    characteristics.noiseFilteredFragChromData = std::move(bytes);
    made.correlatedFragmentPeaks.push_back(
        ChromatographicFragmentPeak{std::move(characteristics), static_cast<std::int64_t>(apexIndex),
                                    IndexRange{apexIndex - reach, 2 * reach + 1}, XYPoint{precursor.apexTime, 1.0}});
  }
  return made;
}

}  // namespace tessivane::testing
