// TraceWindows - the extracted chromatograms of several m/z and time windows of one run, read in
// one walk over the spectra they share rather than one walk per window.
//
// A window's points are those chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps answers
// with steps 1: where the serial links follow the run's time index, they are the spectra of a
// stretch of the index. The walk checks that they do; where they do not, or a window is no plain
// stretch, the caller reads the window on its own. Stretches of the index may be walked side by
// side, each in a context of its own. Used on the queue of the run's (or the spectra's) context.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "numerics/IndexRange.h"
#include "numerics/XYPoint.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class Chromatogram;
class ManagedObjectContext;

// Intensities summed between x1 and x2, from the spectrum at the earlier time through the last one
// starting at or before the later (either order).
struct TraceWindow {
  double x1 = 0.0;
  double x2 = 0.0;
  double t1 = 0.0;
  double t2 = 0.0;
};

// The positions in the run's time index of the spectra window's walk visits; nullopt when that
// walk is not read as a stretch (no spectra, or a first spectrum without a next one).
std::optional<IndexRange> traceWindowPositions(Chromatogram& run, const TraceWindow& window);

// Adds to traces[w] the points of each window w read from the spectra of ids (a stretch of the run's
// time index, positions from stretchLocation on) whose positions lie in positions[w]: one walk along
// the links from the first of ids through the last, each spectrum read once for all its windows.
// False when the links leave the stretch's order, the traces then being incomplete.
bool addTracePointsOfStretch(ManagedObjectContext& context, std::span<const ManagedObjectID> ids,
                             std::size_t stretchLocation, std::span<const TraceWindow> windows,
                             std::span<const std::optional<IndexRange>> positions,
                             std::vector<std::vector<XYPoint>>& traces);

}  // namespace tessivane
