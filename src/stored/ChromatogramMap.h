// ChromatogramMap - a stored two-dimensional intensity map of a chromatogram or a chromatogram group.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "foundations/Interval.h"
#include "platform/store/FetchRequest.h"
#include "foundations/ChromatogramMapDataTransformer.h"
#include "stored/StoredObject.h"
#include "stored/groups/MapIntensityRange.h"
#include "stored/runs/ChromatogramMapData.h"
#include "stored/groups/ChromatogramRunData.h"
#include "stored/groups/ChromatogramTimeTransformator.h"
#include "stored/groups/MapDisplayManager.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class DataCollection;

// Setting the map data derives the intensity range and hands it to the pane's manager where that
// has none. The pane manager (not owned) and the time transformator live only in memory and are
// dropped when the object is inserted, fetched or refreshed. Used on its context's thread.
class ChromatogramMap : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view mapData = "mapData";
    static constexpr std::string_view intensityMin = "intensityMin";
    static constexpr std::string_view intensityMax = "intensityMax";
    static constexpr std::string_view chromatogram = "chromatogram";
    static constexpr std::string_view chromatogramGroup = "chromatogramGroup";
    static constexpr std::string_view dataCollection = "dataCollection";
  };
  using StoredObject::StoredObject;

  // The setters that setting by key runs (SetterRules).
  const SetterRules* setterRules() const override;

  std::optional<ChromatogramMapDataDictionary> mapData() const;
  // Stores the map data and derives intensityMin and intensityMax from its cells (nothing more for
  // nil).
  void setMapData(std::optional<ChromatogramMapDataDictionary> value);
  void setMapData(const std::optional<ChromatogramMapData>& value);
  // The map data; nullopt when there is none.
  std::optional<ChromatogramMapData> mapDataValue() const;
  std::optional<float> intensityMin() const;
  void setIntensityMin(std::optional<float> value);
  std::optional<float> intensityMax() const;
  void setIntensityMax(std::optional<float> value);

  Chromatogram* chromatogram() const;
  // Also takes the chromatogram's map data (setMapData).
  void setChromatogram(Chromatogram* value);
  ChromatogramGroup* chromatogramGroup() const;
  void setChromatogramGroup(ChromatogramGroup* value);
  DataCollection* dataCollection() const;
  void setDataCollection(DataCollection* value);

  MapDisplayManager* displayManager() const { return displayManager_; }
  // Requires: the manager outlives this object or clears itself first.
  void setDisplayManager(MapDisplayManager* manager) { displayManager_ = manager; }
  const ChromatogramTimeTransformator* timeTransformator() const { return timeTransformator_.get(); }
  // A transformator that converts into norm time (by a table or by segments) clears the map data,
  // which is then computed in norm time.
  void setTimeTransformator(std::unique_ptr<ChromatogramTimeTransformator> transformator);

  // The chromatogram's time span; (0, 0) without chromatogram.
  Interval timeRange(const ChromatogramRunData& runData = storedChromatogramRunData()) const;
  // From the first m/z of the spectrum model's grid to the end of the first spectrum's range;
  // (0, 0) without chromatogram or spectrum model.
  Interval mzRange(const ChromatogramRunData& runData = storedChromatogramRunData()) const;

  static FetchRequest fetchRequest() { return FetchRequest{.entityName = "ChromatogramMap"}; }

protected:
  void awakeFromInsert() override;
  void awakeFromFetch() override;
  void didTurnIntoFault() override;

private:
  void applyIntensityRange(const std::optional<ChromatogramMapDataDictionary>& value);
  void dropUnstoredState();

  MapDisplayManager* displayManager_ = nullptr;
  std::unique_ptr<ChromatogramTimeTransformator> timeTransformator_;
};

}  // namespace tessivane
