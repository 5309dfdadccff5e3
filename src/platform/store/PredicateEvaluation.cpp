// In-memory evaluation of predicates on stored objects and on value objects.
#include "platform/store/PredicateEvaluation.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>

#include "platform/store/PredicateValidation.h"

namespace tessivane {
namespace {

using Op = PredicateOperator;
// The value of the first key of a path on the evaluated object.
using FirstKey = std::function<Expected<PredicateValue>(std::string_view key)>;

// Decides whether a predicate holds for one object by walking its tree and comparing values in
// memory. The evaluating entry points check the depth, for stored objects optionally after a full
// validation, and then run an Evaluator that reads the first key of a path through a function it
// was given, so stored objects and value objects share one walk. A comparison reduces both sides
// to values and passes them to comparePredicateValues, which settles nil and list operands before
// the equality and ordering helpers are used. Errors go straight up to the caller, while AND, OR
// and list searches stop at the first deciding result.
std::optional<ManagedObjectID> idOf(const PredicateValue& value) {
  if (const ManagedObjectID* id = std::get_if<ManagedObjectID>(&value.storage())) return *id;
  if (ManagedObject* const* object = std::get_if<ManagedObject*>(&value.storage())) return (*object)->objectID();
  return std::nullopt;
}

Error incomparable(const PredicateValue& left, const PredicateValue& right) {
  return Error::invalidArgument(fmt::format("a {} cannot be compared with a {}", left.kindName(), right.kindName()));
}

// Call only after isNumber(): for a value that is no bool, integer or double, std::get throws.
double numberOf(const PredicateValue& value) {
  const PredicateValue::Storage& v = value.storage();
  if (const bool* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (const std::int64_t* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  return std::get<double>(v);
}

// Gives nothing for a double, which tells orderPredicateValues to fall back to comparing as
// doubles.
std::optional<std::int64_t> integerOf(const PredicateValue& value) {
  const PredicateValue::Storage& v = value.storage();
  if (const bool* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (const std::int64_t* i = std::get_if<std::int64_t>(&v)) return *i;
  return std::nullopt;
}

Expected<bool> equal(const PredicateValue& left, const PredicateValue& right) {
  // Objects have identity but no order, so they are compared by ID before orderPredicateValues,
  // which refuses them. An object held by pointer therefore equals its own ID. An object against a
  // plain value is an error, not false.
  if (left.isObject() || right.isObject()) {
    if (!left.isObject() || !right.isObject()) return unexpected(incomparable(left, right));
    return *idOf(left) == *idOf(right);
  }
  Expected<std::partial_ordering> order = orderPredicateValues(left, right);
  if (!order) return unexpected(order.error());
  // A NaN is unordered against everything, so it equals nothing, itself included, and "!=" on it
  // is true.
  return *order == std::partial_ordering::equivalent;
}

Expected<bool> ordered(const PredicateValue& left, Op op, const PredicateValue& right) {
  Expected<std::partial_ordering> order = orderPredicateValues(left, right);
  if (!order) return unexpected(order.error());
  switch (op) {
    case Op::lessThan: return *order == std::partial_ordering::less;
    case Op::lessThanOrEqualTo: return *order == std::partial_ordering::less || *order == std::partial_ordering::equivalent;
    case Op::greaterThan: return *order == std::partial_ordering::greater;
    // Stands for greaterThanOrEqualTo: the callers pass only the four ordering operators. An
    // unordered result fails all four tests.
    default: return *order == std::partial_ordering::greater || *order == std::partial_ordering::equivalent;
  }
}

Expected<bool> anyEqual(const PredicateValue::List& values, const PredicateValue& wanted) {
  for (const PredicateValue& value : values) {
    // A nil element matches nothing and must be skipped before equal(), where nil against an
    // object would be an error.
    if (value.isNil()) continue;
    Expected<bool> same = equal(value, wanted);
    // Returns at the first match or the first error, whichever comes earlier. Looking for 3 in
    // {nil, 3, "x"} gives true without reaching "x"; in {"x", 3} it gives the error.
    if (!same || *same) return same;
  }
  return false;
}

// Holds the way to read the first key and the object that SELF stands for, null for a value
// object. It does not own that object, so it must not outlive it.
class Evaluator {
public:
  Evaluator(FirstKey firstKey, ManagedObject* self) : firstKey_(std::move(firstKey)), self_(self) {}

  // Recurses without a limit of its own; the entry points check the nesting depth before they call
  // it.
  Expected<bool> evaluate(const Predicate& predicate) const {
    switch (predicate.kind()) {
      case Predicate::Kind::truePredicate: return true;
      case Predicate::Kind::falsePredicate: return false;
      case Predicate::Kind::comparison: return evaluateComparison(predicate);
      case Predicate::Kind::notPredicate: {
        Expected<bool> inner = evaluate(predicate.subpredicates().front());
        if (!inner) return inner;
        return !*inner;
      }
      case Predicate::Kind::andPredicate:
      case Predicate::Kind::orPredicate: {
        bool isAnd = predicate.kind() == Predicate::Kind::andPredicate;
        for (const Predicate& subpredicate : predicate.subpredicates()) {
          Expected<bool> inner = evaluate(subpredicate);
          if (!inner) return inner;
          // One test serves both kinds: a false term decides an AND as false, a true term decides
          // an OR as true. Later terms are then not evaluated, so neither their faults nor their
          // errors occur.
          if (*inner != isAnd) return !isAnd;
        }
        // No term decided the result. An AND without terms is therefore true and an OR without
        // terms false.
        return isAnd;
      }
    }
    return false;
  }

private:
  // Both sides are read before the operator is looked at, so a failing read is reported even where
  // a nil on the other side would have made the comparison false.
  Expected<bool> evaluateComparison(const Predicate& predicate) const {
    Expected<PredicateValue> left = valueOf(predicate.leftExpression());
    if (!left) return unexpected(left.error());
    Expected<PredicateValue> right = valueOf(predicate.rightExpression());
    if (!right) return unexpected(right.error());
    Expected<bool> result = comparePredicateValues(*left, predicate.predicateOperator(), *right);
    // Only errors from the comparison itself get the predicate's text added; errors from reading a
    // side are passed on as they came.
    if (!result) return unexpected(result.error().withContext(fmt::format("predicate \"{}\"", predicate.description())));
    return result;
  }

  Expected<PredicateValue> valueOf(const Expression& expression) const {
    switch (expression.kind()) {
      case Expression::Kind::evaluatedObject:
        if (self_ == nullptr) return unexpected(Error::invalidArgument("SELF of a value object cannot be compared"));
        return PredicateValue(self_);
      case Expression::Kind::keyPath: return keyPathValue(expression);
      case Expression::Kind::constant:
      case Expression::Kind::aggregate:
      case Expression::Kind::variable: {
        // A constant is returned whole, which may itself be a list, as when %@ was given one. The
        // other two kinds go through listOf, whose error is passed on.
        if (expression.kind() == Expression::Kind::constant) return expression.constantValue();
        Expected<PredicateValue::List> values = listOf(expression);
        if (!values) return unexpected(values.error());
        return PredicateValue(std::move(*values));
      }
    }
    return PredicateValue();
  }

public:
  // Reads the first key through firstKey_ and each further key from the object found so far. For
  // "batch.name" firstKey_ yields the batch and the loop reads name from it. It is public because
  // the free function of the same name uses it without evaluating a predicate.
  Expected<PredicateValue> keyPathValue(const Expression& expression) const {
    const std::vector<std::string>& keys = expression.keys();
    Expected<PredicateValue> value = firstKey_(keys.front());
    // A failed first read skips the loop and is returned by the test after it.
    for (std::size_t i = 1; value && i < keys.size(); ++i) {
      // A nil on the way makes the whole path nil, even with @count: the count is then nil and not
      // 0, so comparing it with 0 is false.
      if (value->isNil()) return value;
      ManagedObject* const* object = std::get_if<ManagedObject*>(&value->storage());
      // A to-many relationship in the middle of a path also ends here, since its value is a list.
      if (object == nullptr)
        return unexpected(Error::invalidArgument(fmt::format("\"{}\" in \"{}\" is a {}, not an object", keys[i - 1],
                                                             expression.description(), value->kindName())));
      Expected<PropertyValue> property = (*object)->valueForKey(keys[i]);
      if (!property) return unexpected(property.error());
      value = PredicateValue::fromProperty(*property);
    }
    if (!value || !expression.isCounted()) return value;
    const PredicateValue::List* members = value->list();
    if (members == nullptr)
      return unexpected(Error::invalidArgument(fmt::format("\"{}\": @count of a {}", expression.description(), value->kindName())));
    return PredicateValue(static_cast<std::int64_t>(members->size()));
  }

private:
  FirstKey firstKey_;
  ManagedObject* self_;
};

}  // namespace

Expected<std::partial_ordering> orderPredicateValues(const PredicateValue& left, const PredicateValue& right) {
  // These three tests give nil a place before every other value. comparePredicateValues has
  // already dealt with nil operands, so the order matters to direct callers such as a sort.
  if (left.isNil() && right.isNil()) return std::partial_ordering::equivalent;
  if (left.isNil()) return std::partial_ordering::less;
  if (right.isNil()) return std::partial_ordering::greater;
  if (left.isNumber() && right.isNumber()) {
    std::optional<std::int64_t> a = integerOf(left), b = integerOf(right);
    // Integers are compared as integers because a double cannot hold all of them: 9007199254740993
    // and 9007199254740992 would become the same double. One double operand is enough to compare
    // both as doubles, so 1 equals 1.0 and true equals 1.
    if (a && b) return *a <=> *b;
    return numberOf(left) <=> numberOf(right);
  }
  // Comes after the number case, where differing storage types are allowed. From here on both
  // sides hold the same type, which the std::get below depends on.
  if (left.storage().index() != right.storage().index() || left.isObject() || left.list() != nullptr)
    return unexpected(incomparable(left, right));
  // Strings and URLs compare by bytes, without locale or case folding, so "Z" sorts before "a".
  // The last branch is there because std::visit needs a result for each type the storage can hold.
  return std::visit(
      [&](const auto& a) -> std::partial_ordering {
        using T = std::decay_t<decltype(a)>;
        const T& b = std::get<T>(right.storage());
        if constexpr (std::is_same_v<T, std::string>) return a.compare(b) <=> 0;
        else if constexpr (std::is_same_v<T, Data>)
          return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
        else if constexpr (std::is_same_v<T, Date>) return a.secondsSince1970 <=> b.secondsSince1970;
        else if constexpr (std::is_same_v<T, Uuid>)
          return std::lexicographical_compare_three_way(a.bytes().begin(), a.bytes().end(), b.bytes().begin(), b.bytes().end());
        else if constexpr (std::is_same_v<T, Url>) return a.absoluteString.compare(b.absoluteString) <=> 0;
        else return std::partial_ordering::unordered;
      },
      left.storage());
}

Expected<bool> comparePredicateValues(const PredicateValue& left, PredicateOperator op, const PredicateValue& right) {
  switch (op) {
    case Op::equalTo:
      // Only a nil on the right asks about nil. With a nil on the left alone, both "==" and "!="
      // are false, so "!=" cannot simply be the negation of "==".
      if (right.isNil()) return left.isNil();
      if (left.isNil()) return false;
      return equal(left, right);
    case Op::notEqualTo: {
      if (right.isNil()) return !left.isNil();
      if (left.isNil()) return false;
      Expected<bool> same = equal(left, right);
      if (!same) return same;
      return !*same;
    }
    case Op::lessThan:
    case Op::lessThanOrEqualTo:
    case Op::greaterThan:
    case Op::greaterThanOrEqualTo:
      if (left.isNil() || right.isNil()) return false;
      return ordered(left, op, right);
    case Op::between: {
      const PredicateValue::List* bounds = right.list();
      // The shape of the list is checked before the nil test, so a malformed BETWEEN is an error
      // even when the left side is nil.
      if (bounds == nullptr || bounds->size() != 2) return unexpected(Error::invalidArgument("BETWEEN needs two values"));
      if (left.isNil() || (*bounds)[0].isNil() || (*bounds)[1].isNil()) return false;
      Expected<bool> above = ordered(left, Op::greaterThanOrEqualTo, (*bounds)[0]);
      // Both bounds are inclusive and the upper one is read only if the lower holds. 5 BETWEEN {5,
      // 9} is true; with {9, 5} nothing matches, since no value is at least 9 and at most 5.
      if (!above || !*above) return above;
      return ordered(left, Op::lessThanOrEqualTo, (*bounds)[1]);
    }
    case Op::in: {
      if (right.list() == nullptr) return unexpected(Error::invalidArgument("IN needs a list"));
      if (left.isNil()) return false;
      return anyEqual(*right.list(), left);
    }
    case Op::contains: {
      if (left.list() == nullptr) return unexpected(Error::invalidArgument("CONTAINS needs a to-many relationship"));
      if (right.isNil()) return false;
      // The mirror image of IN: the list is on the left and the wanted object on the right.
      return anyEqual(*left.list(), right);
    }
  }
  return false;
}

namespace {

// The function captures the object by reference, so the evaluator is meant for immediate use while
// the object lives.
Evaluator evaluatorOn(ManagedObject& object) {
  return Evaluator(
      [&object](std::string_view key) -> Expected<PredicateValue> {
        Expected<PropertyValue> property = object.valueForKey(key);
        if (!property) return unexpected(property.error());
        return PredicateValue::fromProperty(*property);
      },
      &object);
}

}  // namespace

// Skips the validation but not the depth check, which protects the recursion and costs next to
// nothing. Suits running one validated predicate over many objects.
Expected<bool> evaluateValidatedPredicate(const Predicate& predicate, ManagedObject& object) {
  if (Expected<void> bounded = predicate.checkNestingDepth(); !bounded) return unexpected(bounded.error());
  return evaluatorOn(object).evaluate(predicate);
}

Expected<PredicateValue> keyPathValue(const Expression& keyPath, ManagedObject& object) {
  return evaluatorOn(object).keyPathValue(keyPath);
}

Expected<bool> evaluatePredicate(const Predicate& predicate, ManagedObject& object) {
  if (Expected<void> valid = validatePredicate(predicate, object.entity(), false); !valid) return unexpected(valid.error());
  return evaluateValidatedPredicate(predicate, object);
}

Expected<bool> evaluatePredicate(const Predicate& predicate, const KeyValueCoding& object) {
  if (Expected<void> bounded = predicate.checkNestingDepth(); !bounded) return unexpected(bounded.error());
  // There is no entity to validate against, so unknown keys and mismatched kinds show up only when
  // the walk reaches them. The null makes SELF an error.
  Evaluator evaluator([&](std::string_view key) { return object.valueForKey(key); }, nullptr);
  return evaluator.evaluate(predicate);
}

}  // namespace tessivane
