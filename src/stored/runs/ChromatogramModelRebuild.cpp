// ChromatogramModelRebuild - every chromatogram's separation characterised again.
#include "stored/runs/ChromatogramModelRebuild.h"

#include <fmt/core.h>

#include <vector>

#include "numerics/peaks/ChromatogramPeakModel.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/LogCategory.h"

namespace tessivane {
namespace {

// Recharacterises the chromatographic separation of the chromatograms in a context, in two stages.
// The IDs are fetched at once, on the context's queue and while the caller waits; the slow work is
// packed into an operation that does nothing until it is run. That operation carries IDs, not
// object pointers, and looks each chromatogram up again. One without a peak model is passed over,
// and a failure is logged without stopping the loop.
void characterizeAgain(Chromatogram& chromatogram) {
  std::shared_ptr<ChromatogramPeakModel> peakModel = chromatogram.chromatographicPeakModel();
  if (!peakModel) return;
  if (Expected<void> done = peakModel->characterizeChromatographicSeparationForImportOperation(nullptr); !done)
    logWarning(storedLogCategory, fmt::format("The peak model of chromatogram \"{}\" was kept: {}", chromatogram.name(),
                                              done.error().description()));
}

}  // namespace

Expected<std::shared_ptr<Operation>> rebuildChromatogramModelsInContext(ManagedObjectContext& context) {
  std::vector<ManagedObjectID> chromatograms;
  Expected<void> fetched;
  // The wait lets the block write to these locals by reference. Two results are kept apart: ran
  // tells whether the block ran, fetched whether the fetch inside it succeeded.
  Expected<void> ran = context.performAndWait([&] {
    FetchRequest request{.entityName = std::string(Chromatogram::entityName), .returnsObjectsAsFaults = false};
    Expected<std::vector<ManagedObjectID>> ids = context.executeFetchRequestForObjectIDs(request);
    if (ids)
      chromatograms = std::move(*ids);
    else
      fetched = unexpected(ids.error());
  });
  if (!ran) return unexpected(ran.error());
  if (!fetched) return unexpected(fetched.error());
  // The IDs move into the closure and outlive this call, but context is held by reference and must
  // outlive the operation.
  auto rebuild = [&context, chromatograms = std::move(chromatograms)] {
    ignoreResult(context.performAndWait([&] {
      for (const ManagedObjectID& id : chromatograms) {
        Expected<ManagedObject*> object = context.existingObjectWithID(id);
        // A failed lookup, or an object of another type, gives null and is skipped without a log
        // entry.
        if (auto* chromatogram = object ? dynamic_cast<Chromatogram*>(*object) : nullptr) characterizeAgain(*chromatogram);
      }
    }), "a private context's block always runs");
  };
  return std::shared_ptr<Operation>(std::make_shared<BlockOperation>(std::move(rebuild)));
}

}  // namespace tessivane
