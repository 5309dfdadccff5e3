// Predicate - a typed condition on stored objects or value objects.
#include "platform/store/Predicate.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/Fatal.h"

namespace tessivane {

// Builds immutable predicate trees out of shared nodes and derives new trees from them. Every
// factory ends in one helper that fills a fresh node and works out its depth from children that
// already know theirs, so reading a depth later needs no walk. A tree of any depth can be built
// here; the limit is applied by the recursive operations, substitution and description, which look
// at the stored depth before they descend. Substitution never edits a node but builds new ones, so
// predicates that share the old tree keep their meaning.
struct Predicate::Node {
  Kind kind = Kind::truePredicate;
  PredicateOperator op = PredicateOperator::equalTo;
  Expression left;
  Expression right;
  std::vector<Predicate> subpredicates;
  std::size_t depth = 1;
};

namespace {

// The loop reads the children's depths, so it has to run before the vector is moved into the node.
// A leaf, or an AND or OR without subpredicates, stays at depth 1; children of depths 1 and 3 give
// 4.
std::shared_ptr<Predicate::Node> node(Predicate::Kind kind, std::vector<Predicate> subpredicates = {}) {
  auto made = std::make_shared<Predicate::Node>();
  made->kind = kind;
  for (const Predicate& subpredicate : subpredicates) made->depth = std::max(made->depth, subpredicate.depth() + 1);
  made->subpredicates = std::move(subpredicates);
  return made;
}

// Recurses into lists, so a variable inside braces is replaced too; expressions of other kinds
// come back as they are. There is no depth check here: withSubstitutionVariables makes it
// beforehand, and it covers lists because comparison() counts their nesting.
Expected<Expression> substituted(const Expression& expression, const Predicate::Variables& variables) {
  if (expression.kind() == Expression::Kind::variable) {
    auto found = variables.find(expression.variableName());
    if (found == variables.end())
      return unexpected(Error::invalidArgument(fmt::format("no value for the variable ${}", expression.variableName())));
    return Expression::constant(found->second);
  }
  if (expression.kind() != Expression::Kind::aggregate) return expression;
  std::vector<Expression> elements;
  for (const Expression& element : expression.elements()) {
    Expected<Expression> replaced = substituted(element, variables);
    // The first variable without a value ends the substitution, so a half-replaced list is never
    // returned.
    if (!replaced) return replaced;
    elements.push_back(std::move(*replaced));
  }
  return Expression::aggregate(std::move(elements));
}

}  // namespace

std::string_view predicateOperatorName(PredicateOperator op) {
  switch (op) {
    case PredicateOperator::equalTo: return "==";
    case PredicateOperator::notEqualTo: return "!=";
    case PredicateOperator::lessThan: return "<";
    case PredicateOperator::lessThanOrEqualTo: return "<=";
    case PredicateOperator::greaterThan: return ">";
    case PredicateOperator::greaterThanOrEqualTo: return ">=";
    case PredicateOperator::between: return "BETWEEN";
    case PredicateOperator::in: return "IN";
    case PredicateOperator::contains: return "CONTAINS";
  }
  return "?";
}

Predicate Predicate::truePredicate() { return Predicate(node(Kind::truePredicate)); }
Predicate Predicate::falsePredicate() { return Predicate(node(Kind::falsePredicate)); }

Predicate Predicate::comparison(Expression left, PredicateOperator op, Expression right) {
  std::shared_ptr<Node> made = node(Kind::comparison);
  made->op = op;
  // Overrides the 1 set by node(), and must be read before left and right are moved from below.
  // Counting the expressions puts deeply nested lists under the same limit as nested predicates.
  made->depth = 1 + std::max(left.depth(), right.depth());
  made->left = std::move(left);
  made->right = std::move(right);
  return Predicate(std::move(made));
}

Predicate Predicate::keyPath(std::string_view path, PredicateOperator op, PredicateValue value) {
  return comparison(Expression::forKeyPath(path), op, Expression::constant(std::move(value)));
}

Predicate Predicate::andPredicate(std::vector<Predicate> subpredicates) {
  return Predicate(node(Kind::andPredicate, std::move(subpredicates)));
}

Predicate Predicate::orPredicate(std::vector<Predicate> subpredicates) {
  return Predicate(node(Kind::orPredicate, std::move(subpredicates)));
}

Predicate Predicate::notPredicate(Predicate subpredicate) {
  // A NOT node gets exactly one child here, which is why description() and the evaluator may take
  // front() without a test.
  return Predicate(node(Kind::notPredicate, {std::move(subpredicate)}));
}

Predicate::Kind Predicate::kind() const { return node_->kind; }

PredicateOperator Predicate::predicateOperator() const { return node_->op; }
const Expression& Predicate::leftExpression() const { return node_->left; }
const Expression& Predicate::rightExpression() const { return node_->right; }
const std::vector<Predicate>& Predicate::subpredicates() const { return node_->subpredicates; }

std::size_t Predicate::depth() const { return node_->depth; }

Expected<void> Predicate::checkNestingDepth() const {
  if (node_->depth <= maxNestingDepth) return {};
  return unexpected(Error::limitExceeded(
      fmt::format("a predicate nested {} levels deep is refused (at most {})", node_->depth, maxNestingDepth)));
}

Expected<Predicate> Predicate::withSubstitutionVariables(const Variables& variables) const {
  // Runs again at each level of the recursion, but costs only a comparison of a stored number.
  if (Expected<void> bounded = checkNestingDepth(); !bounded) return unexpected(bounded.error());
  switch (node_->kind) {
    case Kind::truePredicate:
    case Kind::falsePredicate: return *this;
    case Kind::comparison: {
      Expected<Expression> left = substituted(node_->left, variables);
      if (!left) return unexpected(left.error());
      Expected<Expression> right = substituted(node_->right, variables);
      if (!right) return unexpected(right.error());
      // Going through comparison() computes the depth afresh from the replaced expressions.
      return comparison(std::move(*left), node_->op, std::move(*right));
    }
    case Kind::andPredicate:
    case Kind::orPredicate:
    case Kind::notPredicate: {
      std::vector<Predicate> subpredicates;
      for (const Predicate& subpredicate : node_->subpredicates) {
        Expected<Predicate> replaced = subpredicate.withSubstitutionVariables(variables);
        if (!replaced) return replaced;
        subpredicates.push_back(std::move(*replaced));
      }
      // Kind and order of the subpredicates are kept; order matters because evaluation stops at
      // the first deciding one.
      return Predicate(node(node_->kind, std::move(subpredicates)));
    }
  }
  fatalError("unknown predicate kind");
}

std::string Predicate::description() const {
  // Has to come before the recursion below. It returns text instead of an error, so messages that
  // quote a predicate can call it on any tree.
  if (node_->depth > maxNestingDepth) return fmt::format("<a predicate nested {} levels deep>", node_->depth);
  switch (node_->kind) {
    case Kind::truePredicate: return "TRUEPREDICATE";
    case Kind::falsePredicate: return "FALSEPREDICATE";
    case Kind::comparison:
      return fmt::format("{} {} {}", node_->left.description(), predicateOperatorName(node_->op), node_->right.description());
    case Kind::notPredicate: return fmt::format("NOT ({})", node_->subpredicates.front().description());
    case Kind::andPredicate:
    case Kind::orPredicate: {
      std::string text;
      for (const Predicate& subpredicate : node_->subpredicates) {
        // Each term adds at least its parentheses, so text is empty only before the first one. Two
        // terms a and b give "(a) AND (b)"; no terms give an empty string.
        if (!text.empty()) text += node_->kind == Kind::andPredicate ? " AND " : " OR ";
        text += fmt::format("({})", subpredicate.description());
      }
      return text;
    }
  }
  return {};
}

}  // namespace tessivane
