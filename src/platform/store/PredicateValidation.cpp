// Checks of a predicate against an entity.
#include "platform/store/PredicateValidation.h"

#include <fmt/format.h>

#include "platform/store/ManagedObject.h"

namespace tessivane {
namespace {

using Op = PredicateOperator;

// BETWEEN is not included; checkValue tests for it separately.
bool isOrdering(Op op) {
  return op == Op::lessThan || op == Op::lessThanOrEqualTo || op == Op::greaterThan || op == Op::greaterThanOrEqualTo;
}

// Numbers are interchangeable: a double may be compared with an integer or boolean attribute, and
// the width of an integer is not checked. Nil never gets here, since checkValue accepts it
// earlier, so a transformable attribute can still be compared with nil.
bool fitsAttribute(AttributeType type, const PredicateValue& value) {
  const PredicateValue::Storage& v = value.storage();
  switch (type) {
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
    case AttributeType::doubleNumber:
    case AttributeType::floatNumber:
    case AttributeType::boolean: return value.isNumber();
    case AttributeType::string: return std::holds_alternative<std::string>(v);
    case AttributeType::date: return std::holds_alternative<Date>(v);
    case AttributeType::binaryData: return std::holds_alternative<Data>(v);
    case AttributeType::uuid: return std::holds_alternative<Uuid>(v);
    case AttributeType::uri: return std::holds_alternative<Url>(v);
    case AttributeType::transformable: return false;
  }
  return false;
}

// Returns nullptr for anything that isn't an object or an object ID, which the callers report as a
// type error.
const EntityDescription* entityOf(const PredicateValue& value) {
  if (const ManagedObjectID* id = std::get_if<ManagedObjectID>(&value.storage())) return &id->entity();
  if (ManagedObject* const* object = std::get_if<ManagedObject*>(&value.storage())) return &(*object)->entity();
  return nullptr;
}

// Walks a predicate tree and stops at the first comparison that doesn't suit the entity. It holds
// the entity by reference and is meant to live for one call of validatePredicate, which has
// limited the depth of the tree before check recurses.
class Validator {
public:
  Validator(const EntityDescription& entity, bool forStore) : entity_(entity), forStore_(forStore) {}

  Expected<void> check(const Predicate& predicate) const {
    switch (predicate.kind()) {
      case Predicate::Kind::truePredicate:
      case Predicate::Kind::falsePredicate: return {};
      case Predicate::Kind::comparison: return checkComparison(predicate);
      case Predicate::Kind::andPredicate:
      case Predicate::Kind::orPredicate:
      case Predicate::Kind::notPredicate:
        // A single failing subpredicate fails the whole tree, whatever the logic around it; an AND
        // or OR without subpredicates passes.
        for (const Predicate& subpredicate : predicate.subpredicates())
          if (Expected<void> checked = check(subpredicate); !checked) return checked;
        return {};
    }
    return {};
  }

private:
  // Callers pass on only the message of an inner error, so a notFound from resolveKeyPath reaches
  // the outside as invalidArgument, with the predicate and entity named in front.
  Error wrong(const Predicate& predicate, std::string_view why) const {
    return Error::invalidArgument(fmt::format("predicate \"{}\" on {}: {}", predicate.description(), entity_.name(), why));
  }

  // Settles the right side first, then the shape the operator needs, then the left side. The value
  // checks can then count on a resolved path and the right number of values.
  Expected<void> checkComparison(const Predicate& predicate) const {
    const Expression& left = predicate.leftExpression();
    Op op = predicate.predicateOperator();
    Expected<PredicateValue::List> values = listOf(predicate.rightExpression());
    if (!values) return unexpected(wrong(predicate, values.error().message()));
    // The order of the two tests matters: constantValue is read only when the right side is no
    // aggregate, and as listOf has succeeded, it is then a constant.
    bool listed = predicate.rightExpression().kind() == Expression::Kind::aggregate ||
                  predicate.rightExpression().constantValue().list() != nullptr;
    // IN and BETWEEN demand a list and all other operators refuse one, so the two flags must
    // agree. "IN 5" fails and so does "== {1, 2}", while IN with an empty list passes.
    if ((op == Op::in || op == Op::between) != listed)
      return unexpected(wrong(predicate, listed ? "a list is compared with a single value"
                                                : fmt::format("{} needs a list of values", predicateOperatorName(op))));
    // PredicateSql reads the bounds as values[0] and values[1] without looking at the size.
    if (op == Op::between && values->size() != 2) return unexpected(wrong(predicate, "BETWEEN needs two values"));
    // SELF has no keys to resolve, so it must leave before resolveKeyPath is called.
    if (left.kind() == Expression::Kind::evaluatedObject) return checkSelf(predicate, op, *values);
    if (left.kind() != Expression::Kind::keyPath)
      return unexpected(wrong(predicate, "the left side must be a key path or SELF"));
    Expected<ResolvedKeyPath> path = resolveKeyPath(entity_, left);
    if (!path) return unexpected(wrong(predicate, path.error().message()));
    for (const PredicateValue& value : *values)
      if (Expected<void> fits = checkValue(predicate, *path, op, value); !fits) return fits;
    return {};
  }

  Expected<void> checkSelf(const Predicate& predicate, Op op, const PredicateValue::List& values) const {
    if (op != Op::equalTo && op != Op::notEqualTo && op != Op::in)
      return unexpected(wrong(predicate, "SELF is only compared with ==, != or IN"));
    for (const PredicateValue& value : values) {
      // Nil has no entity to compare.
      if (value.isNil()) continue;
      const EntityDescription* entity = entityOf(value);
      if (entity == nullptr) return unexpected(wrong(predicate, fmt::format("SELF is compared with a {}", value.kindName())));
      // Only the roots have to agree, so an object of a parent or sibling entity is accepted and
      // simply doesn't match. The roots are compared by address: an entity of the same name from
      // another model counts as different.
      if (&entity->rootEntity() != &entity_.rootEntity())
        return unexpected(wrong(predicate, fmt::format("SELF is compared with an object of entity {}", entity->name())));
    }
    return {};
  }

  // The tests build on each other. Those on the path alone come before nil is let through, and
  // once counts and attributes have returned, path.relationship is known to be set and can be
  // dereferenced.
  Expected<void> checkValue(const Predicate& predicate, const ResolvedKeyPath& path, Op op,
                            const PredicateValue& value) const {
    if (path.attribute != nullptr && path.attribute->isTransient() && forStore_)
      return unexpected(wrong(predicate, fmt::format("the transient attribute \"{}\" is not stored", path.attribute->name())));
    // The null test must stay first, as it guards the isToMany call. A path ending in @count is a
    // number and has no members, so it is refused too.
    if (op == Op::contains && (path.relationship == nullptr || !path.relationship->isToMany() || path.counted))
      return unexpected(wrong(predicate, "CONTAINS needs a to-many relationship on the left"));
    // Nil means "no value" for an attribute of any type as well as for a relationship, so there is
    // no type to check.
    if (value.isNil()) return {};
    if (path.counted) {
      if (!value.isNumber()) return unexpected(wrong(predicate, fmt::format("@count is compared with a {}", value.kindName())));
      return {};
    }
    if (path.attribute != nullptr) {
      if (!fitsAttribute(path.attribute->attributeType(), value))
        return unexpected(wrong(predicate, fmt::format("a {} attribute is compared with a {}",
                                                       attributeTypeName(path.attribute->attributeType()), value.kindName())));
      return {};
    }
    if (isOrdering(op) || op == Op::between) return unexpected(wrong(predicate, "objects have no order"));
    // What is left here is ==, != or IN against a relationship, and those need a single object on
    // the left.
    if (op != Op::contains && path.relationship->isToMany())
      return unexpected(wrong(predicate, fmt::format("the to-many relationship \"{}\" is compared with one object; use "
                                                     "CONTAINS",
                                                     path.relationship->name())));
    const EntityDescription* entity = entityOf(value);
    if (entity == nullptr)
      return unexpected(wrong(predicate, fmt::format("a relationship is compared with a {}", value.kindName())));
    // Stricter than the check for SELF: the object must be of the destination entity or one of its
    // sub-entities. If a relationship leads to Animal, a Dog below it fits, but an object of
    // Animal's parent entity does not.
    if (!entity->isKindOfEntity(path.relationship->destinationEntity()))
      return unexpected(wrong(predicate, fmt::format("\"{}\" leads to {}, not to {}", path.relationship->name(),
                                                     path.relationship->destinationEntity().name(), entity->name())));
    return {};
  }

  const EntityDescription& entity_;
  // Set when the predicate is to become SQL; it only decides whether transient attributes are
  // refused.
  bool forStore_;
};

}  // namespace

// Follows the keys from entity to entity. For "manager.department.name", toOnes becomes {manager,
// department} and attribute is name. For "manager" alone, toOnes stays empty and relationship is
// manager: the last relationship is never put in toOnes, which lets PredicateSql read its foreign
// key without a join.
Expected<ResolvedKeyPath> resolveKeyPath(const EntityDescription& entity, const Expression& keyPath) {
  ResolvedKeyPath resolved;
  resolved.counted = keyPath.isCounted();
  const EntityDescription* current = &entity;
  const std::vector<std::string>& keys = keyPath.keys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    bool last = i + 1 == keys.size();
    if (const AttributeDescription* attribute = current->attribute(keys[i])) {
      // An attribute leads nowhere and can't be counted, so it is accepted only as the last key
      // and without @count.
      if (!last || resolved.counted)
        return unexpected(Error::invalidArgument(fmt::format("\"{}\" of {} is an attribute, not a to-one relationship",
                                                             keys[i], current->name())));
      resolved.attribute = attribute;
      return resolved;
    }
    const RelationshipDescription* relationship = current->relationship(keys[i]);
    if (relationship == nullptr)
      return unexpected(Error::notFound(fmt::format("entity {} has no property \"{}\"", current->name(), keys[i])));
    if (last) {
      if (resolved.counted && !relationship->isToMany())
        return unexpected(Error::invalidArgument(fmt::format("@count needs a to-many relationship, \"{}\" is to-one", keys[i])));
      resolved.relationship = relationship;
      return resolved;
    }
    // Crossing a to-many would give several values for one row, while a comparison needs exactly
    // one on its left.
    if (relationship->isToMany())
      return unexpected(Error::invalidArgument(
          fmt::format("the key path crosses the to-many relationship \"{}\"; use CONTAINS or @count", keys[i])));
    // Each entry here stands for one join, in the order of the keys, and the next key is looked up
    // in the entity it leads to.
    resolved.toOnes.push_back(relationship);
    current = &relationship->destinationEntity();
  }
  // Reached only when there are no keys, because the last key returns from the loop in every case.
  return unexpected(Error::invalidArgument("an empty key path"));
}

// Gives validation and PredicateSql the same flat view of the right side: the constant 5 becomes
// {5}, nil becomes a list holding nil, and a list stays as it is. A single constant therefore
// always has a front element, while a list may be empty.
Expected<PredicateValue::List> listOf(const Expression& expression) {
  if (expression.kind() == Expression::Kind::constant) {
    if (const PredicateValue::List* list = expression.constantValue().list()) return *list;
    return PredicateValue::List{expression.constantValue()};
  }
  if (expression.kind() == Expression::Kind::aggregate) {
    PredicateValue::List values;
    for (const Expression& element : expression.elements()) {
      // Refusing a list inside a list keeps the result flat, so later code can treat every element
      // as one value.
      if (element.kind() != Expression::Kind::constant || element.constantValue().list() != nullptr)
        return unexpected(Error::invalidArgument(fmt::format("{} in a list is not a single value", element.description())));
      values.push_back(element.constantValue());
    }
    return values;
  }
  // Variables must have been replaced by constants before a predicate is validated or turned into
  // SQL.
  if (expression.kind() == Expression::Kind::variable)
    return unexpected(Error::invalidArgument(fmt::format("the variable ${} has no value", expression.variableName())));
  return unexpected(Error::invalidArgument(fmt::format("{} is compared, but only values can be", expression.description())));
}

Expected<void> validatePredicate(const Predicate& predicate, const EntityDescription& entity, bool forStore) {
  // Must come first, because check recurses once per level and sets no limit of its own.
  if (Expected<void> bounded = predicate.checkNestingDepth(); !bounded) return bounded;
  return Validator(entity, forStore).check(predicate);
}

}  // namespace tessivane
