// FragmentCoveringPrecursors - closestPrecursorToCoveringFragment for many fragments of one run:
// the run's selections, their m/z and their fragment spectra are listed once, and each selection
// remembers the m/z spans of the spectra it has read, so that a fragment inside a span already
// read costs no walk over the selection's spectra.
//
// A selection's spectra are read in their order and only as far as a fragment needs: a fragment
// no remembered span covers goes on from the first spectrum not read yet. The answers are those
// of closestPrecursorToCoveringFragment as long as the run's selections, their m/z and their
// spectra's spans do not change; use it on the queue of the run's context while they do not.
// What it lists and reads it keeps by object ID, so that it serves on after the run's context was
// reset: hand it the run as resolved anew (rebind), and the spans read before cost nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class Chromatogram;
class ManagedObjectContext;
class PrecursorSelection;

class FragmentCoveringPrecursors {
public:
  explicit FragmentCoveringPrecursors(const Chromatogram& run);

  // The selection with a fragment spectrum covering fragmentMZ (startX <= fragmentMZ < endX)
  // whose mz lies nearest to mz; ties go to the first in the run's precursorSelections(). Null
  // when none covers it.
  PrecursorSelection* closestTo(double mz, double fragmentMZ);
  // Answers from now on with the objects of the run's context where run lies: the run the lookup
  // was made for, resolved anew.
  void rebind(const Chromatogram& run);

private:
  struct Candidate {
    ManagedObjectID selection;
    double mz;
    std::optional<std::vector<ManagedObjectID>> spectra = std::nullopt;  // listed at the first walk
    std::size_t spectraRead = 0;
    std::vector<std::pair<double, double>> spansRead = {};  // distinct [startX, endX) of the spectra read
  };

  bool covers(Candidate& candidate, double fragmentMZ) const;

  ManagedObjectContext* context_;
  std::vector<Candidate> candidates_;  // the selections with an mz, in the run's order
};

}  // namespace tessivane
