// Expression - one side of a comparison in a predicate: a constant, the evaluated object (SELF), a key
// path (optionally ending in @count), a substitution variable, or an aggregate {a, b, ...}.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/store/PredicateValue.h"

namespace tessivane {

class Expression {
public:
  enum class Kind { constant, evaluatedObject, keyPath, variable, aggregate };

  static Expression constant(PredicateValue value);
  static Expression evaluatedObject();
  // keys: the components of the path, e.g. {"batch", "name"}; counted: the path ends in "@count".
  static Expression keyPath(std::vector<std::string> keys, bool counted = false);
  // A dotted key path such as "batch.name" or "tags.@count".
  static Expression forKeyPath(std::string_view dotted);
  static Expression variable(std::string name);
  static Expression aggregate(std::vector<Expression> elements);

  Kind kind() const { return kind_; }
  const PredicateValue& constantValue() const { return constant_; }
  const std::vector<std::string>& keys() const { return keys_; }
  bool isCounted() const { return counted_; }
  const std::string& variableName() const { return keys_.front(); }
  const std::vector<Expression>& elements() const { return elements_; }
  // 0 for a single value or key path; one more than its deepest element for an aggregate.
  std::size_t depth() const { return depth_; }

  // The expression as a format string would write it ("batch.name", "tags.@count", "SELF").
  std::string description() const;

private:
  Kind kind_ = Kind::constant;
  PredicateValue constant_;
  std::vector<std::string> keys_;
  bool counted_ = false;
  std::vector<Expression> elements_;
  std::size_t depth_ = 0;
};

}  // namespace tessivane
