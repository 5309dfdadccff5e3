// ManagedObject - a stored object: the base of every entity class, with typed and generic accessors.
//
// An object belongs to exactly one ManagedObjectContext, which owns it; a pointer to it stays valid
// until the context is reset or destroyed. All calls happen on the context's thread.
//
// Entity classes derive from ManagedObject and add thin typed accessors written against the model
// description (one way for every entity):
//
//   std::optional<double> Sample::intensity() const {
//     return primitiveValue<std::optional<double>>(Keys::intensity);  // fires the fault, checks the type
//   }
//   void Sample::setIntensity(std::optional<double> value) {
//     setPrimitiveValue(Keys::intensity, value);  // will/did change, marks the object changed
//   }
//
// A typed accessor that names an unknown key or the wrong C++ type is a programmer error and ends
// the process naming entity and key; the generic calls (valueForKey, setValueForKey,
// mutableSetValueForKey) answer an Error instead, for names that come from outside.
//
// States (transitions named by the function that makes them):
//
//   FAULT --fulfillFault / any accessor--> LOADED --set...--> LOADED+CHANGED --save--> LOADED
//   (new) --insertNewObjectForEntityForName--> INSERTED --set...--> INSERTED --save--> LOADED
//   LOADED, LOADED+CHANGED --refreshObject / rollback--> FAULT (pending changes dropped)
//   any registered --deleteObject--> +DELETED --save--> DISCARDED; --rollback--> FAULT
//   any registered --mergeChanges of its deletion elsewhere--> DISCARDED (+DELETED)
//   INSERTED --rollback--> DISCARDED
// A DISCARDED object is no longer registered: it keeps its last values for reading, nothing it is
// given is saved, and it stays valid (owned by its context) until the context is reset or destroyed.
//
// Lifecycle hooks, called by the context on its queue: awakeFromInsert (once, after the defaults are
// set), awakeFromFetch (after each load of the row), willSave (before validation; changes made here
// are saved), willAccessValueForKey (before valueForKey reads an attribute, and for each attribute
// before a child context takes the object's values), prepareForDeletion
// (when the deletion is processed, before the delete rules run),
// willTurnIntoFault / didTurnIntoFault (around a refresh: drop in-memory caches in didTurnIntoFault),
// didSave (after a save wrote the object: inserted, changed or deleted, isDeleted() telling which;
// in a child context the changes then reached the parent only), didDiscardUnsavedInsert (an
// inserted object that was never saved is dropped by rollback, reset or the end of its context).
// The last two let objects tie effects outside the store (files) to what was committed.
// didChangeRelationship (after the members or the destination of one of its relationships changed
// in memory: a set, an inverse kept in step, a merge that lets go of a deleted object or takes the
// stored members) and didMergeChanges (after mergeChanges, with the IDs merged, on the registered
// objects whose class answers true to hearsMergedChanges) let objects drop caches built from the
// graph or from fetches.
//
// Failures behind the typed accessors, which answer no error: a getter that cannot fire its fault
// or resolve a relationship answers nil (or no members) and the context notes a read error; a
// setter that cannot make its change stores nothing and the context keeps an accessor failure,
// which fails its next save (ManagedObjectContext, invariants 6 and 7).
//
// Observation: objects are Observable; every change passes through willChangeValueForKey /
// didChangeValueForKey (to-many changes with the kinds insertion and removal), and observers hear it
// there. Getters answer copies, so a value changes only through a setter; a value archived in a
// transformable attribute and changed in place by other means is saved only after
// didChangeValueForKey(key) on the object (not through an Observable reference). Transformable value
// classes must have value semantics for this to hold.
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "platform/core/Error.h"
#include "platform/observe/Observable.h"
#include "platform/store/AttributeType.h"
#include "platform/store/AttributeValues.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/PropertyBits.h"
#include "platform/store/PropertyValue.h"
#include "platform/store/RelationshipSet.h"
#include "platform/store/RelationshipSlots.h"
#include "platform/store/ToManyMembers.h"

namespace tessivane {

class ManagedObjectContext;
class SetterRules;
struct ObjectIDChanges;

// What a context hands an entity class's constructor; only contexts make one.
class ManagedObjectInit {
private:
  friend class ManagedObjectContext;
  friend class ManagedObject;
  // withValueRoom: the object is made with room for its attribute values and relationship slots in
  // its own block.
  ManagedObjectInit(const EntityDescription& entity, ManagedObjectContext& context, std::int64_t primaryKey,
                    bool withValueRoom = false)
      : entity(&entity), context(&context), primaryKey(primaryKey), withValueRoom(withValueRoom) {}
  const EntityDescription* entity;
  ManagedObjectContext* context;
  std::int64_t primaryKey;
  bool withValueRoom;
  void* valueRoom = nullptr;       // set by ManagedObject::make
  void* slotRoom = nullptr;        // likewise
  bool inContextBlocks = false;  // likewise: the object lives in its context's ObjectBlocks
};

namespace store_detail {
template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type { using Inner = T; };

// The attribute type a C++ value type stands for; anything else is a transformable's value.
template <typename T> constexpr AttributeType attributeTypeFor() {
  if constexpr (std::is_same_v<T, bool>) return AttributeType::boolean;
  else if constexpr (std::is_same_v<T, std::int16_t>) return AttributeType::integer16;
  else if constexpr (std::is_same_v<T, std::int32_t>) return AttributeType::integer32;
  else if constexpr (std::is_same_v<T, std::int64_t>) return AttributeType::integer64;
  else if constexpr (std::is_same_v<T, double>) return AttributeType::doubleNumber;
  else if constexpr (std::is_same_v<T, float>) return AttributeType::floatNumber;
  else if constexpr (std::is_same_v<T, std::string>) return AttributeType::string;
  else if constexpr (std::is_same_v<T, Date>) return AttributeType::date;
  else if constexpr (std::is_same_v<T, Data>) return AttributeType::binaryData;
  else if constexpr (std::is_same_v<T, Uuid>) return AttributeType::uuid;
  else if constexpr (std::is_same_v<T, Url>) return AttributeType::uri;
  else return AttributeType::transformable;
}
}  // namespace store_detail

class ManagedObject : public Observable {
public:
  // Observers of this key hear an object become deleted by a deletion made elsewhere (see
  // ManagedObjectContext::mergeChanges).
  static constexpr std::string_view isDeletedKey = "isDeleted";

  explicit ManagedObject(const ManagedObjectInit& init);
  virtual ~ManagedObject();
  ManagedObject(const ManagedObject&) = delete;
  ManagedObject& operator=(const ManagedObject&) = delete;

  // A new object of class T (ManagedObject or a subclass) for the context. Asked for room, it is made
  // with its attribute values and relationship slots in the same piece of memory, cut from the
  // context's ObjectBlocks, which take it back when the context is reset or ends; other objects come
  // from the heap.
  template <typename T> static std::unique_ptr<ManagedObject> make(const ManagedObjectInit& init);
  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void operator delete(void* object) { ::operator delete(object); }
  // Whatever the class: destroys the object, and frees its memory unless its context's blocks hold it.
  static void operator delete(ManagedObject* object, std::destroying_delete_t);

  const EntityDescription& entity() const { return *entity_; }
  ManagedObjectID objectID() const;
  ManagedObjectContext* managedObjectContext() const { return context_; }

  bool isFault() const { return isFault_; }
  bool isInserted() const { return isInserted_; }
  bool isUpdated() const { return isUpdated_; }
  bool isDeleted() const { return isDeleted_; }
  bool hasChanges() const { return isInserted_ || isUpdated_ || isDeleted_; }
  // Whether a property other than those named has changed since the object was loaded or saved.
  bool hasChangedPropertiesBesides(std::span<const std::string_view> keys) const;

  // Loads the row of a fault (nothing to do for a loaded object). An error when the row is gone or
  // cannot be read; the object then stays a fault.
  [[nodiscard]] Expected<void> fulfillFault();

  // Generic access by property name: attributes, to-one (object or nil) and to-many (ObjectList).
  [[nodiscard]] Expected<PropertyValue> valueForKey(std::string_view key);
  // Integers convert between widths when in range, float and double into each other; any other
  // mismatch, an unknown key or an object of another context or entity is an error. A key for which
  // the object's class has a setter rule (setterRules) runs the class's setter with the checked
  // value; any other key is stored as setModeledValueForKey stores it.
  [[nodiscard]] Expected<void> setValueForKey(std::string_view key, PropertyValue value);
  // The same for an attribute of the object's entity already looked up, as a reader that sets
  // millions of values by name does once per name.
  [[nodiscard]] Expected<void> setValueForAttribute(const AttributeDescription& attribute, PropertyValue value);
  // The same for a relationship of the object's entity already looked up.
  [[nodiscard]] Expected<void> setValueForRelationship(const RelationshipDescription& relationship, PropertyValue value);
  // The store's own setter of a modeled property, whatever rule the class has for it: the value is
  // checked as above, observers hear the change and inverse relationships are kept in step. For a
  // class's setter that adds to the plain change, and for restoring values as they were stored.
  [[nodiscard]] Expected<void> setModeledValueForKey(std::string_view key, PropertyValue value);
  // Sets an attribute's value (checked as above) without any change notification and without the
  // class's setter rule. An inserted object is saved whole anyway; a saved object's attribute is
  // still recorded for its next save, so nothing set this way is lost. Relationships are refused.
  [[nodiscard]] Expected<void> setPrimitiveValueForKey(std::string_view key, PropertyValue value);
  // The setters the object's class runs for keys set by key (see SetterRules); none by default.
  virtual const SetterRules* setterRules() const { return nullptr; }

  // The check of one property's value that the context's save runs, for every stored property of an
  // inserted object and every changed property of an updated one (to-many values only when their
  // members are in memory). By default a required attribute or to-one must have a value; classes
  // that override it decide for themselves (and may accept everything while importing).
  [[nodiscard]] virtual Expected<void> validateValue(std::string_view key, const PropertyValue& value) const;
  // A live view of a to-many relationship whose changes keep the inverses and are saved.
  [[nodiscard]] Expected<RelationshipSet> mutableSetValueForKey(std::string_view key);

  // The funnel of every change; observers hear of it here. didChangeValueForKey also marks the
  // object changed, which is how a value changed in place is made to be saved.
  void willChangeValueForKey(std::string_view key, ChangeKind kind = ChangeKind::setting,
                             std::span<const std::size_t> indexes = {});
  void didChangeValueForKey(std::string_view key, ChangeKind kind = ChangeKind::setting,
                            std::span<const std::size_t> indexes = {});

protected:
  virtual void awakeFromInsert() {}
  virtual void awakeFromFetch() {}
  virtual void willSave() {}
  // Before the generic valueForKey reads an attribute: lets a class bring a value it keeps in
  // memory in another form (and writes back lazily) into the attribute first.
  virtual void willAccessValueForKey(std::string_view /*key*/) {}
  virtual void prepareForDeletion() {}
  virtual void willTurnIntoFault() {}
  virtual void didTurnIntoFault() {}
  virtual void didSave() {}
  virtual void didDiscardUnsavedInsert() {}
  virtual void didChangeRelationship(std::string_view /*key*/) {}
  virtual void didMergeChanges(const ObjectIDChanges& /*changes*/) {}
  // True in a class that overrides didMergeChanges; asked once, when the object is registered. A
  // context merges every save of the store, and walking all its objects each time cost a writer
  // more than the write.
  virtual bool hearsMergedChanges() const { return false; }
  // After setPrimitiveValueForKey changed an attribute, which no observer hears: a class that keeps
  // the attribute's value in memory in another form drops that form here.
  virtual void didSetPrimitiveValueForKey(std::string_view /*key*/) {}

  // Typed attribute access. T is the attribute's C++ type (bool, std::int16_t/32/64, double, float,
  // std::string, Data, Date, Uuid, Url, or a transformable's value class), usually in std::optional:
  // nullopt is nil. A plain T reads nil as the attribute's default (or T{} without one).
  template <typename T> T primitiveValue(std::string_view key) const;
  template <typename T> void setPrimitiveValue(std::string_view key, T value);

  // Typed relationship access; T is the destination's entity class (checked: a wrong T ends the
  // process naming the entity and key).
  template <typename T = ManagedObject> T* toOneValue(std::string_view key) const {
    return checkedCast<T>(toOneObject(key), key);
  }
  void setToOneValue(std::string_view key, ManagedObject* value);
  template <typename T = ManagedObject> std::vector<T*> toManyValue(std::string_view key) const;
  RelationshipSet mutableSetValue(std::string_view key);

private:
  friend class ManagedObjectContext;
  friend class RelationshipSet;

  using RelationshipSlot = tessivane::RelationshipSlot;
  // The row's values as they were loaded, for merging with the store: the to-one keys are kept from
  // the first change on, an attribute's value from its own first change (a large value left
  // unchanged is not copied). An attribute not kept still holds its loaded value.
  struct CommittedValues {
    std::vector<PropertyValue> attributes;  // nil where not kept
    PropertyBits kept;                      // by attribute index
    std::vector<std::int64_t> toOneKeys;
  };

  // The attribute's value after firing the fault; nil when the fault cannot be fired (logged).
  const PropertyValue& attributeSlot(const AttributeDescription& attribute) const;
  const AttributeDescription& attributeForTypedAccess(std::string_view key, AttributeType expected) const;
  void storeAttribute(const AttributeDescription& attribute, PropertyValue&& value);
  ManagedObject* toOneObject(std::string_view key) const;
  const ObjectList& toManyMembers(std::string_view key) const;
  const RelationshipDescription& relationshipForTypedAccess(std::string_view key, bool toMany) const;
  static void logTransformableMismatch(const ManagedObject& object, std::string_view key);
  template <typename T> T* checkedCast(ManagedObject* object, std::string_view key) const {
    if (object == nullptr) return nullptr;
    T* typed = dynamic_cast<T*>(object);
    if (typed == nullptr) failClassCheck(key);
    return typed;
  }
  [[noreturn]] void failClassCheck(std::string_view key) const;
  // size bytes of context's ObjectBlocks.
  static void* objectMemoryOfContext(ManagedObjectContext& context, std::size_t size);

  // Loads a fault for a getter of key; false when that fails (a read error noted in the context).
  bool loadIfFaultForReading(std::string_view key) const;
  void noteReadFailure(std::string_view key, const Error& error) const;
  // Resolves and loads what a relationship slot refers to.
  [[nodiscard]] Expected<ManagedObject*> resolveToOne(const RelationshipDescription& relationship);
  [[nodiscard]] Expected<const ObjectList*> loadToMany(const RelationshipDescription& relationship);
  // The same, for edits and membership tests (no list is made up to date).
  [[nodiscard]] Expected<ToManyMembers*> loadedMembers(const RelationshipDescription& relationship);
  // Makes the stored members, read from the store or a parent, the set's members, with the objects
  // that joined it meanwhile.
  void takeStoredMembers(const RelationshipDescription& relationship, ObjectList stored);
  // The objects that joined the unread to-many since the load (none when it was read).
  const ToManyMembers* membersJoinedUnread(const RelationshipDescription& relationship) const {
    return relationships_.size() == 0 ? nullptr : relationships_[relationship.index()].joinedUnread.get();
  }

  // The value of key as setValueForKey accepts it (coerced attribute, checked destinations).
  [[nodiscard]] Expected<PropertyValue> checkedValueForKey(std::string_view key, PropertyValue value) const;
  [[nodiscard]] Expected<PropertyValue> checkedRelationshipValue(const RelationshipDescription& relationship,
                                                                 PropertyValue value) const;
  [[nodiscard]] Expected<void> setAttributeChecked(const AttributeDescription& attribute, PropertyValue&& value);
  [[nodiscard]] Expected<void> setToOneChecked(const RelationshipDescription& relationship, ManagedObject* value);
  // Stores a value that checkedRelationshipValue has passed.
  [[nodiscard]] Expected<void> setCheckedRelationshipValue(const RelationshipDescription& relationship,
                                                           const PropertyValue& checked);
  // value holds checked destinations only.
  [[nodiscard]] Expected<void> replaceToMany(const RelationshipDescription& relationship, const ObjectList& value);
  [[nodiscard]] Expected<void> checkDestination(const RelationshipDescription& relationship,
                                                const ManagedObject* value) const;
  // The relationship graph edits; each keeps the inverse side in step.
  [[nodiscard]] Expected<void> linkToOne(const RelationshipDescription& relationship, ManagedObject* value);
  [[nodiscard]] Expected<void> addMember(const RelationshipDescription& relationship, ManagedObject* member);
  [[nodiscard]] Expected<void> removeMember(const RelationshipDescription& relationship, ManagedObject* member);
  // The to-many side of a to-one link: the set is read only when it already was, or its object is
  // new; otherwise the change is kept for the read.
  // isNewMember: the caller knows member is not in the set (it skips the membership lookup).
  [[nodiscard]] Expected<void> joinInverse(const RelationshipDescription& inverse, ManagedObject* member,
                                           bool isNewMember = false);
  [[nodiscard]] Expected<void> leaveInverse(const RelationshipDescription& inverse, ManagedObject* member);
  // Raw edits of this side only; the member edits require the set loaded, or joinedUnread made.
  [[nodiscard]] Expected<void> setToOneSlot(const RelationshipDescription& relationship, ManagedObject* value);
  void insertMemberSlot(const RelationshipDescription& relationship, ManagedObject* member, bool isNewMember = false);
  // The change funnel around a raw edit of a relationship slot.
  void willChangeSlot(const RelationshipDescription& relationship, ChangeKind kind);
  void didChangeSlot(const RelationshipDescription& relationship, ChangeKind kind);
  void eraseMemberSlot(const RelationshipDescription& relationship, ManagedObject* member);

  void markChanged(std::string_view key);
  // The same for the property of bit (attributes by index, then relationships); none for a key that
  // names no property.
  void markChangedBit(std::optional<std::size_t> bit);
  // Copies the values as loaded before a change of a loaded object (see committed_): every
  // attribute's not kept yet, for a change that may touch any of them.
  void keepCommittedValues();
  // The same for a change of one attribute, or of a relationship (the to-one keys alone).
  void keepCommittedValue(std::size_t attributeIndex);
  void keepCommittedToOneKeys();
  // The value of the attribute as loaded (committed_ set).
  const PropertyValue& committedAttribute(std::size_t attributeIndex) const;
  // Called by the context on a new object: defaults set, relationships empty and loaded.
  void becomeInserted();
  // Drops values and pending changes; the object reads its row again on next access.
  void turnIntoFault();
  std::vector<std::int64_t> toOneKeys() const;
  // The same into keys, which has room for one key per relationship.
  void copyToOneKeys(std::span<std::int64_t> keys) const;
  void forgetChanges() {
    changedProperties_.clear();
    committed_.reset();
  }
  bool pointsAtDiscarded() const;
  bool isPropertyChanged(std::string_view key) const;
  bool isAttributeChanged(const AttributeDescription& attribute) const { return isBitSet(attribute.index()); }
  bool isRelationshipChanged(const RelationshipDescription& relationship) const {
    return isBitSet(entity_->attributes().size() + relationship.index());
  }
  bool hasChangedProperties() const;
  bool isBitSet(std::size_t bit) const { return changedProperties_.test(bit); }

  const EntityDescription* entity_;
  ManagedObjectContext* context_;
  std::int64_t primaryKey_;
  std::int64_t rowVersion_ = 0;  // the stored row's version this object was loaded at
  bool isFault_ = true;
  bool isInserted_ = false;
  bool isUpdated_ = false;
  bool isDeleted_ = false;
  bool isDiscarded_ = false;
  const bool inContextBlocks_;
  // Properties changed since load or save: the attributes by index, then the relationships.
  PropertyBits changedProperties_;
  std::unique_ptr<CommittedValues> committed_;     // set from the first change until save
  AttributeValues attributes_;                   // by attribute index; none while a fault
  RelationshipSlots relationships_;              // by relationship index
};

template <typename T> std::unique_ptr<ManagedObject> ManagedObject::make(const ManagedObjectInit& init) {
  static_assert(std::is_base_of_v<ManagedObject, T>);
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ && alignof(PropertyValue) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  static_assert(sizeof(PropertyValue) % alignof(RelationshipSlot) == 0);
  if (!init.withValueRoom) return std::unique_ptr<ManagedObject>(new T(init));
  const std::size_t valueCount = init.entity->attributes().size();
  const std::size_t slotCount = init.entity->relationships().size();
  constexpr std::size_t roomOffset = (sizeof(T) + alignof(PropertyValue) - 1) / alignof(PropertyValue) * alignof(PropertyValue);
  const std::size_t slotOffset = roomOffset + valueCount * sizeof(PropertyValue);
  void* block = objectMemoryOfContext(*init.context, slotOffset + slotCount * sizeof(RelationshipSlot));
  ManagedObjectInit withRoom = init;
  withRoom.valueRoom = valueCount > 0 ? static_cast<std::byte*>(block) + roomOffset : nullptr;
  withRoom.slotRoom = slotCount > 0 ? static_cast<std::byte*>(block) + slotOffset : nullptr;
  withRoom.inContextBlocks = true;
  // A constructor that throws leaves the piece to the blocks, which take it back with the rest.
  return std::unique_ptr<ManagedObject>(::new (block) T(withRoom));
}

template <typename T> T ManagedObject::primitiveValue(std::string_view key) const {
  using store_detail::IsOptional;
  if constexpr (IsOptional<T>::value) {
    using Inner = typename IsOptional<T>::Inner;
    constexpr AttributeType type = store_detail::attributeTypeFor<Inner>();
    const PropertyValue& slot = attributeSlot(attributeForTypedAccess(key, type));
    if (isNil(slot)) return std::nullopt;
    if constexpr (type == AttributeType::transformable) {
      const Inner* inner = std::any_cast<Inner>(&std::get<std::any>(slot));
      if (inner == nullptr) {
        logTransformableMismatch(*this, key);
        return std::nullopt;
      }
      return *inner;
    } else {
      return std::get<Inner>(slot);
    }
  } else {
    constexpr AttributeType type = store_detail::attributeTypeFor<T>();
    const AttributeDescription& attribute = attributeForTypedAccess(key, type);
    const PropertyValue& slot = attributeSlot(attribute);
    const PropertyValue& value = isNil(slot) ? attribute.defaultValue() : slot;
    if (isNil(value)) return T{};
    if constexpr (type == AttributeType::transformable) {
      const T* inner = std::any_cast<T>(&std::get<std::any>(value));
      if (inner == nullptr) {
        logTransformableMismatch(*this, key);
        return T{};
      }
      return *inner;
    } else {
      return std::get<T>(value);
    }
  }
}

template <typename T> void ManagedObject::setPrimitiveValue(std::string_view key, T value) {
  using store_detail::IsOptional;
  if constexpr (IsOptional<T>::value) {
    using Inner = typename IsOptional<T>::Inner;
    constexpr AttributeType type = store_detail::attributeTypeFor<Inner>();
    const AttributeDescription& attribute = attributeForTypedAccess(key, type);
    if (!value) return storeAttribute(attribute, PropertyValue());
    if constexpr (type == AttributeType::transformable)
      storeAttribute(attribute, PropertyValue(std::any(std::move(*value))));
    else
      storeAttribute(attribute, PropertyValue(std::move(*value)));
  } else {
    constexpr AttributeType type = store_detail::attributeTypeFor<T>();
    const AttributeDescription& attribute = attributeForTypedAccess(key, type);
    if constexpr (type == AttributeType::transformable)
      storeAttribute(attribute, PropertyValue(std::any(std::move(value))));
    else
      storeAttribute(attribute, PropertyValue(std::move(value)));
  }
}

template <typename T> std::vector<T*> ManagedObject::toManyValue(std::string_view key) const {
  const ObjectList& members = toManyMembers(key);
  std::vector<T*> typed;
  typed.reserve(members.size());
  for (ManagedObject* member : members) typed.push_back(checkedCast<T>(member, key));
  return typed;
}

}  // namespace tessivane
