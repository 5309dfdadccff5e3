// MapSumCalculationOperation - the summed intensity of a map rectangle.
#include "operations/MapSumCalculationOperation.h"

#include <cmath>
#include <memory>

#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "stored/extraction/ChromatogramWindowQueries.h"
#include "stored/extraction/ExistingObject.h"
#include "operations/OperationContext.h"

namespace tessivane {

MapSumCalculationOperation::MapSumCalculationOperation(ProcessServices services) : services_(std::move(services)) {}

// The lock covers all four numbers, so a reader cannot get the x of one rectangle with the width
// of another.
void MapSumCalculationOperation::setDataRect(const MapRect& rect) {
  std::lock_guard lock(dataRectMutex_);
  dataRect_ = rect;
}

MapRect MapSumCalculationOperation::dataRect() const {
  std::lock_guard lock(dataRectMutex_);
  return dataRect_;
}

// Copies the rectangle once, so that bounds and sum agree even if setDataRect is called meanwhile.
// The map ID has no lock of its own, which is why it must be set before the operation is queued.
void MapSumCalculationOperation::main() {
  if (isCancelled()) return;
  const MapRect rect = dataRect();
  // A NaN or infinite bound ends the operation with intensitySum_ as it was.
  for (const double value : {rect.x, rect.y, rect.width, rect.height})
    if (!std::isfinite(value)) return;
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(services_.mainContext());
  if (!context) return;
  mustSucceed(context->performAndWait([&] {
    auto* map = existingObject<ChromatogramMap>(*context, chromatogramMapID_);
    Chromatogram* run = map != nullptr ? map->chromatogram() : nullptr;
    if (run == nullptr) return;
    // Origin and extent become bounds: x 400 with width 50 sums m/z 400 to 450. Passing this lets
    // the sum notice a cancel.
    const double sum = ySumFromXToXBetweenTimeAndTimeForOperation(*run, rect.x, rect.x + rect.width, rect.y,
                                                                  rect.y + rect.height, this);
    // A sum cut short by a cancel covers only part of the spectra, so it is dropped.
    if (!isCancelled()) intensitySum_ = sum;
  }));
}

}  // namespace tessivane
