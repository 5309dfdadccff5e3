// In-memory evaluation of predicates on stored objects and on value objects, with the same answers as
// the predicate's SQL on the stored rows (see Predicate for the nil semantics).
#pragma once

#include "platform/core/Error.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/Predicate.h"

namespace tessivane {

// Checks the predicate against the object's entity, then evaluates it; reads fire faults.
[[nodiscard]] Expected<bool> evaluatePredicate(const Predicate& predicate, ManagedObject& object);
// For a predicate already checked with validatePredicate against the object's entity or an ancestor.
[[nodiscard]] Expected<bool> evaluateValidatedPredicate(const Predicate& predicate, ManagedObject& object);
// On a value object: keys are the object's own; errors come from the object (unknown keys) or from
// values that cannot be compared.
[[nodiscard]] Expected<bool> evaluatePredicate(const Predicate& predicate, const KeyValueCoding& object);

// The value a key path (of a validated predicate) reads on object: nil where a to-one on the way is
// nil, a list for a to-many, a number for @count.
[[nodiscard]] Expected<PredicateValue> keyPathValue(const Expression& keyPath, ManagedObject& object);

// The comparison of two values under op (the right side a list for IN and BETWEEN, the left side a
// list of objects for CONTAINS). Values of kinds that do not compare are an error.
[[nodiscard]] Expected<bool> comparePredicateValues(const PredicateValue& left, PredicateOperator op,
                                                    const PredicateValue& right);

// The order of two values of one kind (numbers with numbers); nil first. An error for objects and
// for kinds that differ.
[[nodiscard]] Expected<std::partial_ordering> orderPredicateValues(const PredicateValue& left, const PredicateValue& right);

}  // namespace tessivane
