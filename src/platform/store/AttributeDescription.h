// AttributeDescription - one attribute of an entity: name, type, optionality, default, transient and
// indexed flags.
//
// Declared in a model description before the model is created; afterwards it is runtime metadata,
// owned by its entity and valid while the ManagedObjectModel lives.
#pragma once

#include <cstddef>
#include <string>

#include "platform/store/AttributeType.h"
#include "platform/store/PropertyValue.h"

namespace tessivane {

class EntityDescription;

struct AttributeOptions {
  bool optional = true;
  bool transient = false;            // kept in memory only, never stored
  PropertyValue defaultValue{};      // nil: no default; given to inserted objects
  std::string valueTransformerName{};  // required for transformable attributes
  // The store keeps an index on the attribute's column, for fetches that select or sort by it. An
  // index belongs to no model version: stores gain or lose it when next opened for writing.
  bool indexed = false;
};

class AttributeDescription {
public:
  AttributeDescription(std::string name, AttributeType type, AttributeOptions options = {});

  const std::string& name() const { return name_; }
  AttributeType attributeType() const { return type_; }
  bool isOptional() const { return options_.optional; }
  bool isTransient() const { return options_.transient; }
  bool isIndexed() const { return options_.indexed; }
  const PropertyValue& defaultValue() const { return options_.defaultValue; }
  const std::string& valueTransformerName() const { return options_.valueTransformerName; }

  // The entity that declares the attribute (sub-entities inherit it unchanged).
  const EntityDescription& entity() const { return *entity_; }
  // The attribute's position in entity().attributes(), and in every sub-entity's attributes().
  std::size_t index() const { return index_; }

private:
  friend class EntityDescription;

  std::string name_;
  AttributeType type_;
  AttributeOptions options_;
  const EntityDescription* entity_ = nullptr;
  std::size_t index_ = 0;
};

}  // namespace tessivane
