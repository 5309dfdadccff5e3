// BulkObjectValues - the values of one row of a bulk insert.
#include "platform/store/BulkObjectValues.h"

#include <fmt/format.h>

#include "platform/store/AttributeValueCoercion.h"

namespace tessivane {

// Gathers one row's values in vectors that the caller reads back and can reuse for the next row
// through reset(). The setters look the key up in the entity, check the argument and only then
// write, so a refused call leaves the row as it was. Attributes and to-one destinations land at
// their description's index, while many-to-many members are appended to a list. validate() is a
// separate step that the setters never run, so a row may be incomplete until then.
BulkObjectValues::BulkObjectValues(const EntityDescription& entity) : entity_(&entity) { reset(); }

void BulkObjectValues::reset() {
  attributes_.clear();
  attributes_.reserve(entity_->attributes().size());
  // Filled in listing order but written by index() later, so attributes() must list the attributes
  // by ascending index from 0.
  for (const AttributeDescription* attribute : entity_->attributes()) attributes_.push_back(attribute->defaultValue());
  toOneKeys_.assign(entity_->relationships().size(), 0);
  destinations_.assign(entity_->relationships().size(), std::nullopt);
  members_.clear();
}

Expected<void> BulkObjectValues::setValueForKey(std::string_view key, PropertyValue value) {
  const AttributeDescription* attribute = entity_->attribute(key);
  if (attribute == nullptr)
    return unexpected(Error::invalidArgument(fmt::format("{}.{}: no attribute of that name", entity_->name(), key)));
  // Coercion comes before the write: the slot holds either its earlier value or one in the
  // attribute's own form.
  Expected<PropertyValue> coerced = coerceAttributeValue(*attribute, entity_->name(), std::move(value));
  if (!coerced) return unexpected(coerced.error());
  attributes_[attribute->index()] = std::move(*coerced);
  return {};
}

Expected<void> BulkObjectValues::setDestinationForKey(std::string_view key,
                                                      const std::optional<ManagedObjectID>& destination) {
  const RelationshipDescription* relationship = entity_->relationship(key);
  if (relationship == nullptr || relationship->isToMany() || !relationship->inverseRelationship().isToMany())
    return unexpected(Error::invalidArgument(
        fmt::format("{}.{}: only a to-one whose inverse is to-many can be set in a bulk insert", entity_->name(), key)));
  if (destination && !destination->entity().isKindOfEntity(relationship->destinationEntity()))
    return unexpected(Error::invalidArgument(fmt::format("{}.{}: {} is no {}", entity_->name(), key,
                                                         destination->uriRepresentation(),
                                                         relationship->destinationEntity().name())));
  // Both vectors change together: a destination with primary key 42 at index 1 gives toOneKeys_[1]
  // == 42 and the ID in destinations_[1], while nullopt gives 0 and an empty slot. validate()
  // takes that 0 for a missing object.
  toOneKeys_[relationship->index()] = destination ? destination->primaryKey() : 0;
  destinations_[relationship->index()] = destination;
  return {};
}

Expected<void> BulkObjectValues::addMemberForKey(std::string_view key, const ManagedObjectID& member) {
  const RelationshipDescription* relationship = entity_->relationship(key);
  if (relationship == nullptr || !relationship->isToMany() || !relationship->inverseRelationship().isToMany())
    return unexpected(Error::invalidArgument(
        fmt::format("{}.{}: only a many-to-many takes members in a bulk insert", entity_->name(), key)));
  if (!member.entity().isKindOfEntity(relationship->destinationEntity()))
    return unexpected(Error::invalidArgument(fmt::format("{}.{}: {} is no {}", entity_->name(), key,
                                                         member.uriRepresentation(),
                                                         relationship->destinationEntity().name())));
  members_.push_back({relationship, member});
  return {};
}

Expected<void> BulkObjectValues::validate() const {
  // Transient attributes may stay nil even when they are required.
  for (const AttributeDescription* attribute : entity_->attributes())
    if (!attribute->isOptional() && !attribute->isTransient() && isNil(attributes_[attribute->index()]))
      return unexpected(Error::invalidArgument(fmt::format("{} \"{}\" needs a value", entity_->name(), attribute->name())));
  // To-many relationships are passed over, whatever members_ holds. A required one-to-one fails
  // here each time, since setDestinationForKey() refuses it and its key stays 0.
  for (const RelationshipDescription* relationship : entity_->relationships())
    if (!relationship->isOptional() && !relationship->isToMany() && toOneKeys_[relationship->index()] == 0)
      return unexpected(
          Error::invalidArgument(fmt::format("{} \"{}\" needs an object", entity_->name(), relationship->name())));
  return {};
}

}  // namespace tessivane
