// BulkObjectValues - the values of one row of a bulk insert (ManagedObjectContext::insertObjectsInBulk):
// attributes by name, coerced as setValueForKey coerces them, and to-one destinations by ID.
//
// Only to-ones whose inverse is to-many can be set: their row's own column is all the link there is.
// A one-to-one keeps a column on both sides, which a bulk row cannot keep in step. Members of a
// many-to-many are added as join rows, written with the row.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/PropertyValue.h"

namespace tessivane {

class BulkObjectValues {
public:
  // The attribute defaults and no destinations.
  explicit BulkObjectValues(const EntityDescription& entity);

  const EntityDescription& entity() const { return *entity_; }
  // An unknown key, a relationship or a value of another kind is an error naming entity and key.
  [[nodiscard]] Expected<void> setValueForKey(std::string_view key, PropertyValue value);
  // nullopt clears the destination. An unknown key, a relationship that cannot be set in bulk or a
  // destination of another entity is an error; the destination's store is the caller's to check.
  [[nodiscard]] Expected<void> setDestinationForKey(std::string_view key, const std::optional<ManagedObjectID>& destination);
  // Links member to the row through a many-to-many relationship (a join row written with the row).
  // An unknown key, another kind of relationship or a member of another entity is an error; the
  // member's store is the caller's to check.
  [[nodiscard]] Expected<void> addMemberForKey(std::string_view key, const ManagedObjectID& member);
  // Back to the attribute defaults, no destinations and no members.
  void reset();

  // An error naming the first required attribute or to-one without a value, as a save names it.
  [[nodiscard]] Expected<void> validate() const;
  const std::vector<PropertyValue>& attributes() const { return attributes_; }
  const std::vector<std::int64_t>& toOneKeys() const { return toOneKeys_; }
  // The destinations set, for the caller's check of their store.
  const std::vector<std::optional<ManagedObjectID>>& destinations() const { return destinations_; }
  struct Member {
    const RelationshipDescription* relationship;
    ManagedObjectID object;
  };
  const std::vector<Member>& members() const { return members_; }

private:
  const EntityDescription* entity_;
  std::vector<PropertyValue> attributes_;                     // by attribute index
  std::vector<std::int64_t> toOneKeys_;                       // by relationship index; 0: none
  std::vector<std::optional<ManagedObjectID>> destinations_;  // by relationship index
  std::vector<Member> members_;
};

}  // namespace tessivane
