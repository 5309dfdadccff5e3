// IonGroup - its copy, the property rows the library shows and the drag pasteboard.
#include <typeinfo>

#include "stored/IonGroup.h"
#include "stored/spectra/StoredObjectPasteboard.h"
#include "stored/identifications/IdentificationPropertyRows.h"
#include "stored/identifications/StoredCopies.h"

namespace tessivane {

Expected<IonGroup*> IonGroup::objectStoreCopy() {
  // The attributes are copied first and the name is then overwritten, so a group named "Peptides"
  // gives "Peptides copy".
  Expected<IonGroup*> copy = attributesCopyOf(*this);
  if (!copy) return unexpected(copy.error());
  (*copy)->setIonGroupName(ionGroupName().value_or(std::string()) + " copy");
  return *copy;
}

std::vector<PropertyDescriptor> IonGroup::propertiesDescription() {
  std::vector<PropertyDescriptor> rows;
  rows.push_back(editableIdentificationRow(*this, "Name: ", Keys::ionGroupName,
                                           [](IonGroup& group) { return group.objectName(); }));
  // The count goes through ionSet(), so asking for it unarchives the ions when they are not cached
  // yet.
  rows.push_back(identificationRow(*this, "No. of Ions: ", [](IonGroup& group) {
    return countText(static_cast<std::int64_t>(group.ionSet().size()));
  }));
  appendChromatogramRow(*this, rows);
  appendChromatogramGroupRows(*this, rows);
  return rows;
}

// The entity type is offered for writing but is absent from the readable types, as
// initWithPasteboardPropertyList() does not accept it.
std::vector<std::string> IonGroup::writableTypesForPasteboard(std::string_view pasteboardName) {
  if (pasteboardName != StoredObjectPasteboard::dragPasteboardName) return {};
  return {std::string(StoredObjectPasteboard::libraryDataObjectsType),
          std::string(StoredObjectPasteboard::objectStoreObjectsType), StoredObjectPasteboard::entityType("IonGroup")};
}

std::vector<std::string> IonGroup::readableTypesForPasteboard(std::string_view pasteboardName) {
  if (pasteboardName != StoredObjectPasteboard::dragPasteboardName) return {};
  return {std::string(StoredObjectPasteboard::libraryDataObjectsType),
          std::string(StoredObjectPasteboard::objectStoreObjectsType)};
}

// What is written is a reference to the stored group, not its contents, so reading it back needs a
// context that can find the object. Other types give empty data.
Data IonGroup::pasteboardPropertyListForType(std::string_view type) const {
  if (type != StoredObjectPasteboard::libraryDataObjectsType && type != StoredObjectPasteboard::objectStoreObjectsType)
    return {};
  return StoredObjectPasteboard::archivedObjectReference(*this);
}

std::optional<Data> IonGroup::pasteboardDataForType(std::string_view pasteboardName, std::string_view type) const {
  if (pasteboardName != StoredObjectPasteboard::dragPasteboardName) return std::nullopt;
  // The accepted types differ from those of pasteboardPropertyListForType(): the entity type is
  // served here and the library type is not, while the object store type is served by both.
  if (type != StoredObjectPasteboard::objectStoreObjectsType && type != StoredObjectPasteboard::entityType("IonGroup"))
    return std::nullopt;
  return StoredObjectPasteboard::archivedObjectReference(*this);
}

// A dropped reference names the existing group for either type: the drop target decides whether
// it keeps the group or makes a store copy of it.
IonGroup* IonGroup::initWithPasteboardPropertyList(const Data& propertyList, std::string_view type,
                                                   ManagedObjectContext& context) {
  if (type != StoredObjectPasteboard::libraryDataObjectsType && type != StoredObjectPasteboard::objectStoreObjectsType)
    return nullptr;
  ManagedObject* object = StoredObjectPasteboard::objectForArchivedReference(propertyList, context);
  // The comparison is exact, so a NormIonGroup is refused although a dynamic_cast to IonGroup
  // would take it. Null has to be tested first, because typeid throws on a dereferenced null
  // pointer. After both tests the static_cast cannot meet another class.
  if (object == nullptr || typeid(*object) != typeid(IonGroup)) return nullptr;
  return static_cast<IonGroup*>(object);
}

}  // namespace tessivane
