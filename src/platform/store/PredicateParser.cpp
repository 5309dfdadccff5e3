// PredicateParser - builds a Predicate from a format string and its arguments.
#include "platform/store/PredicateParser.h"

#include <fmt/format.h>

#include <cctype>
#include <charconv>

namespace tessivane {
namespace {

// Turns predicate text into a tree by recursive descent: OR calls AND, AND calls NOT, NOT calls
// the primary, and a primary is a parenthesised predicate, a constant predicate or a comparison of
// two expressions. The methods share one position in the text, which moves forward as symbols and
// words are accepted, and one index into the arguments, which placeholders use up from left to
// right. A nesting counter limits the recursion while parsing, and the depth of each joined,
// negated or compared result is checked as well. The first error ends the parse, with the position
// left where the message should point.
bool isWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// The cast matters here as in isWordStart: the character functions are undefined for negative
// values, which bytes above 127 can be when char is signed.
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // Also keeps the index into b within bounds in the loop.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Keeps a bare keyword from being read as a key. Keys after a dot and keys given through %K are
// not tested, so a property named like a keyword can still be reached that way.
bool isReserved(std::string_view word) {
  for (std::string_view keyword : {"AND", "OR", "NOT", "IN", "BETWEEN", "CONTAINS", "SELF", "NIL", "NULL", "TRUE",
                                   "FALSE", "YES", "NO", "TRUEPREDICATE", "FALSEPREDICATE"})
    if (equalsIgnoringCase(word, keyword)) return true;
  return false;
}

}  // namespace

Expected<Predicate> Predicate::withFormat(std::string_view format, std::vector<PredicateValue> arguments) {
  // The parser lives only for this call, so it can work on the caller's text directly.
  return PredicateParser(format, std::move(arguments)).parse();
}

Error PredicateParser::failure(std::string_view expected) const {
  // A format from outside may be of any length: the message quotes its beginning only.
  constexpr std::size_t quotedLength = 100;
  std::string_view quoted = format_.substr(0, quotedLength);
  // position_ may equal the length, which gives an empty rest and the "end of text" wording, but
  // must not exceed it, or substr throws.
  std::string_view rest = format_.substr(position_, 20);
  return Error::malformedInput(fmt::format("predicate \"{}{}\": {} at offset {}{}", quoted,
                                           format_.size() > quotedLength ? "..." : "", expected, position_,
                                           rest.empty() ? " (end of text)" : fmt::format(" (\"{}\")", rest)));
}

// Counts open parentheses, braces and NOTs before the parser recurses into them, so overlong
// nesting is stopped on the way down. Tree depth alone would not do: parentheses add no node, so
// "((a == 1))" is no deeper than "a == 1".
Expected<void> PredicateParser::enterLevel(std::size_t at) {
  if (nesting_ == Predicate::maxNestingDepth) {
    // Moves back to the symbol that opened the level, so the message points at it and not at what
    // follows.
    position_ = at;
    return unexpected(failure(fmt::format("nested deeper than {} levels", Predicate::maxNestingDepth)));
  }
  // Callers undo this with leaveLevel() only on success; after an error the parse is over and the
  // count no longer matters.
  ++nesting_;
  return {};
}

// Needed besides enterLevel because one pair of parentheses can add two levels to the tree. In "a
// == 1 OR b == 1 AND (...)" each step inward adds an OR and an AND, so 130 such steps pass the
// counter but make a tree more than 260 deep.
Expected<Predicate> PredicateParser::withinDepth(Predicate predicate) const {
  if (predicate.depth() > Predicate::maxNestingDepth)
    return unexpected(failure(fmt::format("nested deeper than {} levels", Predicate::maxNestingDepth)));
  return predicate;
}

void PredicateParser::skipSpace() {
  while (position_ < format_.size() && std::isspace(static_cast<unsigned char>(format_[position_]))) ++position_;
}

bool PredicateParser::atEnd() {
  skipSpace();
  return position_ == format_.size();
}

// Matches the characters alone, with no regard to what follows them, so it suits symbols only.
// Words go through acceptKeyword, which compares the whole word and does not take the start of
// "ORDER" for OR.
bool PredicateParser::accept(std::string_view symbol) {
  skipSpace();
  if (format_.substr(position_, symbol.size()) != symbol) return false;
  position_ += symbol.size();
  return true;
}

// Leaves position_ at the first character after any space, even when no word is there. takeWord
// and acceptKeyword count on this when they add the word's length.
std::string PredicateParser::peekWord() {
  skipSpace();
  std::size_t end = position_;
  if (end < format_.size() && isWordStart(format_[end]))
    while (end < format_.size() && isWordChar(format_[end])) ++end;
  return std::string(format_.substr(position_, end - position_));
}

std::string PredicateParser::takeWord() {
  std::string word = peekWord();
  position_ += word.size();
  return word;
}

bool PredicateParser::acceptKeyword(std::string_view keyword) {
  std::string word = peekWord();
  if (!equalsIgnoringCase(word, keyword)) return false;
  position_ += word.size();
  return true;
}

Expected<Predicate> PredicateParser::parse() {
  Expected<Predicate> predicate = parseOr();
  if (!predicate) return predicate;
  // The grammar stops where it can go no further, so leftovers must be refused here: in "a == 1 b"
  // the comparison ends before b.
  if (!atEnd()) return unexpected(failure("unexpected text"));
  // Too few arguments are caught at the placeholder by nextArgument; this catches the ones left
  // over.
  if (nextArgument_ != arguments_.size())
    return unexpected(Error::invalidArgument(fmt::format("predicate \"{}\": {} arguments given, {} used", format_,
                                                         arguments_.size(), nextArgument_)));
  return predicate;
}

// Binds loosest: "a == 1 OR b == 2 AND c == 3" becomes an OR of the first comparison and an AND of
// the other two. A chain of ORs gives one node with many terms, so long chains do not add depth.
Expected<Predicate> PredicateParser::parseOr() {
  std::vector<Predicate> terms;
  do {
    Expected<Predicate> term = parseAnd();
    if (!term) return term;
    terms.push_back(std::move(*term));
  } while (acceptKeyword("OR") || accept("||"));
  // A single term is returned bare; wrapping it would add a level of depth at each rule it passes
  // through.
  return terms.size() == 1 ? terms.front() : withinDepth(Predicate::orPredicate(std::move(terms)));
}

Expected<Predicate> PredicateParser::parseAnd() {
  std::vector<Predicate> terms;
  do {
    Expected<Predicate> term = parseNot();
    if (!term) return term;
    terms.push_back(std::move(*term));
  } while (acceptKeyword("AND") || accept("&&"));
  return terms.size() == 1 ? terms.front() : withinDepth(Predicate::andPredicate(std::move(terms)));
}

// Binds tighter than AND: "NOT a == 1 AND b == 2" negates the first comparison only.
Expected<Predicate> PredicateParser::parseNot() {
  skipSpace();
  std::size_t start = position_;
  // A "!" followed by "=" is the start of an operator and no negation.
  bool bang = format_.substr(position_, 1) == "!" && format_.substr(position_, 2) != "!=";
  if (bang) ++position_;
  if (bang || acceptKeyword("NOT")) {
    if (Expected<void> entered = enterLevel(start); !entered) return unexpected(entered.error());
    // Calls itself so that repeated negations such as "!!" or "NOT NOT" work, each one counting as
    // a level.
    Expected<Predicate> negated = parseNot();
    if (!negated) return negated;
    leaveLevel();
    return withinDepth(Predicate::notPredicate(std::move(*negated)));
  }
  return parsePrimary();
}

// Parentheses always group predicates: lists of values use braces.
Expected<Predicate> PredicateParser::parsePrimary() {
  skipSpace();
  std::size_t start = position_;
  if (accept("(")) {
    if (Expected<void> entered = enterLevel(start); !entered) return unexpected(entered.error());
    // Starts again at the loosest rule, so parentheses may hold any predicate. They cannot hold a
    // single value: "(a) == 1" fails inside them for want of an operator.
    Expected<Predicate> inner = parseOr();
    if (!inner) return inner;
    if (!accept(")")) return unexpected(failure("expected \")\""));
    leaveLevel();
    return inner;
  }
  if (acceptKeyword("TRUEPREDICATE")) return Predicate::truePredicate();
  if (acceptKeyword("FALSEPREDICATE")) return Predicate::falsePredicate();
  return parseComparison();
}

std::optional<PredicateOperator> PredicateParser::parseOperator() {
  // Tried in order, so each symbol must stand before any shorter one it begins with. If "<" came
  // before "<=", "a <= 3" would match "<" and leave "= 3", which is no expression.
  static constexpr std::pair<std::string_view, PredicateOperator> symbols[] = {
      {"==", PredicateOperator::equalTo},   {"!=", PredicateOperator::notEqualTo},
      {"<>", PredicateOperator::notEqualTo}, {"<=", PredicateOperator::lessThanOrEqualTo},
      {"=<", PredicateOperator::lessThanOrEqualTo}, {">=", PredicateOperator::greaterThanOrEqualTo},
      {"=>", PredicateOperator::greaterThanOrEqualTo}, {"=", PredicateOperator::equalTo},
      {"<", PredicateOperator::lessThan},    {">", PredicateOperator::greaterThan}};
  for (const auto& [symbol, op] : symbols)
    if (accept(symbol)) return op;
  if (acceptKeyword("BETWEEN")) return PredicateOperator::between;
  if (acceptKeyword("IN")) return PredicateOperator::in;
  if (acceptKeyword("CONTAINS")) return PredicateOperator::contains;
  return std::nullopt;
}

// Does not check that the right side suits the operator: "a IN 3" parses, and evaluation reports
// that IN needs a list. A lone key such as "flag" is refused, since an operator is required.
Expected<Predicate> PredicateParser::parseComparison() {
  Expected<Expression> left = parseExpression();
  if (!left) return unexpected(left.error());
  std::optional<PredicateOperator> op = parseOperator();
  if (!op) return unexpected(failure("expected a comparison operator"));
  Expected<Expression> right = parseExpression();
  if (!right) return unexpected(right.error());
  return withinDepth(Predicate::comparison(std::move(*left), *op, std::move(*right)));
}

Expected<PredicateValue> PredicateParser::nextArgument() {
  if (nextArgument_ == arguments_.size()) return unexpected(failure("more placeholders than arguments"));
  // Advances the index, so the order of %@ and %K in the text decides which argument each one
  // gets.
  return arguments_[nextArgument_++];
}

Expected<Expression> PredicateParser::parseExpression() {
  // Also skips spaces, so the character read next exists and is the first one of the expression.
  if (atEnd()) return unexpected(failure("expected an expression"));
  char c = format_[position_];
  if (accept("%@")) {
    Expected<PredicateValue> argument = nextArgument();
    if (!argument) return unexpected(argument.error());
    return Expression::constant(std::move(*argument));
  }
  if (accept("%K")) {
    std::size_t at = position_;
    Expected<PredicateValue> argument = nextArgument();
    if (!argument) return unexpected(argument.error());
    const std::string* key = std::get_if<std::string>(&argument->storage());
    if (key == nullptr) {
      position_ = at;
      return unexpected(failure(fmt::format("%K needs a string argument, not a {}", argument->kindName())));
    }
    // A separate parser reads the argument as a key path and nothing else, so its text cannot
    // bring in operators, literals or further placeholders. "batch.name" is accepted, "a == 1" is
    // refused.
    return PredicateParser(*key, {}).parseKeyPath(std::string());
  }
  if (c == '$') {
    ++position_;
    std::string name = takeWord();
    if (name.empty()) return unexpected(failure("expected a variable name after $"));
    return Expression::variable(std::move(name));
  }
  if (c == '{') return parseAggregate();
  if (c == '"' || c == '\'') return parseString();
  if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') return parseNumber();
  std::string word = peekWord();
  if (word.empty()) return unexpected(failure("expected an expression"));
  // The keywords that are values are accepted before the isReserved test, which then rejects the
  // remaining ones, such as AND or IN, where a key is expected.
  if (acceptKeyword("nil") || acceptKeyword("NULL")) return Expression::constant(PredicateValue());
  if (acceptKeyword("TRUE") || acceptKeyword("YES")) return Expression::constant(true);
  if (acceptKeyword("FALSE") || acceptKeyword("NO")) return Expression::constant(false);
  if (acceptKeyword("SELF")) return Expression::evaluatedObject();
  if (isReserved(word)) return unexpected(failure(fmt::format("expected an expression, not the keyword {}", word)));
  return parseKeyPath(takeWord());
}

// A key path: key ('.' key)* with an optional final ".@count". With an empty first key the whole
// text is the path (the argument of %K).
Expected<Expression> PredicateParser::parseKeyPath(std::string first) {
  std::vector<std::string> keys;
  bool standalone = first.empty();
  if (standalone) {
    first = takeWord();
    if (first.empty()) return unexpected(failure("expected a key"));
  }
  keys.push_back(std::move(first));
  bool counted = false;
  // Looks at the character directly, without skipping spaces, so the dot must follow the key at
  // once.
  while (position_ < format_.size() && format_[position_] == '.') {
    ++position_;
    if (format_.substr(position_, 6) == "@count") {
      position_ += 6;
      counted = true;
      // Nothing may follow @count in the path. Leaving the loop makes a further ".name" leftover
      // text, which the callers' checks refuse.
      break;
    }
    std::string key = takeWord();
    if (key.empty()) return unexpected(failure("expected a key after \".\""));
    keys.push_back(std::move(key));
  }
  if (standalone && position_ != format_.size()) return unexpected(failure("not a key path"));
  return Expression::keyPath(std::move(keys), counted);
}

Expected<Expression> PredicateParser::parseAggregate() {
  if (Expected<void> entered = enterLevel(position_); !entered) return unexpected(entered.error());
  accept("{");
  std::vector<Expression> elements;
  // An empty list "{}" is allowed. After a comma an element must follow, so "{1,}" fails in
  // parseExpression.
  if (!accept("}")) {
    do {
      Expected<Expression> element = parseExpression();
      if (!element) return element;
      elements.push_back(std::move(*element));
    } while (accept(","));
    if (!accept("}")) return unexpected(failure("expected \"}\""));
  }
  leaveLevel();
  return Expression::aggregate(std::move(elements));
}

Expected<Expression> PredicateParser::parseString() {
  char quote = format_[position_++];
  std::string text;
  while (position_ < format_.size() && format_[position_] != quote) {
    // A backslash makes the next character literal, whatever it is: 'it\'s' gives it's, and \n
    // gives the letter n. The bounds test leaves a backslash at the very end to be taken as text,
    // after which the string counts as unterminated.
    if (format_[position_] == '\\' && position_ + 1 < format_.size()) ++position_;
    text += format_[position_++];
  }
  if (position_ == format_.size()) return unexpected(failure("unterminated string"));
  ++position_;
  return Expression::constant(std::move(text));
}

// First finds how far the number reaches, then converts exactly that stretch. position_ moves only
// on success, so an error points at the start of the number.
Expected<Expression> PredicateParser::parseNumber() {
  std::size_t end = position_;
  if (format_[end] == '-' || format_[end] == '+') ++end;
  bool isDouble = false;
  // A sign inside the number belongs to it only right after e or E: "2.5e-3" is taken whole, while
  // "3-2" stops after 3. The scan is looser than the conversion, so "1.2.3" gets through here.
  while (end < format_.size() && (std::isdigit(static_cast<unsigned char>(format_[end])) || format_[end] == '.' ||
                                  format_[end] == 'e' || format_[end] == 'E' ||
                                  ((format_[end] == '-' || format_[end] == '+') && (format_[end - 1] == 'e' || format_[end - 1] == 'E')))) {
    isDouble = isDouble || !std::isdigit(static_cast<unsigned char>(format_[end]));
    ++end;
  }
  std::string_view text = format_.substr(position_, end - position_);
  // std::from_chars accepts a leading minus but no plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (isDouble) {
    double value = 0;
    auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The conversion must use up all the text: for "1.2.3" it stops after "1.2", so the number is
    // malformed. A value out of range is refused as well.
    if (error != std::errc() || last != text.data() + text.size()) return unexpected(failure("malformed number"));
    position_ = end;
    return Expression::constant(value);
  }
  std::int64_t value = 0;
  auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // An integer beyond 64 bits, such as 9223372036854775808, is an error here and does not turn
  // into a rounded double.
  if (error != std::errc() || last != text.data() + text.size()) return unexpected(failure("malformed number"));
  position_ = end;
  return Expression::constant(value);
}

}  // namespace tessivane
