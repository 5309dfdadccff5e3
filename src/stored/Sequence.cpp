// Sequence - a stored amino acid sequence.
#include "stored/Sequence.h"

#include "foundations/CharacterStrings.h"

#include "stored/DataCollection.h"
#include "stored/SpectrumView.h"
#include "stored/identifications/IdentificationPropertyRows.h"
#include "stored/identifications/StoredCopies.h"

namespace tessivane {

// Reads and writes the stored name and amino acid text of a sequence and derives its copy, short
// text and library rows from them. The accessors at the end pass values straight to the object
// store by key, and the other methods read through them. Dependent keys tell observers which
// stored values the derived texts follow, so a new derived text needs an entry there too.
FetchRequest Sequence::fetchRequest() {
  FetchRequest request;
  request.entityName = entityName;
  return request;
}

Expected<Sequence*> Sequence::objectStoreCopy() {
  Expected<Sequence*> copy = attributesCopyOf(*this);
  if (!copy) return copy;
  // The attribute copy may carry the old name, so it is replaced: "Albumin" becomes "Albumin
  // copy", and copying that gives "Albumin copy copy". An empty but present name becomes " copy".
  if (std::optional<std::string> name = sequenceName()) (*copy)->setSequenceName(*name + " copy");
  return copy;
}

std::string Sequence::shortObjectDescription() const {
  return shortVersionWithLength(value().value_or(std::string()), 7);
}

std::vector<PropertyDescriptor> Sequence::propertiesDescription() {
  std::vector<PropertyDescriptor> rows;
  // The callbacks take the sequence as an argument and capture nothing, so a row holds no pointer
  // of its own through them.
  rows.push_back(editableIdentificationRow(*this, "Name: ", Keys::sequenceName,
                                           [](Sequence& sequence) { return sequence.objectName(); }));
  rows.push_back(identificationRow(*this, "Sequence: ", [](Sequence& sequence) { return sequence.objectDescription(); }));
  return rows;
}

std::span<const std::string_view> Sequence::keysAffectingValueForKey(std::string_view key) const {
  // The arrays are static because the returned span only points at them and must stay valid after
  // the call.
  static constexpr std::string_view descriptions[] = {Keys::sequenceName, Keys::value};
  static constexpr std::string_view name[] = {Keys::sequenceName};
  if (key == "shortObjectDescription" || key == "objectDescription") return descriptions;
  if (key == "objectName") return name;
  return StoredObject::keysAffectingValueForKey(key);
}

// Null means no name was stored, which objectName shows as an empty string.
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
