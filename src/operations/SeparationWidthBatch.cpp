// SeparationWidthBatch - peak widths at several times, their traces read in one pass.
#include "operations/SeparationWidthBatch.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "foundations/ProcessServices.h"
#include "foundations/ProcessWorkers.h"
#include "numerics/IndexRange.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "stored/runs/StoredPeakModelChromatogram.h"
#include "stored/runs/TraceWindows.h"
#include "operations/WorkSlicing.h"

namespace tessivane {
namespace {

// Stretches short enough to balance the workers, long enough that a context's set-up is small
// beside reading them.
constexpr std::size_t stretchesPerWorker = 2;
constexpr std::size_t shortestStretch = 64;

}  // namespace

// What planFor hands to the later steps. With a peak model, windows, traces and positions each
// have one entry per time, in the order of the times; without one they stay empty. Spectra are
// held as IDs, since every worker must look them up in its own context.
struct SeparationWidthBatch::Plan {
  std::shared_ptr<ChromatogramPeakModel> peakModel;  // null: the run is gone
  // By time: the window measured in (nullopt: nothing to measure), its trace and the trace's
  // stretch of the time index (nullopt: read on its own).
  std::vector<std::optional<ChromatogramPeakModel::PeakWidthTraceWindow>> windows;
  // A time without a window has a default entry here, only to keep the indices aligned.
  std::vector<TraceWindow> traces;
  // Counted in the whole time index, not in stretchIDs.
  std::vector<std::optional<IndexRange>> positions;
  // The spectra of all the stretches, from position stretchLocation of the index on.
  std::vector<ManagedObjectID> stretchIDs;
  // With positions 200 to 259 and 240 to 299 planned, this is 200 and stretchIDs holds 100 IDs;
  // index position 240 is then stretchIDs[40].
  std::size_t stretchLocation = 0;
};

SeparationWidthBatch::SeparationWidthBatch(ManagedObjectID chromatogramID, ManagedObjectContext& mainContext,
                                           std::shared_ptr<PersistentStoreCoordinator> workerStore)
    : chromatogramID_(chromatogramID), mainContext_(mainContext), workerStore_(std::move(workerStore)) {}

// Plans the windows, reads their traces in one shared pass, then measures each width in its trace.
// Times the pass could not serve are gathered and measured one by one at the end. A time without a
// window keeps its nullopt.
std::vector<std::optional<double>> SeparationWidthBatch::measureWidthsAt(std::span<const double> times) const {
  std::vector<std::optional<double>> widths(times.size());
  const Plan plan = planFor(times);
  // Must come before the loop: without a peak model plan.windows is empty and may not be indexed.
  if (plan.peakModel == nullptr) return widths;
  const std::vector<std::vector<XYPoint>> traces = tracesOf(plan);
  std::vector<std::size_t> alone;
  for (std::size_t i = 0; i < times.size(); ++i) {
    if (!plan.windows[i]) continue;
    // An empty traces means that the whole pass failed, so every time with a window goes this way.
    if (traces.empty() || !plan.positions[i]) alone.push_back(i);
    else widths[i] = plan.peakModel->chromatographicPeakWidthInTraceAt(traces[i], times[i]);
  }
  if (!alone.empty()) measureAlone(times, alone, widths);
  return widths;
}

SeparationWidthBatch::Plan SeparationWidthBatch::planFor(std::span<const double> times) const {
  Plan plan;
  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  configureWorkerContext(context);
  mustSucceed(context.performAndWait([&] {
    Chromatogram* chromatogram = existingObject<Chromatogram>(context, chromatogramID_);
    plan.peakModel = chromatogram != nullptr ? chromatogram->chromatographicPeakModel() : nullptr;
    if (plan.peakModel == nullptr) return;
    const StoredPeakModelChromatogram stored(*chromatogram);
    // Starting with first above end makes the test first < end fail when no trace has a position,
    // so no IDs are copied.
    std::size_t first = std::numeric_limits<std::size_t>::max();
    std::size_t end = 0;
    for (const double time : times) {
      const auto window = plan.peakModel->chromatographicPeakWidthTraceWindowAt(stored, time);
      TraceWindow trace;
      std::optional<IndexRange> positions;
      if (window) {
        trace = {window->mz.location, window->mz.end(), window->times.location, window->times.end()};
        positions = traceWindowPositions(*chromatogram, trace);
      }
      if (positions) {
        first = std::min(first, positions->location);
        end = std::max(end, positions->location + positions->length);
      }
      plan.windows.push_back(window);
      plan.traces.push_back(trace);
      plan.positions.push_back(positions);
    }
    if (first < end) {
      const std::vector<ManagedObjectID>& ids = spectrumIndex(*chromatogram)->spectrumIDs;
      // One unbroken range from the lowest to the highest position. Windows at 10 to 19 and 50 to
      // 59 give the 50 IDs from 10 to 59, those in between included.
      plan.stretchIDs.assign(ids.begin() + static_cast<std::ptrdiff_t>(first),
                             ids.begin() + static_cast<std::ptrdiff_t>(end));
      plan.stretchLocation = first;
    }
    context.reset();
  }));
  return plan;
}

std::vector<std::vector<XYPoint>> SeparationWidthBatch::tracesOf(const Plan& plan) const {
  const std::size_t count = plan.stretchIDs.size();
  const std::size_t windows = plan.traces.size();
  // Nothing to read is not a failure: the answer has one empty trace per window, whereas an empty
  // outer vector tells measureWidthsAt to measure alone.
  if (count == 0) return std::vector<std::vector<XYPoint>>(windows);
  // The workers of the program whose main context this is.
  const std::optional<ProcessServices> services = ProcessServices::of(mainContext_);
  if (!services) return {};
  const std::size_t workers = processWorkerCount(*services);
  // Four workers give a limit of 8 stretches. Having more stretches than workers lets one that
  // finishes early take another.
  const std::vector<WorkSlice> stretches = workSlices(count, shortestStretch, workers * stretchesPerWorker);
  // parts[s][w] holds the points that stretch s adds to window w. A worker writes only to the
  // parts and the read flag of stretches it has drawn, so neither needs a lock.
  std::vector<std::vector<std::vector<XYPoint>>> parts(stretches.size(), std::vector<std::vector<XYPoint>>(windows));
  // char rather than bool, because vector<bool> packs flags into shared words and workers setting
  // neighbouring ones would race.
  std::vector<char> read(stretches.size(), 0);
  std::atomic<std::size_t> next{0};
  runOnProcessWorkers(
      *services,
      [&] {
        ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
        configureWorkerContext(context);
        mustSucceed(context.performAndWait([&] {
          // The atomic counter gives each stretch to exactly one worker; a worker that draws a
          // number past the end stops.
          for (std::size_t s = next++; s < stretches.size(); s = next++) {
            const WorkSlice& stretch = stretches[s];
            // stretch.first counts from the start of stretchIDs; adding stretchLocation turns it
            // into a position of the time index, as plan.positions uses.
            read[s] = addTracePointsOfStretch(context, std::span(plan.stretchIDs).subspan(stretch.first, stretch.count),
                                              plan.stretchLocation + stretch.first, plan.traces, plan.positions,
                                              parts[s]);
          }
          context.reset();
        }));
      },
      std::min(workers, stretches.size()));
  // One stretch that was not read would leave a gap in the traces crossing it, so the pass is
  // given up as a whole.
  if (std::find(read.begin(), read.end(), 0) != read.end()) return {};
  std::vector<std::vector<XYPoint>> traces(windows);
  // Joined by stretch number, not by order of completion, so the traces do not depend on which
  // worker was faster.
  for (std::size_t w = 0; w < windows; ++w)
    for (std::vector<std::vector<XYPoint>>& part : parts) traces[w].insert(traces[w].end(), part[w].begin(), part[w].end());
  return traces;
}

// Looks the run up again in a fresh context, as the planning context is gone. If the run has since
// disappeared, the entries named by which stay nullopt; other entries are not touched.
void SeparationWidthBatch::measureAlone(std::span<const double> times, std::span<const std::size_t> which,
                                        std::vector<std::optional<double>>& widths) const {
  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  configureWorkerContext(context);
  mustSucceed(context.performAndWait([&] {
    Chromatogram* chromatogram = existingObject<Chromatogram>(context, chromatogramID_);
    const std::shared_ptr<ChromatogramPeakModel> peakModel =
        chromatogram != nullptr ? chromatogram->chromatographicPeakModel() : nullptr;
    if (peakModel == nullptr) return;
    for (const std::size_t i : which)
      widths[i] = peakModel->measureChromatographicPeakWidthInAt(StoredPeakModelChromatogram(*chromatogram), times[i]);
    context.reset();
  }));
}

// Sets either a store or a parent, and must run before the context is first read from.
void SeparationWidthBatch::configureWorkerContext(ManagedObjectContext& context) const {
  if (workerStore_ != nullptr) context.setPersistentStoreCoordinator(workerStore_);
  else context.setParentContext(&mainContext_);
}

}  // namespace tessivane
