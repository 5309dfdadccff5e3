// ChromatogramMap - a stored two-dimensional intensity map of a chromatogram or a chromatogram group.
#include "stored/ChromatogramMap.h"

#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"

namespace tessivane {

std::optional<ArchivedBytes> ChromatogramMap::mapData() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::mapData);
}
void ChromatogramMap::setMapData(std::optional<ArchivedBytes> value) {
  setPrimitiveValue(Keys::mapData, std::move(value));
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
void ChromatogramMap::setChromatogram(Chromatogram* value) {
  setToOneValue(Keys::chromatogram, value);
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

}  // namespace tessivane
