// ChromatogramMap - a stored two-dimensional intensity map of a chromatogram or a chromatogram group.
#include "stored/ChromatogramMap.h"

#include <cmath>

#include <fmt/format.h>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"

#include "platform/store/SetterRules.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"

namespace tessivane {

// Keeps a map's stored cells, its stored intensity range and the limits of its pane in step.
// Storing a dictionary of cells recomputes the range and fills in limits the pane's manager lacks.
// Typed map data, a new chromatogram and a time transformator into norm time change the cells
// through that same dictionary setter. Time and m/z ranges are not stored but worked out from the
// chromatogram at each call. The manager and the transformator live only in memory, so the life
// cycle hooks drop them.
std::optional<ChromatogramMapDataDictionary> ChromatogramMap::mapData() const {
  return primitiveValue<std::optional<ChromatogramMapDataDictionary>>(Keys::mapData);
}
// With nullopt the range step returns at once, so intensityMin and intensityMax keep the values
// derived from the earlier cells.
void ChromatogramMap::setMapData(std::optional<ChromatogramMapDataDictionary> value) {
  setPrimitiveValue(Keys::mapData, value);
  applyIntensityRange(value);
}
std::optional<float> ChromatogramMap::intensityMin() const {
  return primitiveValue<std::optional<float>>(Keys::intensityMin);
}
void ChromatogramMap::setIntensityMin(std::optional<float> value) {
  setPrimitiveValue(Keys::intensityMin, value);
}
std::optional<float> ChromatogramMap::intensityMax() const {
  return primitiveValue<std::optional<float>>(Keys::intensityMax);
}
void ChromatogramMap::setIntensityMax(std::optional<float> value) {
  setPrimitiveValue(Keys::intensityMax, value);
}

Chromatogram* ChromatogramMap::chromatogram() const {
  return toOneValue<Chromatogram>(Keys::chromatogram);
}
// The chromatogram's own data replaces whatever cells the map held, and a null chromatogram clears
// them.
void ChromatogramMap::setChromatogram(Chromatogram* value) {
  setToOneValue(Keys::chromatogram, value);
  setMapData(value != nullptr ? value->mapData() : std::nullopt);
}
ChromatogramGroup* ChromatogramMap::chromatogramGroup() const {
  return toOneValue<ChromatogramGroup>(Keys::chromatogramGroup);
}
void ChromatogramMap::setChromatogramGroup(ChromatogramGroup* value) {
  setToOneValue(Keys::chromatogramGroup, value);
}
DataCollection* ChromatogramMap::dataCollection() const {
  return toOneValue<DataCollection>(Keys::dataCollection);
}
void ChromatogramMap::setDataCollection(DataCollection* value) {
  setToOneValue(Keys::dataCollection, value);
}

// Map data and intensity range

void ChromatogramMap::setMapData(const std::optional<ChromatogramMapData>& value) {
  // The typed optional selects the dictionary overload, which does the storing and derives the
  // range; a bare nullopt would fit both overloads.
  setMapData(value ? std::optional<ChromatogramMapDataDictionary>(value->dictionary()) : std::nullopt);
}

// Builds the typed value from the dictionary anew at each call; nothing is cached here.
std::optional<ChromatogramMapData> ChromatogramMap::mapDataValue() const {
  std::optional<ChromatogramMapDataDictionary> dictionary = mapData();
  if (!dictionary) return std::nullopt;
  return ChromatogramMapData::fromDictionary(*dictionary);
}

// A dictionary without cells is not skipped: it is measured as an empty span, and both stored
// bounds are overwritten with the result.
void ChromatogramMap::applyIntensityRange(const std::optional<ChromatogramMapDataDictionary>& value) {
  if (!value) return;
  // Read from the stored cells where they lie: a copy of a full-size map costs milliseconds.
  const MapIntensityRange range =
      mapIntensityRangeOfStoredCells(value->mapData ? std::span<const std::uint8_t>(*value->mapData)
                                                    : std::span<const std::uint8_t>());
  setIntensityMax(range.intensityMax);
  setIntensityMin(range.intensityMin);
  if (displayManager_ == nullptr) return;
  // Limits the manager already has stay as they are, so new cells do not undo a chosen display
  // range. The norm range takes the bounds unchanged, but the display maximum is the square root:
  // a greatest intensity of 10000 gives an upper norm value of 10000 and an intensityMax of 100.
  if (!displayManager_->lowerNormRangeValue()) displayManager_->setLowerNormRangeValue(range.intensityMin);
  if (!displayManager_->upperNormRangeValue()) displayManager_->setUpperNormRangeValue(range.intensityMax);
  if (!displayManager_->intensityMax()) displayManager_->setIntensityMax(std::sqrt(static_cast<double>(range.intensityMax)));
}

// Unstored state

void ChromatogramMap::setTimeTransformator(std::unique_ptr<ChromatogramTimeTransformator> transformator) {
  timeTransformator_ = std::move(transformator);
  // The member is asked, not the parameter, which is empty after the move. A null transformator,
  // or one without this conversion, leaves the cells in place.
  if (timeTransformator_ && timeTransformator_->hasEigenToNormTime())
    setMapData(std::optional<ChromatogramMapDataDictionary>());
}

// The manager is merely forgotten, while the transformator is owned and destroyed here.
void ChromatogramMap::dropUnstoredState() {
  displayManager_ = nullptr;
  timeTransformator_.reset();
}

void ChromatogramMap::awakeFromInsert() {
  StoredObject::awakeFromInsert();
  dropUnstoredState();
}

void ChromatogramMap::awakeFromFetch() {
  StoredObject::awakeFromFetch();
  dropUnstoredState();
}

void ChromatogramMap::didTurnIntoFault() {
  StoredObject::didTurnIntoFault();
  dropUnstoredState();
}

// Ranges

Interval ChromatogramMap::timeRange(const ChromatogramRunData& runData) const {
  Chromatogram* run = chromatogram();
  if (run == nullptr) return Interval{};
  return runData.timeSpan(*run);
}

Interval ChromatogramMap::mzRange(const ChromatogramRunData& runData) const {
  Chromatogram* run = chromatogram();
  if (run == nullptr) return Interval{};
  std::shared_ptr<const SpectrumModel> model = run->spectrumModel();
  if (!model) return Interval{};
  const double start = model->xForIndex(0);
  std::optional<Interval> firstRange = runData.firstSpectrumMZRange(*run);
  // Without a range for the first spectrum the end falls back to the start, giving an interval of
  // length 0. The second value of Interval is a length, not an end: a start of 300 and an end of
  // 1500 give {300, 1200}.
  const double end = firstRange ? firstRange->end() : start;
  return Interval{start, end - start};
}

const SetterRules* ChromatogramMap::setterRules() const {
  // Built once and shared by all maps, on top of the base class's rules. These two setters do more
  // than store their value, so setting either key by name must run them too, or the cells and the
  // range would fall out of step.
  static const SetterRules rules = SetterRules(StoredObject::setterRules())
      .addAttribute(Keys::mapData, &ChromatogramMap::setMapData)
      .addToOne(Keys::chromatogram, &ChromatogramMap::setChromatogram);
  return &rules;
}

}  // namespace tessivane
