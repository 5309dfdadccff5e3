// ManagedObject - a stored object: the base of every entity class, with typed and generic accessors.
#include "platform/store/ManagedObject.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/Fatal.h"
#include "platform/core/Log.h"
#include "platform/store/AttributeValueCoercion.h"
#include "platform/store/ContextObjects.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/SetterRules.h"

namespace tessivane {
namespace {

// These two outlive every call because attributeSlot and toManyMembers return references to them
// when a read fails.
const PropertyValue nilValue;
const ObjectList noObjects;

}  // namespace

ManagedObject::ManagedObject(const ManagedObjectInit& init)
    : entity_(init.entity),
      context_(init.context),
      primaryKey_(init.primaryKey),
      inContextBlocks_(init.inContextBlocks),
      attributes_(init.valueRoom, init.entity->attributes().size()),
      relationships_(init.slotRoom, init.entity->relationships().size()) {}

ManagedObject::~ManagedObject() = default;

void ManagedObject::operator delete(ManagedObject* object, std::destroying_delete_t) {
  // A destroying delete has to run the destructor itself. The flag and the address are taken
  // first, since neither can be read from the object once it is destroyed.
  const bool inContextBlocks = object->inContextBlocks_;
  void* memory = dynamic_cast<void*>(object);  // where the most derived object begins
  object->~ManagedObject();
  // Memory from the context's blocks is not given back one object at a time, so for such an object
  // only the destructor runs.
  if (!inContextBlocks) ::operator delete(memory);
}

void* ManagedObject::objectMemoryOfContext(ManagedObjectContext& context, std::size_t size) {
  // An object built in this memory must have inContextBlocks_ set. Otherwise operator delete would
  // hand a piece of a block to the global heap.
  return context.objects_->blocks.allocate(size);
}

ManagedObjectID ManagedObject::objectID() const {
  return ManagedObjectID(context_->persistentStoreCoordinator()->storeIdentifier(), *entity_, primaryKey_);
}

Expected<void> ManagedObject::fulfillFault() {
  // A loaded object returns at once, so callers ask for this before each use of attributes_ or
  // relationships_ instead of testing the flag themselves.
  if (!isFault_) return {};
  return context_->fulfillFault(*this);
}

// Lets const getters load on first use. They have no way to return an error, so a failure goes to
// the context and the caller answers with an empty value.
bool ManagedObject::loadIfFaultForReading(std::string_view key) const {
  if (!isFault_) return true;
  Expected<void> loaded = const_cast<ManagedObject*>(this)->fulfillFault();
  if (!loaded) noteReadFailure(key, loaded.error());
  return loaded.has_value();
}

void ManagedObject::noteReadFailure(std::string_view key, const Error& error) const {
  context_->noteReadError(error.withContext(fmt::format("\"{}\" read as nothing", key)));
}

// To-many sets of a new object start empty when first used (see loadToMany).
void ManagedObject::becomeInserted() {
  // The defaults are written straight into the slots: no observer hears them, no changed bit is
  // set and no committed copy is taken. An attribute without a default stays nil.
  isFault_ = false;
  isInserted_ = true;
  attributes_.makeNil(entity_->attributes().size());
  for (const AttributeDescription* attribute : entity_->attributes())
    if (!isNil(attribute->defaultValue())) attributes_[attribute->index()] = attribute->defaultValue();
  relationships_.makeEmpty(entity_->relationships().size());
}

// ---- observation funnel and change marks

void ManagedObject::willChangeValueForKey(std::string_view key, ChangeKind kind, std::span<const std::size_t> indexes) {
  // The committed copy has to be taken while the old value is still in place. A key that is
  // neither attribute nor relationship does not tell which values will change, so all the
  // attributes are kept.
  if (const AttributeDescription* attribute = entity_->attribute(key))
    keepCommittedValue(attribute->index());
  else if (entity_->relationship(key) != nullptr)
    keepCommittedToOneKeys();
  else
    keepCommittedValues();
  Observable::willChangeValueForKey(key, kind, indexes);
}

void ManagedObject::keepCommittedToOneKeys() {
  // The record is begun once and then left alone, so it goes on describing the object as it was
  // before its first change. A fault has no values to keep, and an inserted object has no saved
  // state to compare with.
  if (isFault_ || isInserted_ || committed_ != nullptr) return;
  // The attribute entries start out empty and count only where their bit in kept is set. The
  // to-one keys are copied in full right here, so they need no bits.
  committed_ = std::make_unique<CommittedValues>(
      CommittedValues{std::vector<PropertyValue>(attributes_.size()), PropertyBits(), toOneKeys()});
}

void ManagedObject::keepCommittedValue(std::size_t attributeIndex) {
  keepCommittedToOneKeys();
  // Only the first change of an attribute is copied. If attribute 2 goes from "a" to "b" to "c",
  // the first call stores "a" and sets bit 2, and the second returns here, so "a" remains the
  // committed value.
  if (committed_ == nullptr || committed_->kept.test(attributeIndex)) return;
  committed_->attributes[attributeIndex] = attributes_[attributeIndex];
  committed_->kept.set(attributeIndex);
}

void ManagedObject::keepCommittedValues() {
  keepCommittedToOneKeys();
  if (committed_ == nullptr) return;
  for (std::size_t index = 0; index < attributes_.size(); ++index) keepCommittedValue(index);
}

const PropertyValue& ManagedObject::committedAttribute(std::size_t attributeIndex) const {
  // Needs committed_ to exist. An attribute whose bit is not set has not changed since the record
  // was begun, so its present value is also the committed one.
  return committed_->kept.test(attributeIndex) ? committed_->attributes[attributeIndex] : attributes_[attributeIndex];
}

void ManagedObject::didChangeValueForKey(std::string_view key, ChangeKind kind, std::span<const std::size_t> indexes) {
  // Marked before the observers run, so an observer that asks the object or its context already
  // finds the change recorded.
  markChanged(key);
  Observable::didChangeValueForKey(key, kind, indexes);
}

// A fault holds no values, so nothing of it can have changed in memory (its row stays as it is),
// except the members that joined its unread sets (joinInverse), which only a fault with slots holds.
// A value changed in place arrives here without willChangeValueForKey: the copy taken now is the
// best record of the loaded values there is.
void ManagedObject::markChanged(std::string_view key) {
  // The attributes take the first bits and the relationships follow: with 5 attributes, the
  // relationship of index 2 has bit 7. Any other key marks the object as updated without naming a
  // property.
  if (const AttributeDescription* attribute = entity_->attribute(key))
    markChangedBit(attribute->index());
  else if (const RelationshipDescription* relationship = entity_->relationship(key))
    markChangedBit(entity_->attributes().size() + relationship->index());
  else
    markChangedBit(std::nullopt);
}

void ManagedObject::markChangedBit(std::optional<std::size_t> bit) {
  // A fault that has slots goes on from here, because members that joined its sets are a change
  // worth noting. The keep calls below do nothing for it.
  if ((isFault_ && relationships_.size() == 0) || isDiscarded_) return;
  if (!bit)
    keepCommittedValues();
  else if (*bit < entity_->attributes().size())
    keepCommittedValue(*bit);
  else
    keepCommittedToOneKeys();
  if (bit) changedProperties_.set(*bit);
  // Reached on every change that gets this far, also on repeated ones and on those of inserted
  // objects.
  context_->noteUpdated(*this);
}

bool ManagedObject::isPropertyChanged(std::string_view key) const {
  if (const AttributeDescription* attribute = entity_->attribute(key)) return isAttributeChanged(*attribute);
  const RelationshipDescription* relationship = entity_->relationship(key);
  return relationship != nullptr && isRelationshipChanged(*relationship);
}

bool ManagedObject::hasChangedPropertiesBesides(std::span<const std::string_view> keys) const {
  // Works on a copy of the bits. With "name" and "parent" changed, the keys {"name"} leave the bit
  // of "parent" and answer true, while both keys together answer false. Names the entity does not
  // know are passed over, and so are changes made under such names, which set no bit.
  PropertyBits others = changedProperties_;
  for (std::string_view key : keys) {
    if (const AttributeDescription* attribute = entity_->attribute(key))
      others.reset(attribute->index());
    else if (const RelationshipDescription* relationship = entity_->relationship(key))
      others.reset(entity_->attributes().size() + relationship->index());
  }
  return others.any();
}

bool ManagedObject::hasChangedProperties() const { return changedProperties_.any(); }

std::vector<std::int64_t> ManagedObject::toOneKeys() const {
  std::vector<std::int64_t> keys(relationships_.size(), 0);
  copyToOneKeys(keys);
  return keys;
}

// The span needs room for one key per relationship. Nothing is loaded: a destination not yet
// resolved gives the key kept in its slot, so a stored key 42 comes out as 42, and no destination
// comes out as 0.
void ManagedObject::copyToOneKeys(std::span<std::int64_t> keys) const {
  for (std::size_t i = 0; i < relationships_.size(); ++i) {
    const RelationshipSlot& slot = relationships_[i];
    keys[i] = slot.object != nullptr ? slot.object->primaryKey_ : slot.unresolvedKey;
  }
}

bool ManagedObject::pointsAtDiscarded() const {
  // Looks at what is in memory only. A to-one still held as a key and a to-many set not yet read
  // have no object to test, though members that joined an unread set are tested.
  for (const RelationshipSlot& slot : relationships_) {
    if (slot.object != nullptr && slot.object->isDiscarded_) return true;
    for (const ToManyMembers* members : {slot.members.get(), slot.joinedUnread.get()})
      if (members != nullptr)
        for (const ManagedObject* member : members->list())
          if (member->isDiscarded_) return true;
  }
  return false;
}

void ManagedObject::turnIntoFault() {
  // An inserted object has no row from which its values could be read again, so it keeps them.
  if (isInserted_) return;
  if (isFault_) {  // the members that joined its unread sets go, as a loaded object's slots do
    relationships_.clear();
    changedProperties_.clear();
    isUpdated_ = false;
    return;
  }
  // This hook runs while the values are still there to be read. didTurnIntoFault runs after they
  // are gone, and reading an attribute there would load the object again.
  willTurnIntoFault();
  attributes_.clear();
  relationships_.clear();
  changedProperties_.clear();
  // The record belongs to the values just dropped. If it stayed, keepCommittedToOneKeys would find
  // it after the next load and take the old copies for the committed state.
  committed_.reset();
  isUpdated_ = false;
  isFault_ = true;
  didTurnIntoFault();
}

// ---- typed attribute access

const AttributeDescription& ManagedObject::attributeForTypedAccess(std::string_view key, AttributeType expected) const {
  // An accessor that disagrees with the model is a programming error, so it ends in fatalError
  // rather than in an error for the caller. Code after the checks relies on fatalError not
  // returning.
  const AttributeDescription* attribute = entity_->attribute(key);
  if (attribute == nullptr) fatalError(fmt::format("entity {} has no attribute \"{}\"", entity_->name(), key));
  if (attribute->attributeType() != expected)
    fatalError(fmt::format("{}.{} is a {} attribute, but its accessor reads a {}", entity_->name(), key,
                           attributeTypeName(attribute->attributeType()), attributeTypeName(expected)));
  return *attribute;
}

const PropertyValue& ManagedObject::attributeSlot(const AttributeDescription& attribute) const {
  // The reference leads into the object's own storage. It does not outlast the object's turning
  // into a fault, so a caller that needs the value longer copies it.
  if (!loadIfFaultForReading(attribute.name())) return nilValue;
  return attributes_[attribute.index()];
}

void ManagedObject::storeAttribute(const AttributeDescription& attribute, PropertyValue&& value) {
  // Loading comes first, because a fault has no slot to write to and no old value to keep. On
  // failure the new value is dropped, and the context is told, since a typed setter returns
  // nothing.
  if (Expected<void> loaded = fulfillFault(); !loaded) {
    context_->noteAccessorFailure(*this, attribute.name(), loaded.error());
    return;
  }
  // willChangeValueForKey and didChangeValueForKey, without looking the attribute up by its name.
  keepCommittedValue(attribute.index());
  Observable::willChangeValueForKey(attribute.name());
  // From here the old value is gone, so both the committed copy and the observers' will-change
  // call come before this line. The changed bit is set before the did-change call, as in
  // didChangeValueForKey.
  attributes_[attribute.index()] = std::move(value);
  markChangedBit(attribute.index());
  Observable::didChangeValueForKey(attribute.name());
}

void ManagedObject::logTransformableMismatch(const ManagedObject& object, std::string_view key) {
  logWarning("store", fmt::format("{}: the value of \"{}\" is not of the class its accessor reads; read as nil",
                                  object.objectID().uriRepresentation(), key));
}

// ---- typed relationship access

void ManagedObject::failClassCheck(std::string_view key) const {
  fatalError(fmt::format("{}.{}: the destination's objects are not of the class the accessor reads", entity_->name(), key));
}

const RelationshipDescription& ManagedObject::relationshipForTypedAccess(std::string_view key, bool toMany) const {
  const RelationshipDescription* relationship = entity_->relationship(key);
  if (relationship == nullptr) fatalError(fmt::format("entity {} has no relationship \"{}\"", entity_->name(), key));
  if (relationship->isToMany() != toMany)
    fatalError(fmt::format("{}.{} is a {} relationship, but its accessor is for a {}", entity_->name(), key,
                           relationship->isToMany() ? "to-many" : "to-one", toMany ? "to-many" : "to-one"));
  return *relationship;
}

ManagedObject* ManagedObject::toOneObject(std::string_view key) const {
  const RelationshipDescription& relationship = relationshipForTypedAccess(key, false);
  // The cast is needed because resolving stores the object in its slot. A null result can mean no
  // destination or a failed read; the failure is told apart by what the context was given.
  Expected<ManagedObject*> object = const_cast<ManagedObject*>(this)->resolveToOne(relationship);
  if (!object) {
    noteReadFailure(key, object.error());
    return nullptr;
  }
  return *object;
}

const ObjectList& ManagedObject::toManyMembers(std::string_view key) const {
  const RelationshipDescription& relationship = relationshipForTypedAccess(key, true);
  // The list returned is the slot's own, not a copy. Adding or removing members changes it, so a
  // caller that does so while walking it has to collect the members first, as replaceToMany does.
  Expected<const ObjectList*> members = const_cast<ManagedObject*>(this)->loadToMany(relationship);
  if (!members) {
    noteReadFailure(key, members.error());
    return noObjects;
  }
  return **members;
}

void ManagedObject::setToOneValue(std::string_view key, ManagedObject* value) {
  const RelationshipDescription& relationship = relationshipForTypedAccess(key, false);
  if (Expected<void> set = setToOneChecked(relationship, value); !set)
    context_->noteAccessorFailure(*this, key, set.error());
}

RelationshipSet ManagedObject::mutableSetValue(std::string_view key) {
  return RelationshipSet(*this, relationshipForTypedAccess(key, true));
}

// ---- generic access

Expected<PropertyValue> ManagedObject::valueForKey(std::string_view key) {
  if (const AttributeDescription* attribute = entity_->attribute(key)) {
    if (Expected<void> loaded = fulfillFault(); !loaded) return unexpected(loaded.error());
    // Called before the slot is read, so a value that the hook puts there is the one returned.
    // Relationships do not pass through this hook.
    willAccessValueForKey(key);
    return attributes_[attribute->index()];
  }
  const RelationshipDescription* relationship = entity_->relationship(key);
  if (relationship == nullptr)
    return unexpected(Error::notFound(fmt::format("entity {} has no property \"{}\"", entity_->name(), key)));
  if (relationship->isToMany()) {
    Expected<const ObjectList*> members = loadToMany(*relationship);
    if (!members) return unexpected(members.error());
    // The members are copied into the value, so later changes of the relationship do not show in
    // it.
    return PropertyValue(**members);
  }
  Expected<ManagedObject*> object = resolveToOne(*relationship);
  if (!object) return unexpected(object.error());
  // No destination is returned as nil and not as a null object pointer, so isNil recognises it.
  return *object == nullptr ? PropertyValue() : PropertyValue(*object);
}

// Changes nothing on the object. It returns the value in the form the property stores, or the
// error that setting it would give.
Expected<PropertyValue> ManagedObject::checkedValueForKey(std::string_view key, PropertyValue value) const {
  if (const AttributeDescription* attribute = entity_->attribute(key))
    return coerceAttributeValue(*attribute, entity_->name(), std::move(value));
  const RelationshipDescription* relationship = entity_->relationship(key);
  if (relationship == nullptr)
    return unexpected(Error::notFound(fmt::format("entity {} has no property \"{}\"", entity_->name(), key)));
  return checkedRelationshipValue(*relationship, std::move(value));
}

Expected<PropertyValue> ManagedObject::checkedRelationshipValue(const RelationshipDescription& relationship,
                                                                PropertyValue value) const {
  auto wrongKind = [&] {
    return unexpected(Error::invalidArgument(fmt::format("{}.{}: a value of kind {} cannot be set on a {} relationship",
                                                         entity_->name(), relationship.name(), propertyValueKindName(value),
                                                         relationship.isToMany() ? "to-many" : "to-one")));
  };
  if (relationship.isToMany()) {
    // Nil stands for the empty set here, so setting a to-many to nil removes all its members. It
    // also lets setCheckedRelationshipValue count on finding a list.
    if (isNil(value)) return PropertyValue(ObjectList());
    const ObjectList* objects = std::get_if<ObjectList>(&value);
    if (objects == nullptr) return wrongKind();
    // Every member is checked before any link changes, so one wrong member leaves the relationship
    // as it was. Null entries pass the check and are skipped in replaceToMany.
    for (const ManagedObject* member : *objects)
      if (Expected<void> checked = checkDestination(relationship, member); !checked) return unexpected(checked.error());
    return value;
  }
  if (isNil(value)) return value;
  ManagedObject** object = std::get_if<ManagedObject*>(&value);
  if (object == nullptr) return wrongKind();
  if (Expected<void> checked = checkDestination(relationship, *object); !checked) return unexpected(checked.error());
  return value;
}

Expected<void> ManagedObject::setValueForKey(std::string_view key, PropertyValue value) {
  const SetterRules* rules = setterRules();
  const SetterRules::Rule* rule = rules != nullptr ? rules->find(key) : nullptr;
  // Without a rule for the key the value goes straight to the modeled property. With one, the rule
  // gets the value already checked and decides what to store. A rule must store through a call
  // that does not look up rules, such as setModeledValueForKey, or it would end up calling itself.
  if (rule == nullptr) return setModeledValueForKey(key, std::move(value));
  Expected<PropertyValue> checked = checkedValueForKey(key, std::move(value));
  if (!checked) return unexpected(checked.error());
  return (*rule)(*this, std::move(*checked));
}

Expected<void> ManagedObject::setValueForAttribute(const AttributeDescription& attribute, PropertyValue value) {
  const std::span<const AttributeDescription* const> attributes = entity_->attributes();
  // The index alone proves nothing: another entity's attribute may have the same one. The
  // description itself has to be the one this entity holds at that index, or the value would land
  // in an unrelated slot.
  if (attribute.index() >= attributes.size() || attributes[attribute.index()] != &attribute)
    return unexpected(Error::notFound(fmt::format("entity {} has no attribute \"{}\"", entity_->name(), attribute.name())));
  const SetterRules* rules = setterRules();
  // Callers with a description in hand must still reach the class's own setter, so a key with a
  // rule takes the longer way by name.
  if (rules != nullptr && rules->find(attribute.name()) != nullptr) return setValueForKey(attribute.name(), std::move(value));
  // A reader's value mostly has the attribute's own form already: stored without a copy.
  if (holdsAttributeForm(attribute.attributeType(), value)) return setAttributeChecked(attribute, std::move(value));
  Expected<PropertyValue> coerced = coerceAttributeValue(attribute, entity_->name(), std::move(value));
  if (!coerced) return unexpected(coerced.error());
  return setAttributeChecked(attribute, std::move(*coerced));
}

Expected<void> ManagedObject::setModeledValueForKey(std::string_view key, PropertyValue value) {
  // The property is looked up once: an import sets millions of values this way.
  if (const AttributeDescription* attribute = entity_->attribute(key)) {
    Expected<PropertyValue> coerced = coerceAttributeValue(*attribute, entity_->name(), std::move(value));
    if (!coerced) return unexpected(coerced.error());
    return setAttributeChecked(*attribute, std::move(*coerced));
  }
  const RelationshipDescription* relationship = entity_->relationship(key);
  if (relationship == nullptr)
    return unexpected(Error::notFound(fmt::format("entity {} has no property \"{}\"", entity_->name(), key)));
  Expected<PropertyValue> checked = checkedRelationshipValue(*relationship, std::move(value));
  if (!checked) return unexpected(checked.error());
  return setCheckedRelationshipValue(*relationship, *checked);
}

Expected<void> ManagedObject::setValueForRelationship(const RelationshipDescription& relationship, PropertyValue value) {
  const std::span<const RelationshipDescription* const> relationships = entity_->relationships();
  // The same identity test as in setValueForAttribute: an index within range may still belong to
  // another entity's relationship.
  if (relationship.index() >= relationships.size() || relationships[relationship.index()] != &relationship)
    return unexpected(Error::notFound(fmt::format("entity {} has no relationship \"{}\"", entity_->name(), relationship.name())));
  const SetterRules* rules = setterRules();
  if (rules != nullptr && rules->find(relationship.name()) != nullptr) return setValueForKey(relationship.name(), std::move(value));
  Expected<PropertyValue> checked = checkedRelationshipValue(relationship, std::move(value));
  if (!checked) return unexpected(checked.error());
  return setCheckedRelationshipValue(relationship, *checked);
}

// The destinations were checked with the value: linked without checking them again.
Expected<void> ManagedObject::setCheckedRelationshipValue(const RelationshipDescription& relationship,
                                                          const PropertyValue& checked) {
  if (relationship.isToMany()) return replaceToMany(relationship, std::get<ObjectList>(checked));
  // A nil value holds no object pointer, so get_if gives null and the relationship is cleared.
  ManagedObject* const* object = std::get_if<ManagedObject*>(&checked);
  return linkToOne(relationship, object != nullptr ? *object : nullptr);
}

// Takes attributes only. A relationship needs its inverse changed along with it, which a plain
// write to a slot would not do.
Expected<void> ManagedObject::setPrimitiveValueForKey(std::string_view key, PropertyValue value) {
  const AttributeDescription* attribute = entity_->attribute(key);
  if (attribute == nullptr)
    return unexpected(Error::notFound(fmt::format("entity {} has no attribute \"{}\"", entity_->name(), key)));
  Expected<PropertyValue> coerced = coerceAttributeValue(*attribute, entity_->name(), std::move(value));
  if (!coerced) return unexpected(coerced.error());
  if (Expected<void> loaded = fulfillFault(); !loaded) return loaded;
  // No will-change call precedes this write, so the committed copy is taken by hand, after the
  // load and before the old value is replaced.
  keepCommittedValue(attribute->index());
  attributes_[attribute->index()] = std::move(*coerced);
  if (!isInserted_) markChangedBit(attribute->index());  // recorded for the save; no observer hears it
  didSetPrimitiveValueForKey(key);
  return {};
}

Expected<void> ManagedObject::validateValue(std::string_view key, const PropertyValue& value) const {
  // Only a missing value can fail here; kind and range are not looked at. Unknown keys and to-many
  // relationships pass as well, and so does a transient attribute, even when it is not optional.
  if (!isNil(value)) return {};
  if (const AttributeDescription* attribute = entity_->attribute(key)) {
    if (attribute->isOptional() || attribute->isTransient()) return {};
    return unexpected(Error::invalidArgument(
        fmt::format("{}: {} \"{}\" needs a value", objectID().uriRepresentation(), entity_->name(), key)));
  }
  const RelationshipDescription* relationship = entity_->relationship(key);
  if (relationship == nullptr || relationship->isOptional() || relationship->isToMany()) return {};
  return unexpected(Error::invalidArgument(
      fmt::format("{}: {} \"{}\" needs an object", objectID().uriRepresentation(), entity_->name(), key)));
}

Expected<RelationshipSet> ManagedObject::mutableSetValueForKey(std::string_view key) {
  const RelationshipDescription* relationship = entity_->relationship(key);
  // Unlike mutableSetValue, which ends the program on a wrong key, this returns an error, for keys
  // that are known only at run time.
  if (relationship == nullptr || !relationship->isToMany())
    return unexpected(Error::notFound(fmt::format("entity {} has no to-many relationship \"{}\"", entity_->name(), key)));
  return RelationshipSet(*this, *relationship);
}

Expected<void> ManagedObject::setAttributeChecked(const AttributeDescription& attribute, PropertyValue&& value) {
  // storeAttribute would only note a failed load on the context. Loading here first lets the
  // caller have the error, and the second call finds nothing left to do.
  if (Expected<void> loaded = fulfillFault(); !loaded) return loaded;
  storeAttribute(attribute, std::move(value));
  return {};
}

// ---- relationships

Expected<ManagedObject*> ManagedObject::resolveToOne(const RelationshipDescription& relationship) {
  if (Expected<void> loaded = fulfillFault(); !loaded) return unexpected(loaded.error());
  RelationshipSlot& slot = relationships_[relationship.index()];
  // An object already resolved wins, and a key of 0 means no destination, so neither case asks the
  // context.
  if (slot.object != nullptr || slot.unresolvedKey == 0) return slot.object;
  Expected<ManagedObject*> object = context_->objectForKey(relationship.destinationEntity(), slot.unresolvedKey);
  if (!object) return unexpected(object.error());
  // The key is cleared as the object takes its place, so a slot holds one or the other. After a
  // failure the key is still there and the next call tries again.
  slot.object = *object;
  slot.unresolvedKey = 0;
  return slot.object;
}

Expected<const ObjectList*> ManagedObject::loadToMany(const RelationshipDescription& relationship) {
  Expected<ToManyMembers*> members = loadedMembers(relationship);
  if (!members) return unexpected(members.error());
  return &(*members)->list();
}

Expected<ToManyMembers*> ManagedObject::loadedMembers(const RelationshipDescription& relationship) {
  if (Expected<void> loaded = fulfillFault(); !loaded) return unexpected(loaded.error());
  RelationshipSlot& slot = relationships_[relationship.index()];
  // The set is read from the store once and then kept in the slot. A failed read leaves the slot
  // empty, so a later call reads again.
  if (slot.members != nullptr) return slot.members.get();
  ObjectList stored;
  if (!isInserted_) {  // the store holds no row of an object not yet saved
    Expected<ObjectList> read = context_->destinations(relationship, primaryKey_);
    if (!read) return unexpected(read.error());
    stored = std::move(*read);
  }
  takeStoredMembers(relationship, std::move(stored));
  return slot.members.get();
}

void ManagedObject::takeStoredMembers(const RelationshipDescription& relationship, ObjectList stored) {
  RelationshipSlot& slot = relationships_[relationship.index()];
  // Members that joined before the set was read are added to the stored ones: stored {A, B} and
  // joined {C} become {A, B, C}. They are copied before the reset, because joined refers into the
  // set that it destroys. From then on slot.members is the set that changes go to.
  if (slot.joinedUnread != nullptr) {
    const ObjectList& joined = slot.joinedUnread->list();
    stored.insert(stored.end(), joined.begin(), joined.end());
    slot.joinedUnread.reset();
  }
  slot.members = std::make_unique<ToManyMembers>(std::move(stored));
}

Expected<void> ManagedObject::checkDestination(const RelationshipDescription& relationship,
                                               const ManagedObject* value) const {
  // Null means no destination, which is valid for clearing a to-one. Callers that need an object
  // test for null themselves.
  if (value == nullptr) return {};
  if (value->context_ != context_)
    return unexpected(Error::invalidArgument(fmt::format("{}.{}: the object {} belongs to another context",
                                                         entity_->name(), relationship.name(),
                                                         value->objectID().uriRepresentation())));
  // Objects of a subentity of the destination pass too.
  if (!value->entity().isKindOfEntity(relationship.destinationEntity()))
    return unexpected(Error::invalidArgument(fmt::format("{}.{}: leads to {}, not to {}", entity_->name(),
                                                         relationship.name(), relationship.destinationEntity().name(),
                                                         value->entity().name())));
  return {};
}

Expected<void> ManagedObject::setToOneChecked(const RelationshipDescription& relationship, ManagedObject* value) {
  if (Expected<void> checked = checkDestination(relationship, value); !checked) return checked;
  return linkToOne(relationship, value);
}

Expected<void> ManagedObject::replaceToMany(const RelationshipDescription& relationship, const ObjectList& value) {
  Expected<const ObjectList*> current = loadToMany(relationship);
  if (!current) return unexpected(current.error());
  std::unordered_set<const ManagedObject*> wanted(value.begin(), value.end());
  // The leaving members are collected first, because removeMember changes the list that this loop
  // walks.
  ObjectList leaving;
  for (ManagedObject* member : **current)
    if (!wanted.contains(member)) leaving.push_back(member);
  for (ManagedObject* member : leaving)
    if (Expected<void> removed = removeMember(relationship, member); !removed) return removed;
  // Going from {A, B} to {B, C} removes A, leaves B alone since addMember returns early for a
  // present member, and adds C. A member listed twice is added once. An error returns at once, and
  // the members handled before it stay changed.
  for (ManagedObject* member : value)
    if (member != nullptr)
      if (Expected<void> added = addMember(relationship, member); !added) return added;
  return {};
}

// Sets this object's to-one and keeps both inverse sides in step: the old destination forgets this
// object, and the new one points back (taking it from whatever it pointed at before).
Expected<void> ManagedObject::linkToOne(const RelationshipDescription& relationship, ManagedObject* value) {
  Expected<ManagedObject*> old = resolveToOne(relationship);
  if (!old) return unexpected(old.error());
  // Setting the same destination again does nothing: no mark, no observer call.
  if (*old == value) return {};
  const RelationshipDescription& inverse = relationship.inverseRelationship();
  if (*old != nullptr) {
    // Each branch changes the other object's side alone. leaveInverse, joinInverse and
    // setToOneSlot do not call back into linkToOne, so the two sides do not chase each other.
    if (inverse.isToMany()) {
      if (Expected<void> left = (*old)->leaveInverse(inverse, this); !left) return left;
    } else if (Expected<void> cleared = (*old)->setToOneSlot(inverse, nullptr); !cleared) {
      return cleared;
    }
  }
  if (value != nullptr) {
    if (inverse.isToMany()) {
      // A new object that pointed nowhere is in no set yet: it joins without a membership lookup.
      const bool joinsAsNew = isInserted_ && *old == nullptr;
      if (Expected<void> joined = value->joinInverse(inverse, this, joinsAsNew); !joined) return joined;
    } else {
      Expected<ManagedObject*> previous = value->resolveToOne(inverse);
      if (!previous) return unexpected(previous.error());
      // With one-to-one links a-x and b-y, linking a to y first clears x's side above, then b's
      // side here, then points y at a, and last points a at y. Without this step b would still
      // lead to y while y leads to a.
      if (*previous != nullptr && *previous != this)
        if (Expected<void> cleared = (*previous)->setToOneSlot(relationship, nullptr); !cleared) return cleared;
      if (Expected<void> linked = value->setToOneSlot(inverse, this); !linked) return linked;
    }
  }
  return setToOneSlot(relationship, value);
}

Expected<void> ManagedObject::addMember(const RelationshipDescription& relationship, ManagedObject* member) {
  if (Expected<void> checked = checkDestination(relationship, member); !checked) return checked;
  if (member == nullptr) return {};
  Expected<ToManyMembers*> members = loadedMembers(relationship);
  if (!members) return unexpected(members.error());
  // A member already present ends the call here, so no observer is called and no join change is
  // noted twice.
  if ((*members)->contains(member)) return {};
  const RelationshipDescription& inverse = relationship.inverseRelationship();
  // The inverse is a to-one, so the change is made from the member's end. linkToOne takes the
  // member out of its former owner's set and puts it into this one through joinInverse.
  if (!inverse.isToMany()) return member->linkToOne(inverse, this);
  // Both sets are loaded before either is changed, so a failed read leaves the two sides in step.
  if (Expected<ToManyMembers*> loaded = member->loadedMembers(inverse); !loaded) return unexpected(loaded.error());
  insertMemberSlot(relationship, member);
  member->insertMemberSlot(inverse, this);
  // The pair is noted once, from the side where the call was made, and not again for the inverse.
  // The last argument tells an added pair from a removed one.
  context_->noteJoinChange(relationship, *this, *member, true);
  return {};
}

Expected<void> ManagedObject::removeMember(const RelationshipDescription& relationship, ManagedObject* member) {
  if (member == nullptr) return {};
  Expected<ToManyMembers*> members = loadedMembers(relationship);
  if (!members) return unexpected(members.error());
  if (!(*members)->contains(member)) return {};
  const RelationshipDescription& inverse = relationship.inverseRelationship();
  // Clearing the member's to-one also takes it out of this set, through leaveInverse.
  if (!inverse.isToMany()) return member->linkToOne(inverse, nullptr);
  if (Expected<ToManyMembers*> loaded = member->loadedMembers(inverse); !loaded) return unexpected(loaded.error());
  eraseMemberSlot(relationship, member);
  member->eraseMemberSlot(inverse, this);
  context_->noteJoinChange(relationship, *this, *member, false);
  return {};
}

// A fault is not loaded for this: nothing here needs its values. It takes slots that hold only the
// members joining its unread sets, which its load keeps (ManagedObjectContext::takeState).
Expected<void> ManagedObject::joinInverse(const RelationshipDescription& inverse, ManagedObject* member, bool isNewMember) {
  if (isFault_ && relationships_.size() == 0) relationships_.makeEmpty(entity_->relationships().size());
  RelationshipSlot& slot = relationships_[inverse.index()];
  // A set not yet read from the store is not read just to add to it: a parent with 10000 stored
  // children takes one more into joinedUnread, and takeStoredMembers joins the two later. An
  // inserted object has nothing stored, so its set is simply created.
  if (slot.members == nullptr && !isInserted_) {
    if (slot.joinedUnread == nullptr) slot.joinedUnread = std::make_unique<ToManyMembers>();
  } else if (Expected<ToManyMembers*> members = loadedMembers(inverse); !members) {
    return unexpected(members.error());
  }
  insertMemberSlot(inverse, member, isNewMember);
  return {};
}

Expected<void> ManagedObject::leaveInverse(const RelationshipDescription& inverse, ManagedObject* member) {
  if (Expected<void> loaded = fulfillFault(); !loaded) return loaded;
  const RelationshipSlot& slot = relationships_[inverse.index()];
  // A member that only joined in memory can be taken out of joinedUnread without reading the
  // stored set. Any other member may be among the stored ones, so the whole set is read before it
  // is removed.
  const bool joinedUnread = slot.members == nullptr && slot.joinedUnread != nullptr && slot.joinedUnread->contains(member);
  if (!joinedUnread)
    if (Expected<ToManyMembers*> members = loadedMembers(inverse); !members) return unexpected(members.error());
  eraseMemberSlot(inverse, member);
  return {};
}

// Writes this side only. The caller, linkToOne, is responsible for the other side.
Expected<void> ManagedObject::setToOneSlot(const RelationshipDescription& relationship, ManagedObject* value) {
  if (Expected<void> loaded = fulfillFault(); !loaded) return loaded;
  RelationshipSlot& slot = relationships_[relationship.index()];
  // Comes before the write because it records the to-one keys as committed; afterwards the new
  // destination would be taken for the old one.
  willChangeSlot(relationship, ChangeKind::setting);
  slot.object = value;
  // With value null, a key left here would bring the old destination back at the next
  // resolveToOne, and copyToOneKeys would still report it.
  slot.unresolvedKey = 0;
  didChangeSlot(relationship, ChangeKind::setting);
  return {};
}

void ManagedObject::insertMemberSlot(const RelationshipDescription& relationship, ManagedObject* member, bool isNewMember) {
  RelationshipSlot& slot = relationships_[relationship.index()];
  // One of the two sets must exist by now: callers either load the members or create joinedUnread
  // first.
  ToManyMembers& members = slot.members != nullptr ? *slot.members : *slot.joinedUnread;
  if (!isNewMember && members.contains(member)) return;
  willChangeSlot(relationship, ChangeKind::insertion);
  // append leaves out the membership test, so isNewMember may be passed only for an object that is
  // certainly not in the set. A wrong true would list the member twice.
  if (isNewMember)
    members.append(member);
  else
    members.insert(member);
  didChangeSlot(relationship, ChangeKind::insertion);
}

void ManagedObject::eraseMemberSlot(const RelationshipDescription& relationship, ManagedObject* member) {
  RelationshipSlot& slot = relationships_[relationship.index()];
  ToManyMembers& members = slot.members != nullptr ? *slot.members : *slot.joinedUnread;
  // Removing an absent member ends before the will-change call, so the object is not marked as
  // changed for nothing.
  if (!members.contains(member)) return;
  willChangeSlot(relationship, ChangeKind::removal);
  members.erase(member);
  didChangeSlot(relationship, ChangeKind::removal);
}

// willChangeValueForKey and didChangeValueForKey (and the didChangeRelationship hook), without
// looking the relationship up by its name.
void ManagedObject::willChangeSlot(const RelationshipDescription& relationship, ChangeKind kind) {
  // Must run before the slot changes, for the same reason as in willChangeValueForKey.
  keepCommittedToOneKeys();
  Observable::willChangeValueForKey(relationship.name(), kind);
}

void ManagedObject::didChangeSlot(const RelationshipDescription& relationship, ChangeKind kind) {
  markChangedBit(entity_->attributes().size() + relationship.index());
  Observable::didChangeValueForKey(relationship.name(), kind);
  // The class's hook runs last, when the slot, the changed bit and the observers are all up to
  // date.
  didChangeRelationship(relationship.name());
}

}  // namespace tessivane
