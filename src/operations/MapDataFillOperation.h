// MapDataFillOperation - fills the two-dimensional intensity map of a run (m/z along x, retention
// time along y) for a rectangle at a resolution: the requested pieces are extracted from the
// spectra in parallel sub-operations and composed, with pieces filled earlier, into one map.
//
// Set everything before queueing it; read filledMapData() (and mapDatas(), whose requests carry
// the sizes actually filled) once it has finished. The sub-operations run on the process's
// default queue, each in a private context under the operation's own, which is a private child
// of the process's main context; cancelling stops each of them after its current row and leaves
// no map.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "foundations/ProcessServices.h"
#include "stored/groups/ChromatogramTimeTransformator.h"
#include "stored/runs/MapDataFilling.h"
#include "operations/SubOperationGroup.h"

namespace tessivane {

class Chromatogram;
class ManagedObjectContext;
class Spectrum;

class MapDataFillOperation final : public MapDataFilling {
public:
  // Converts a time of the map (the base time) into the run's own time; for a run drawn over
  // another one's map. Called from the sub-operations' threads.
  using BaseTimeToEigenTime = std::function<double(double)>;

  // A sub-operation's work: a rectangle of the run at a size (0 counts as 1).
  struct Work {
    ManagedObjectContext* parentObjectContext = nullptr;
    ManagedObjectID chromatogramID;
    MapRect dataBounds;
    std::uint64_t numberOfX = 1;
    std::uint64_t numberOfY = 1;
  };

  explicit MapDataFillOperation(ProcessServices services);
  MapDataFillOperation(ProcessServices services, MapDataFillJob job);

  void setChromatogramID(std::optional<ManagedObjectID> id) { chromatogramID_ = id; }
  void setMapDatas(std::vector<MapDataPiece> pieces) { mapDatas_ = std::move(pieces); }
  const std::vector<MapDataPiece>& mapDatas() const { return mapDatas_; }
  void setDataRangeOfInterest(const MapRect& range) { dataRangeOfInterest_ = range; }
  void setMapSizeOfInterest(MapSize size) { mapSizeOfInterest_ = size; }
  void setTimeTransformator(BaseTimeToEigenTime transformator) { timeTransformator_ = std::move(transformator); }
  // For a run overlaid on another one's map: reads the run at the eigen times of the map's base
  // times, through a snapshot of the transformator's tables that the sub-operations share.
  void setTimeTransformator(const ChromatogramTimeTransformator& transformator) {
    timeTransformator_ = transformator.baseTimeToEigenTimeFunction();
  }
  // Hears "Generating a chromatogram map" and the rows filled; may be null; must outlive the run.
  void setImportManager(ProgressManager* importManager) { importManager_ = importManager; }

  const std::optional<ChromatogramMapData>& filledMapData() const override { return filledMapData_; }
  // Made on the operation's thread once the map is composed.
  std::optional<ChromatogramMapDataDictionary> filledStoredMapData() const override { return filledStoredMapData_; }

  // Cancels the sub-operations too; each stops after its current row.
  void cancel() override;

  // The filled piece of one sub-operation; nullopt when the run has fewer than two spectra or
  // cannot be found. Runs on the calling thread.
  std::optional<MapDataPiece> extractData(const Work& work);

  // The largest intensity of the spectra between the two m/z values (either order); 0 for none.
  static double yMaxFromXToXOfSpectra(double x1, double x2, const std::vector<Spectrum*>& spectra);

protected:
  void main() override;

private:
  bool hasValidMapSizes();
  void adjustRequestSizes(Chromatogram& run, std::vector<MapDataPiece*>& requests) const;
  std::vector<std::shared_ptr<Operation>> queueSubOperations(ManagedObjectContext& context,
                                                             const std::vector<MapDataPiece*>& requests,
                                                             std::vector<std::optional<MapDataPiece>>& results);
  void fillRows(ManagedObjectContext& context, Chromatogram& run, const Work& work, std::vector<float>& block);
  void reportRowsDone(std::uint64_t rows) const;

  ProcessServices services_;
  std::optional<ManagedObjectID> chromatogramID_;
  std::vector<MapDataPiece> mapDatas_;
  MapRect dataRangeOfInterest_;
  MapSize mapSizeOfInterest_{1, 1};
  BaseTimeToEigenTime timeTransformator_;
  ProgressManager* importManager_ = nullptr;
  std::optional<ChromatogramMapData> filledMapData_;
  std::optional<ChromatogramMapDataDictionary> filledStoredMapData_;
  // Waited for once a second at most, without a time limit.
  SubOperationGroup subOperations_{SubOperationTiming{std::chrono::milliseconds(1000), std::nullopt, {}}};
};

}  // namespace tessivane
