// FragmentCoveringPrecursors - the selections covering fragments, each selection's spectra read once.
#include "stored/quantification/FragmentCoveringPrecursors.h"

#include <algorithm>
#include <cmath>

#include "numerics/FloatLimits.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"

namespace tessivane {

FragmentCoveringPrecursors::FragmentCoveringPrecursors(const Chromatogram& run) {
  for (PrecursorSelection* selection : run.precursorSelections())
    if (const std::optional<double> mz = selection->mz()) candidates_.push_back({selection, *mz});
}

PrecursorSelection* FragmentCoveringPrecursors::closestTo(double mz, double fragmentMZ) {
  PrecursorSelection* closest = nullptr;
  double smallestDistance = largestFloat;
  for (Candidate& candidate : candidates_) {
    const double distance = std::fabs(candidate.mz - mz);
    // Only a strictly nearer selection replaces the best so far: a farther one need not be read.
    if (distance < smallestDistance && covers(candidate, fragmentMZ)) {
      smallestDistance = distance;
      closest = candidate.selection;
    }
  }
  return closest;
}

bool FragmentCoveringPrecursors::covers(Candidate& candidate, double fragmentMZ) {
  const auto spanCovers = [fragmentMZ](const std::pair<double, double>& span) {
    return span.first <= fragmentMZ && fragmentMZ < span.second;
  };
  if (std::ranges::any_of(candidate.spansRead, spanCovers)) return true;
  if (!candidate.spectra) candidate.spectra = candidate.selection->fragmentSpectra();
  while (candidate.spectraRead < candidate.spectra->size()) {
    const FragmentSpectrum& spectrum = *(*candidate.spectra)[candidate.spectraRead++];
    const std::optional<double> start = spectrum.startX();
    const std::optional<double> end = spectrum.endX();
    if (!start || !end) continue;
    const std::pair<double, double> span(*start, *end);
    if (std::ranges::find(candidate.spansRead, span) == candidate.spansRead.end()) candidate.spansRead.push_back(span);
    if (spanCovers(span)) return true;
  }
  return false;
}

}  // namespace tessivane
