/*
 * Turns x and y values computed for a display into a row of the run with a points file, and
 * removes such a row once no view counts it. Storing inserts the row first, since the file name
 * needs its key, then fills in the attributes and writes the points. If the path or the write
 * fails, the row is deleted again before the error is returned. Both operations process the
 * context's pending changes but leave saving to the caller.
 */
#include "stored/runs/DerivedTraceStore.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/LogCategory.h"
#include "stored/runs/DerivedSpectrumPath.h"

namespace tessivane {
namespace {

// Rounds through float and back, so 500.1 becomes about 500.1000061; an absent value stays absent
// instead of turning into 0.
std::optional<double> keptInSinglePrecision(std::optional<double> value) {
  if (!value) return std::nullopt;
  return static_cast<double>(static_cast<float>(*value));
}

// Hands the cause back unchanged, so that each failing path can log and return in one expression.
Error loggedFailure(const DerivedTraceContent& content, const Error& cause) {
  logError(storedLogCategory,
           fmt::format("The trace \"{}\" was not stored. Reason: {}", content.fileStem, cause.description()));
  return cause;
}

}  // namespace

Expected<ChromatogramSpectrum*> DerivedTraceStore::storeTrace(Chromatogram& run, const DerivedTraceContent& content) {
  ManagedObjectContext* context = run.managedObjectContext();
  if (context == nullptr) return unexpected(loggedFailure(content, Error::unsupported("The chromatogram is in no store")));
  Expected<ChromatogramSpectrum*> inserted = context->insertNewObject<ChromatogramSpectrum>("ChromatogramSpectrum");
  if (!inserted) return unexpected(loggedFailure(content, inserted.error()));
  ChromatogramSpectrum* trace = *inserted;
  trace->setChromatogramDerived(&run);
  trace->setPolarity(run.spectrumPolarity());
  trace->setStartX2(keptInSinglePrecision(content.startX2));
  trace->setEndX2(keptInSinglePrecision(content.endX2));
  trace->setSelectionInfo(content.selectionInfo);
  if (content.spectrumName) trace->setSpectrumName(content.spectrumName);

  // Gathers a failed path and a failed write into one result, so that the single cleanup below
  // serves both.
  Expected<void> written = [&]() -> Expected<void> {
    Expected<std::string> path = derivedDataFileRelativePath(run, content.fileStem, *trace);
    if (!path) return unexpected(path.error());
    return trace->importPointsWithXValuesYValuesToRelativeFilePath(content.xValues, content.yValues, *path);
  }();
  if (!written) {
    // An unsaved insert takes the files it noted with it.
    ignoreResult(context->deleteObject(trace), "the trace was only inserted; a refused delete leaves an empty row");
    ignoreResult(context->processPendingChanges(), "a refused delete rule fails the next save, where it is reported");
    return unexpected(loggedFailure(content, written.error()));
  }
  ignoreResult(context->processPendingChanges(), "a refused delete rule fails the next save, where it is reported");
  return trace;
}

bool DerivedTraceStore::discardUnlessShown(SpectrumSingle* trace) {
  if (trace == nullptr || trace->isDeleted() || trace->isPermanent() || trace->isAcquired()) return false;
  ManagedObjectContext* context = trace->managedObjectContext();
  if (context == nullptr) return false;
  // Has to come before the view count is read: in the other order a view deleted shortly before
  // could still be counted and keep the trace.
  ignoreResult(context->processPendingChanges(), "a refused delete rule fails the next save, where it is reported");
  if (trace->numberOfViews() != 0) return false;
  // A refused delete is only a warning; the trace stays usable and the caller learns from false
  // that it still exists.
  if (Expected<void> deleted = context->deleteObject(trace); !deleted) {
    logWarning(storedLogCategory, "A trace nobody shows stays: " + deleted.error().message());
    return false;
  }
  ignoreResult(context->processPendingChanges(), "a refused delete rule fails the next save, where it is reported");
  return true;
}

}  // namespace tessivane
