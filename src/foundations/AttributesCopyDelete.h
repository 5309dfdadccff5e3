// AttributesCopyDelete - attribute copies of stored objects and their dictionary form for undo.
//
// Call on the thread of the objects' context.
#pragma once

#include "foundations/ObjectDictionary.h"
#include "platform/core/Error.h"

namespace tessivane {

class BulkObjectValues;
class ManagedObject;

// Copies every stored (non-transient) attribute of other into object when both are of the same
// entity (by name), as primitive values: no observer hears the change and no setter of object's
// class runs; relationships are left alone. Nothing happens for objects of other entities.
[[nodiscard]] Expected<void> copyAttributes(ManagedObject& object, ManagedObject& other);
// The same for an object whose entity is other's or inherits from it: every stored attribute of
// other's entity is copied; the attributes object's entity adds are left alone. Objects of
// unrelated entities are an error.
[[nodiscard]] Expected<void> copyInheritedAttributes(ManagedObject& object, ManagedObject& other);
// A new object of object's entity in its context with a copy of its stored attributes and no
// relationships.
[[nodiscard]] Expected<ManagedObject*> attributesCopy(ManagedObject& object);
// The same copy as a row of a bulk insert: every stored attribute of object set in row, which must
// be of object's entity (an error otherwise).
[[nodiscard]] Expected<void> copyAttributesIntoRow(ManagedObject& object, BulkObjectValues& row);

// The dictionary form of object. Unsaved changes of the object are saved first (with the rest of
// its context); a failed save is logged and the dictionary still made, since object IDs do not
// change at the save. Only reading the values can fail.
[[nodiscard]] Expected<ObjectDictionary> objectAsDictionary(ManagedObject& object);
// Sets the attributes and relationships of a dictionary of object's entity: attributes present
// and to-manys that are not empty by key (through the setters of object's class; IDs of objects
// that are gone are skipped), to-ones whose objects still exist as the store sets them, without the
// class's setter. A dictionary of another entity changes nothing.
[[nodiscard]] Expected<void> restoreObjectFromDictionary(ManagedObject& object, const ObjectDictionary& dictionary);

}  // namespace tessivane
