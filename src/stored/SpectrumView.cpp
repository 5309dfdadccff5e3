// SpectrumView - a stored view of one spectrum in a data collection, with the sequences drawn against it.
#include "stored/SpectrumView.h"

#include "stored/DataCollection.h"
#include "stored/Sequence.h"
#include "stored/SpectrumSingle.h"

namespace tessivane {

SpectrumSingle* SpectrumView::spectrum() const {
  return toOneValue<SpectrumSingle>(Keys::spectrum);
}
DataCollection* SpectrumView::dataCollection() const {
  return toOneValue<DataCollection>(Keys::dataCollection);
}
void SpectrumView::setDataCollection(DataCollection* value) {
  setToOneValue(Keys::dataCollection, value);
}
std::vector<Sequence*> SpectrumView::sequences() const {
  return toManyValue<Sequence>(Keys::sequences);
}
RelationshipSet SpectrumView::mutableSequences() {
  return mutableSetValue(Keys::sequences);
}

}  // namespace tessivane
