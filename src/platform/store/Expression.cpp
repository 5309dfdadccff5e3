// Expression - one side of a comparison in a predicate.
#include "platform/store/Expression.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "platform/store/Predicate.h"

namespace tessivane {

// Builds the operand kinds of a predicate comparison and renders them as text. The factories start
// from a default expression, which is a constant of depth 0, and set only the fields their kind
// uses. keys_ is shared: it holds the components of a key path, or the single name of a variable.
Expression Expression::constant(PredicateValue value) {
  Expression expression;
  expression.constant_ = std::move(value);
  return expression;
}

Expression Expression::evaluatedObject() {
  Expression expression;
  expression.kind_ = Kind::evaluatedObject;
  return expression;
}

Expression Expression::keyPath(std::vector<std::string> keys, bool counted) {
  Expression expression;
  expression.kind_ = Kind::keyPath;
  expression.keys_ = std::move(keys);
  expression.counted_ = counted;
  return expression;
}

Expression Expression::forKeyPath(std::string_view dotted) {
  std::vector<std::string> keys;
  std::size_t start = 0;
  // Splits at each dot and keeps empty components, so the list has at least one key even for empty
  // text. "tags.@count" gives "tags" from 0 to 4, then "@count" from 5 to the end.
  for (;;) {
    std::size_t dot = dotted.find('.', start);
    keys.emplace_back(dotted.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // A lone "@count" stays an ordinary key, because a count needs a path in front of it.
  bool counted = keys.size() > 1 && keys.back() == "@count";
  if (counted) keys.pop_back();
  return keyPath(std::move(keys), counted);
}

Expression Expression::variable(std::string name) {
  Expression expression;
  expression.kind_ = Kind::variable;
  expression.keys_.push_back(std::move(name));
  return expression;
}

Expression Expression::aggregate(std::vector<Expression> elements) {
  Expression expression;
  expression.kind_ = Kind::aggregate;
  // Must run before the elements are moved away. An empty list has depth 1, and {1, {2}} has depth
  // 2: the inner list is 1, plus one for the outer.
  for (const Expression& element : elements) expression.depth_ = std::max(expression.depth_, element.depth_);
  ++expression.depth_;
  expression.elements_ = std::move(elements);
  return expression;
}

std::string Expression::description() const {
  switch (kind_) {
    // Shows only the kind of a constant, so its value does not appear in the text.
    case Kind::constant: return fmt::format("<{}>", constant_.kindName());
    case Kind::evaluatedObject: return "SELF";
    case Kind::keyPath: return fmt::format("{}{}", fmt::join(keys_, "."), counted_ ? ".@count" : "");
    case Kind::variable: return "$" + keys_.front();
    case Kind::aggregate: {
      // Bounds the recursion below: a list nested too deeply is summarised instead of being
      // walked.
      if (depth_ > Predicate::maxNestingDepth) return fmt::format("{{a list nested {} levels deep}}", depth_);
      std::vector<std::string> parts;
      for (const Expression& element : elements_) parts.push_back(element.description());
      return fmt::format("{{{}}}", fmt::join(parts, ", "));
    }
  }
  return {};
}

}  // namespace tessivane
