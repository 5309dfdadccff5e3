// ChromatographicSeparationCharacterization - peak widths along a run as a spline table.
#include "operations/ChromatographicSeparationCharacterization.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>
#include <utility>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessServices.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "stored/runs/NoiseLevel.h"
#include "stored/runs/StoredPeakModelChromatogram.h"
#include "operations/SeparationBinning.h"
#include "operations/SeparationWidthBatch.h"
#include "operations/SeparationWindows.h"

namespace tessivane {
namespace {

using SeparationResult = Expected<std::optional<SeparationCharacterization>>;

// Measures peak widths along a run in the background and answers with a spline table of them. The
// function at the end queues a block operation whose block builds a SeparationCharacterizationRun,
// calls its run and hands the outcome to deliver. run copies what it needs out of a private child
// context, settles how the workers read spectra, and then lets measureSeparationWindows call back
// for widths, progress and cancellation. An outcome is a table, an empty optional after
// cancellation, or an error.
Error separationError(std::int64_t code, std::string message) {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::move(message));
}

// The base peak points as the packed (time, intensity) doubles the noise estimate reads.
NoiseLevel noiseLevelOf(const std::vector<XYPoint>& points) {
  // Point i starts at i * bytesPerPoint, with its time in the first double and its intensity in
  // the second, so bytesPerPoint must cover two doubles. Copying the members one by one keeps the
  // bytes independent of how XYPoint is laid out.
  std::vector<std::uint8_t> bytes(points.size() * NoiseLevel::bytesPerPoint);
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::memcpy(bytes.data() + i * NoiseLevel::bytesPerPoint, &points[i].x, sizeof(double));
    std::memcpy(bytes.data() + i * NoiseLevel::bytesPerPoint + sizeof(double), &points[i].y, sizeof(double));
  }
  NoiseLevel noise;
  noise.estimateFrom(bytes);
  return noise;
}

// One run of the characterisation, on the operation's thread.
class SeparationCharacterizationRun {
public:
  // The operation is held by reference, so a run must not outlive it; here it lives on the stack
  // of the operation's own block.
  SeparationCharacterizationRun(ManagedObjectID chromatogramID, PeakModelChromatogram::ProgressUpdater progress,
                                const Operation& operation)
      : chromatogramID_(chromatogramID), progress_(std::move(progress)), operation_(operation) {}

  SeparationResult run(ManagedObjectContext& mainContext) {
    ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
    context.setParentContext(&mainContext);
    // The chromatogram is dereferenced only inside the block, on the context's queue; afterwards
    // the pointer is just compared with null. Span and points are copied out for the work that
    // follows.
    Chromatogram* chromatogram = nullptr;
    std::shared_ptr<ChromatogramPeakModel> peakModel;
    Interval span;
    std::vector<XYPoint> points;
    mustSucceed(context.performAndWait([&] {
      chromatogram = existingObject<Chromatogram>(context, chromatogramID_);
      if (chromatogram == nullptr) return;
      span = chromatogram->timeSpan();
      peakModel = chromatogram->chromatographicPeakModel();
      points = basePeakChromatogramData(*chromatogram);
    }));
    // A chromatogram without a peak model ends with the same error as one that cannot be found.
    if (chromatogram == nullptr || peakModel == nullptr)
      return fail(separationError(chromatogramNotFoundForSeparationCode,
                                  "Error when characterizing the chromatographic separation. The chromatogram could "
                                  "not be found."));
    chooseWorkerReading(mainContext, context);
    send(Value(Value::Dictionary{{"maximumIndicatorValue", Value(separationIndicatorMaximum)}}));
    // The work objects live only until this if statement ends and are not handed on. Allocating
    // them here makes a failure end the run before a window is measured.
    if (Expected<MarquardtFit> workObjects = ChromatogramPeakModel::allocateWorkObjectsForFittingFunction();
        !workObjects)
      return fail(workObjects.error());

    // The callbacks capture the main context and this run by reference, so they are valid only
    // during this call.
    const SeparationWindowMeasurements windows = measureSeparationWindows(
        points, span, noiseLevelOf(points),
        {.measureWidthsAt = [&](std::span<const double> times) { return measureWidths(mainContext, times); },
         .windowDone = [&] { send(Value(Value::Dictionary{{"incrementBy", Value(1)}})); },
         .isCancelled = [&] { return operation_.isCancelled(); }});
    // Cancellation is tested before emptiness: a run cancelled before its first width has no
    // measurements either and would otherwise be answered with the error for missing peaks.
    if (windows.cancelled) return std::optional<SeparationCharacterization>();
    if (windows.measurements.empty())
      return fail(separationError(noSeparationPeaksCode, "No peaks found to measure the chromatographic separation."));
    Expected<SeparationCharacterization> table = separationWidthTable(windows.measurements);
    if (!table) return unexpected(table.error());
    send(Value(Value::Dictionary{}));
    return std::optional<SeparationCharacterization>(std::move(*table));
  }

private:
  // Each width measurement reads thousands of spectra. With nothing unsaved in the main context the
  // workers read them straight from the store, so that no fault waits for the main thread; else
  // they read through the main context, which holds what is not saved yet.
  void chooseWorkerReading(ManagedObjectContext& mainContext, ManagedObjectContext& context) {
    // Starts as true so that a refused call leaves it set, and the workers then read through the
    // main context, where unsaved objects can be found.
    bool unsaved = true;
    ignoreResult(mainContext.performAndWait([&] { unsaved = mainContext.hasChanges(); }),
                 "refused only when no thread runs the main queue: the context then counts as unsaved");
    if (!unsaved) workerStore_ = context.sharedPersistentStoreCoordinator();
  }

  // Each call makes a new batch, which gets the store chosen by chooseWorkerReading; that choice
  // must therefore come before the first window.
  std::vector<std::optional<double>> measureWidths(ManagedObjectContext& mainContext,
                                                   std::span<const double> times) const {
    return SeparationWidthBatch(chromatogramID_, mainContext, workerStore_).measureWidthsAt(times);
  }

  // The empty dictionary goes out first, so the listener hears it before the reply brings the
  // error.
  SeparationResult fail(Error error) {
    send(Value(Value::Dictionary{}));
    return unexpected(std::move(error));
  }

  void send(const Value& progress) const {
    if (progress_) progress_(progress);
  }

  ManagedObjectID chromatogramID_;
  PeakModelChromatogram::ProgressUpdater progress_;
  const Operation& operation_;
  std::shared_ptr<PersistentStoreCoordinator> workerStore_;  // null: workers read through the main context
};

// On the main thread the reply runs at once even when the main thread was asked for. From another
// thread it is posted, the result moves into the posted block, and deliver returns without waiting
// for the reply.
void deliver(const RunOperationRegistry::SeparationReply& reply, SeparationResult result,
             SeparationReplyThread replyThread) {
  if (!reply) return;
  if (replyThread == SeparationReplyThread::operationThread || MainQueue::shared().isMainThread()) return reply(result);
  MainQueue::shared().post([reply, result = std::move(result)] { reply(result); });
}

}  // namespace

std::shared_ptr<Operation> characterizeChromatographicSeparationWithProgressUpdaterAndReply(
    const ProcessServices& services, Chromatogram& chromatogram, PeakModelChromatogram::ProgressUpdater progressUpdater,
    RunOperationRegistry::SeparationReply reply, SeparationReplyThread replyThread) {
  // Taken now, while the caller is on the chromatogram's queue; the block runs later on another
  // thread and looks the object up again by this ID.
  const ManagedObjectID chromatogramID = chromatogram.objectID();
  auto operation = std::make_shared<BlockOperation>();
  // The block runs while the queue holds the operation, so it may refer to it by address.
  const Operation* self = operation.get();
  // The block captures the plain pointer because a shared pointer to the operation, kept in the
  // operation's own block, would make it own itself and never be freed.
  mustSucceed(operation->addExecutionBlock([=, progress = std::move(progressUpdater), reply = std::move(reply)] {
    SeparationCharacterizationRun run(chromatogramID, progress, *self);
    deliver(reply, run.run(services.mainContext()), replyThread);
  }));
  if (!services.defaultQueue().addOperation(operation)) return nullptr;
  return operation;
}

}  // namespace tessivane
