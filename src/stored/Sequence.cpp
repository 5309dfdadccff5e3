// Sequence - a stored amino acid sequence.
#include "stored/Sequence.h"

#include "stored/DataCollection.h"
#include "stored/SpectrumView.h"

namespace tessivane {

std::optional<std::string> Sequence::sequenceName() const {
  return primitiveValue<std::optional<std::string>>(Keys::sequenceName);
}
void Sequence::setSequenceName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::sequenceName, std::move(value));
}
std::optional<std::string> Sequence::value() const {
  return primitiveValue<std::optional<std::string>>(Keys::value);
}
void Sequence::setValue(std::optional<std::string> value) {
  setPrimitiveValue(Keys::value, std::move(value));
}
bool Sequence::objectStoreMember() const {
  return primitiveValue<bool>(Keys::objectStoreMember);
}
void Sequence::setObjectStoreMember(bool value) {
  setPrimitiveValue(Keys::objectStoreMember, value);
}

DataCollection* Sequence::dataCollection() const {
  return toOneValue<DataCollection>(Keys::dataCollection);
}
void Sequence::setDataCollection(DataCollection* value) {
  setToOneValue(Keys::dataCollection, value);
}
std::vector<SpectrumView*> Sequence::spectrumViews() const {
  return toManyValue<SpectrumView>(Keys::spectrumViews);
}
RelationshipSet Sequence::mutableSpectrumViews() {
  return mutableSetValue(Keys::spectrumViews);
}

}  // namespace tessivane
