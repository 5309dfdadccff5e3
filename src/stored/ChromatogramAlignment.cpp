// ChromatogramAlignment - the retention-time alignment of one chromatogram to the reference chromatogram of a group.
#include "stored/ChromatogramAlignment.h"

#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"

namespace tessivane {

std::optional<Data> ChromatogramAlignment::alignmentPointsArray() const {
  return primitiveValue<std::optional<Data>>(Keys::alignmentPointsArray);
}
void ChromatogramAlignment::setAlignmentPointsArray(std::optional<Data> value) {
  setPrimitiveValue(Keys::alignmentPointsArray, std::move(value));
}
std::optional<ArchivedBytes> ChromatogramAlignment::chromatogramAxisTransformation() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::chromatogramAxisTransformation);
}
void ChromatogramAlignment::setChromatogramAxisTransformation(std::optional<ArchivedBytes> value) {
  setPrimitiveValue(Keys::chromatogramAxisTransformation, std::move(value));
}

Chromatogram* ChromatogramAlignment::alignedChromatogram() const {
  return toOneValue<Chromatogram>(Keys::alignedChromatogram);
}
void ChromatogramAlignment::setAlignedChromatogram(Chromatogram* value) {
  setToOneValue(Keys::alignedChromatogram, value);
}
Chromatogram* ChromatogramAlignment::referenceChromatogram() const {
  return toOneValue<Chromatogram>(Keys::referenceChromatogram);
}
void ChromatogramAlignment::setReferenceChromatogram(Chromatogram* value) {
  setToOneValue(Keys::referenceChromatogram, value);
}
ChromatogramGroup* ChromatogramAlignment::chromatogramGroup() const {
  return toOneValue<ChromatogramGroup>(Keys::chromatogramGroup);
}
void ChromatogramAlignment::setChromatogramGroup(ChromatogramGroup* value) {
  setToOneValue(Keys::chromatogramGroup, value);
}
DataCollection* ChromatogramAlignment::dataCollection() const {
  return toOneValue<DataCollection>(Keys::dataCollection);
}
void ChromatogramAlignment::setDataCollection(DataCollection* value) {
  setToOneValue(Keys::dataCollection, value);
}

}  // namespace tessivane
