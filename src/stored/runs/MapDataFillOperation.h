// MapDataFillOperation - fills the intensity map of a run's spectra over a range of m/z and time.
//
// The least the chromatogram and map operations need of it until those operations are built:
// one map for the first requested range (or the range and size of interest), the largest
// intensity per cell. It works in a private context of its own on the given coordinator, so the
// spectra must be saved. Set everything before adding it to a queue; read filledMapData() once it
// has finished. Failures are in errors().
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/runs/ChromatogramMapData.h"

namespace tessivane {

class ManagedObjectContext;
class PersistentStoreCoordinator;
class ProgressManager;

struct MapDataRequest {
  MapRect xyRange;
  MapSize mapSize;
};

class MapDataFillOperation final : public Operation {
public:
  MapDataFillOperation(std::shared_ptr<PersistentStoreCoordinator> coordinator, ManagedObjectID chromatogramID);

  // Hears "Generating a chromatogram map" and the spectra done; may be null; must outlive the run.
  void setImportManager(ProgressManager* importManager) { importManager_ = importManager; }
  void setDataRangeOfInterest(MapRect range) { dataRangeOfInterest_ = range; }
  void setMapSizeOfInterest(MapSize size) { mapSizeOfInterest_ = size; }
  void setMapDatas(std::vector<MapDataRequest> requests) { mapDatas_ = std::move(requests); }

  const std::optional<ChromatogramMapData>& filledMapData() const { return filledMapData_; }

protected:
  void main() override;

private:
  void fill(ManagedObjectContext& context, const MapDataRequest& request);

  std::shared_ptr<PersistentStoreCoordinator> coordinator_;
  ManagedObjectID chromatogramID_;
  ProgressManager* importManager_ = nullptr;
  MapRect dataRangeOfInterest_;
  MapSize mapSizeOfInterest_;
  std::vector<MapDataRequest> mapDatas_;
  std::optional<ChromatogramMapData> filledMapData_;
};

}  // namespace tessivane
