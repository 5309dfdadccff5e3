// TraceWindows - extracted chromatograms of several windows read in one walk.
#include "stored/runs/TraceWindows.h"

#include <algorithm>
#include <cstdint>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/LinkedSpectraTrace.h"
#include "stored/runs/SerialLinkWalk.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {
namespace {

// The position spectrumAtTimePoint answers for t.
std::size_t positionOfSpectrumAt(const SpectrumTimeIndex& index, double t) {
  // A time at or before the first start answers position 0 without a lookup. The index must not be
  // empty here, since front() has no value then; traceWindowPositions returns before it gets this
  // far.
  if (index.timeIndex.front() >= t) return 0;
  std::int64_t hint = -1;
  return index.positionAtTimePoint(t, hint);
}

// Testing the location first keeps the unsigned subtraction from wrapping, and comparing the
// difference avoids forming location + length. A range {4, 3} holds 4, 5 and 6: 6 - 4 = 2 is below
// 3, 7 - 4 = 3 is not.
bool contains(const IndexRange& range, std::size_t position) {
  return position >= range.location && position - range.location < range.length;
}

}  // namespace

std::optional<IndexRange> traceWindowPositions(Chromatogram& run, const TraceWindow& window) {
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(run);
  if (index->empty()) return std::nullopt;
  Spectrum* first = firstSpectrum(run);
  if (first == nullptr || first->nextSpectrum() == nullptr) return std::nullopt;
  const double earlier = std::min(window.t1, window.t2);
  const double later = std::max(window.t1, window.t2);
  const std::size_t low = positionOfSpectrumAt(*index, earlier);
  std::size_t last = positionOfSpectrumAt(*index, later);
  // The lookup may answer a spectrum that starts after the later time, and such a spectrum is no
  // part of the window. With starts 1.0, 2.0 and 3.0 and a later time of 2.6, an answer of
  // position 2 steps back to 1. When last equals low nothing is taken off, so the range keeps at
  // least one spectrum.
  if (index->timeIndex[last] > later && last != low) --last;
  return IndexRange{low, last - low + 1};
}

bool addTracePointsOfStretch(ManagedObjectContext& context, std::span<const ManagedObjectID> ids,
                             std::size_t stretchLocation, std::span<const TraceWindow> windows,
                             std::span<const std::optional<IndexRange>> positions,
                             std::vector<std::vector<XYPoint>>& traces) {
  if (ids.empty()) return true;
  auto* from = dynamic_cast<Spectrum*>(context.objectWithID(ids.front()));
  auto* through = dynamic_cast<Spectrum*>(context.objectWithID(ids.back()));
  if (from == nullptr || through == nullptr) return false;
  std::size_t visited = 0;
  std::vector<std::size_t> active;
  std::vector<XBounds> bounds;
  const SerialLinkWalkEnd end = walkSerialLinks(
      {.from = from, .through = through, .limit = ids.size(), .releasesSpectra = true, .upcoming = ids},
      [&](Spectrum& spectrum) {
        // Every visited spectrum must be the one the time index has at this place. The first
        // mismatch, or a visit beyond the end of ids, refuses the spectrum before any of its
        // points are added.
        if (visited >= ids.size() || spectrum.objectID() != ids[visited]) return false;
        const std::size_t position = stretchLocation + visited++;
        active.clear();
        bounds.clear();
        for (std::size_t w = 0; w < windows.size(); ++w)
          if (positions[w] && contains(*positions[w], position)) {
            // active and bounds grow together, so sums[i] further down belongs to window
            // active[i]. Both live outside the lambda to reuse their storage from spectrum to
            // spectrum.
            active.push_back(w);
            bounds.push_back({std::min(windows[w].x1, windows[w].x2), std::max(windows[w].x1, windows[w].x2)});
          }
        if (active.empty()) return true;
        const std::vector<double> sums = ySumsOfStoredPointsBetween(spectrum, bounds);
        const double time = spectrumStartTime(spectrum);
        for (std::size_t i = 0; i < active.size(); ++i) traces[active[i]].push_back({time, sums[i]});
        return true;
      });
  // Reaching the last spectrum is not enough: links that skip some of ids could get there too, so
  // the number visited must match as well.
  return end == SerialLinkWalkEnd::throughVisited && visited == ids.size();
}

}  // namespace tessivane
