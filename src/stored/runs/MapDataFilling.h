// MapDataFilling - an operation that fills a run's intensity map, as code below the operations
// layer sees it (RunOperationRegistry makes one).
#pragma once

#include <optional>
#include <vector>

#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/runs/ChromatogramMapData.h"
#include "stored/runs/MapDataPiece.h"

namespace tessivane {

class ProgressManager;

// What to fill: the run, the pieces (requests and pieces filled earlier) and the map to compose
// from them. The import manager (may be null) hears the progress and must outlive the operation.
struct MapDataFillJob {
  std::optional<ManagedObjectID> chromatogramID;
  std::vector<MapDataPiece> mapDatas;
  MapRect dataRangeOfInterest;
  MapSize mapSizeOfInterest{1, 1};
  ProgressManager* importManager = nullptr;
};

class MapDataFilling : public Operation {
public:
  // The composed map once the operation has finished uncancelled; nullopt before, when cancelled
  // and when nothing could be filled. Requires: the operation has finished.
  virtual const std::optional<ChromatogramMapData>& filledMapData() const = 0;
  // The composed map in the stored form a ChromatogramMap or a run keeps, nullopt as above. An
  // operation that makes it on its own thread saves the thread that takes the result the
  // conversion; by default it is converted on the calling thread.
  virtual std::optional<ChromatogramMapDataDictionary> filledStoredMapData() const {
    const std::optional<ChromatogramMapData>& filled = filledMapData();
    return filled ? std::optional<ChromatogramMapDataDictionary>(filled->dictionary()) : std::nullopt;
  }
};

}  // namespace tessivane
