// Predicate - a typed condition on stored objects or value objects: comparisons of expressions joined
// by AND, OR and NOT. Immutable; copies share the tree.
//
// One predicate runs two ways with the same answers: as SQL with bound parameters (PredicateSql) and
// in memory (PredicateEvaluation). Nil semantics, the same both ways:
//   - "key == nil" matches only nil, and "key != nil" everything else;
//   - any other comparison whose value is nil is false: "flag == FALSE" does not match a nil flag,
//     "count != 3" does not match a nil count, "x BETWEEN {a, b}" never matches a nil x;
//   - NOT, AND and OR combine the two-valued results: NOT (flag == TRUE) matches a nil flag.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/Expression.h"

namespace tessivane {

enum class PredicateOperator {
  equalTo,
  notEqualTo,
  lessThan,
  lessThanOrEqualTo,
  greaterThan,
  greaterThanOrEqualTo,
  between,   // right side: two values
  in,        // right side: a list
  contains,  // left side: a to-many relationship; right side: an object
};

std::string_view predicateOperatorName(PredicateOperator op);

class Predicate {
public:
  enum class Kind { truePredicate, falsePredicate, comparison, andPredicate, orPredicate, notPredicate };
  using Variables = std::map<std::string, PredicateValue, std::less<>>;

  // The deepest nesting accepted: the format parser refuses more (naming the offset), and every
  // walk over a predicate (validation, evaluation, SQL, substitution) refuses a deeper tree built
  // in code, so none of them can exhaust the stack.
  static constexpr std::size_t maxNestingDepth = 256;

  static Predicate truePredicate();
  static Predicate falsePredicate();
  static Predicate comparison(Expression left, PredicateOperator op, Expression right);
  // The common case: the key path (dotted, e.g. "batch.name") compared with a value.
  static Predicate keyPath(std::string_view path, PredicateOperator op, PredicateValue value);
  static Predicate andPredicate(std::vector<Predicate> subpredicates);
  static Predicate orPredicate(std::vector<Predicate> subpredicates);
  static Predicate notPredicate(Predicate subpredicate);

  // Parses a format string such as "batch == %@ AND startX2 BETWEEN {%@, %@}". %@ takes the next
  // argument as a value, %K the next argument (a string) as a key path; $name is a substitution
  // variable. Keywords (AND OR NOT IN BETWEEN CONTAINS SELF nil NULL TRUE FALSE YES NO
  // TRUEPREDICATE FALSEPREDICATE) are case-insensitive. Errors name the format and the position.
  [[nodiscard]] static Expected<Predicate> withFormat(std::string_view format, std::vector<PredicateValue> arguments = {});

  // The predicate with every $variable replaced by its value; a variable without a value is an error.
  [[nodiscard]] Expected<Predicate> withSubstitutionVariables(const Variables& variables) const;

  Kind kind() const;
  // Comparison only.
  PredicateOperator predicateOperator() const;
  const Expression& leftExpression() const;
  const Expression& rightExpression() const;
  // AND, OR (any number) and NOT (one).
  const std::vector<Predicate>& subpredicates() const;

  // The levels of the tree: a comparison is one level plus the nesting of its lists; each AND, OR
  // and NOT adds one.
  std::size_t depth() const;
  // An error when the tree is deeper than maxNestingDepth.
  [[nodiscard]] Expected<void> checkNestingDepth() const;

  // The predicate as text; a tree deeper than maxNestingDepth is summarised by its depth.
  std::string description() const;

  struct Node;

private:
  explicit Predicate(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

}  // namespace tessivane
