// FragmentCoveringPrecursors - the selections covering fragments, each selection's spectra read once.
#include "stored/quantification/FragmentCoveringPrecursors.h"

#include <algorithm>
#include <cmath>

#include "numerics/FloatLimits.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/extraction/ExistingObject.h"

namespace tessivane {

// Reads no fragment spectra yet: covers lists those of a selection the first time it has to walk
// them. A selection without an m/z gets no candidate and so can never be the answer.
FragmentCoveringPrecursors::FragmentCoveringPrecursors(const Chromatogram& run) : context_(run.managedObjectContext()) {
  for (PrecursorSelection* selection : run.precursorSelections())
    if (const std::optional<double> mz = selection->mz()) candidates_.push_back({selection->objectID(), *mz});
}

// Only the context changes. The candidates keep their m/z, spans and reading positions, which is
// why run must be the run they were listed from.
void FragmentCoveringPrecursors::rebind(const Chromatogram& run) {
  context_ = run.managedObjectContext();
}

PrecursorSelection* FragmentCoveringPrecursors::closestTo(double mz, double fragmentMZ) {
  const Candidate* closest = nullptr;
  double smallestDistance = largestFloat;
  // With mz 500 and candidates at 502, 499 and 501 that all cover the fragment, 499 replaces 502
  // (1 < 2), and 501, also 1 away, is not even asked.
  for (Candidate& candidate : candidates_) {
    const double distance = std::fabs(candidate.mz - mz);
    // Only a strictly nearer selection replaces the best so far: a farther one need not be read.
    if (distance < smallestDistance && covers(candidate, fragmentMZ)) {
      smallestDistance = distance;
      closest = &candidate;
    }
  }
  return closest != nullptr && context_ != nullptr ? existingObject<PrecursorSelection>(*context_, closest->selection)
                                                   : nullptr;
}

bool FragmentCoveringPrecursors::covers(Candidate& candidate, double fragmentMZ) const {
  // Half-open, so a fragment on the border of two adjoining spans belongs to the one that starts
  // there.
  const auto spanCovers = [fragmentMZ](const std::pair<double, double>& span) {
    return span.first <= fragmentMZ && fragmentMZ < span.second;
  };
  if (std::ranges::any_of(candidate.spansRead, spanCovers)) return true;
  if (context_ == nullptr) return false;
  if (!candidate.spectra) {
    auto* selection = existingObject<PrecursorSelection>(*context_, candidate.selection);
    // Returns before spectra is set, so a later call tries to list the selection again.
    if (selection == nullptr) return false;
    candidate.spectra.emplace();
    for (const FragmentSpectrum* spectrum : selection->fragmentSpectra()) candidate.spectra->push_back(spectrum->objectID());
  }
  while (candidate.spectraRead < candidate.spectra->size()) {
    // The position moves on before the spectrum is looked at: one that is gone or lacks a bound is
    // passed over for good, and the next walk resumes after the spectrum that ended this one.
    const auto* spectrum = existingObject<FragmentSpectrum>(*context_, (*candidate.spectra)[candidate.spectraRead++]);
    if (spectrum == nullptr) continue;
    const std::optional<double> start = spectrum->startX();
    const std::optional<double> end = spectrum->endX();
    if (!start || !end) continue;
    const std::pair<double, double> span(*start, *end);
    // Spectra with equal spans leave one entry, which keeps the search at the top of covers short.
    if (std::ranges::find(candidate.spansRead, span) == candidate.spansRead.end()) candidate.spansRead.push_back(span);
    if (spanCovers(span)) return true;
  }
  return false;
}

}  // namespace tessivane
