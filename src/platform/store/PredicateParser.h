// PredicateParser - builds a Predicate from a format string and its arguments (see Predicate::withFormat).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/Predicate.h"

namespace tessivane {

class PredicateParser {
public:
  PredicateParser(std::string_view format, std::vector<PredicateValue> arguments)
      : format_(format), arguments_(std::move(arguments)) {}

  // The whole format as one predicate; every argument must be used.
  [[nodiscard]] Expected<Predicate> parse();

private:
  [[nodiscard]] Expected<Predicate> parseOr();
  [[nodiscard]] Expected<Predicate> parseAnd();
  [[nodiscard]] Expected<Predicate> parseNot();
  [[nodiscard]] Expected<Predicate> parsePrimary();
  [[nodiscard]] Expected<Predicate> parseComparison();
  [[nodiscard]] Expected<Expression> parseExpression();
  [[nodiscard]] Expected<Expression> parseAggregate();
  [[nodiscard]] Expected<Expression> parseKeyPath(std::string first);
  [[nodiscard]] Expected<Expression> parseNumber();
  [[nodiscard]] Expected<Expression> parseString();
  [[nodiscard]] Expected<PredicateValue> nextArgument();
  std::optional<PredicateOperator> parseOperator();

  void skipSpace();
  bool atEnd();
  // Consumes symbol when the text continues with it.
  bool accept(std::string_view symbol);
  // Consumes the keyword (case-insensitive, a whole word) when it comes next.
  bool acceptKeyword(std::string_view keyword);
  std::string peekWord();
  std::string takeWord();
  Error failure(std::string_view expected) const;
  // Opens one level of nesting ("(", NOT, "{") that begins at offset at; an error there beyond
  // Predicate::maxNestingDepth, before the parser recurses further.
  [[nodiscard]] Expected<void> enterLevel(std::size_t at);
  void leaveLevel() { --nesting_; }
  // The predicate, or an error at the current offset when its tree is nested too deeply.
  [[nodiscard]] Expected<Predicate> withinDepth(Predicate predicate) const;

  std::string_view format_;
  std::vector<PredicateValue> arguments_;
  std::size_t position_ = 0;
  std::size_t nextArgument_ = 0;
  std::size_t nesting_ = 0;
};

}  // namespace tessivane
