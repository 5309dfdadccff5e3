// Checks of a predicate against an entity: every key path exists and leads where it may, and every
// value fits what it is compared with. Shared by SQL generation and in-memory evaluation, so both
// refuse the same predicates with the same errors.
#pragma once

#include <vector>

#include "platform/core/Error.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/Predicate.h"

namespace tessivane {

// Where a key path leads, component by component.
struct ResolvedKeyPath {
  std::vector<const RelationshipDescription*> toOnes;  // the to-one relationships crossed, in order
  const AttributeDescription* attribute = nullptr;     // the final attribute, or
  const RelationshipDescription* relationship = nullptr;  // the final relationship
  bool counted = false;
};

// Resolves keys from entity on. Every key but the last must be a to-one relationship.
[[nodiscard]] Expected<ResolvedKeyPath> resolveKeyPath(const EntityDescription& entity, const Expression& keyPath);

// forStore: the predicate is to run as SQL, so transient attributes are refused.
[[nodiscard]] Expected<void> validatePredicate(const Predicate& predicate, const EntityDescription& entity,
                                               bool forStore);

// The values of a constant or an aggregate of constants; an error for variables and key paths.
[[nodiscard]] Expected<PredicateValue::List> listOf(const Expression& expression);

}  // namespace tessivane
