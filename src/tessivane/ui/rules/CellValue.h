// CellValue - the value a table cell holds, typed for the code that reads tables as data (the text
// form of a table, its filter): nothing, a number, text, attributed text (kept as its plain text) or
// a value of another kind (a date, an image), which such readers leave out.
#pragma once

#include <string>
#include <utility>

namespace tessivane {

struct CellValue {
  enum class Kind { nil, number, text, attributedText, other };

  Kind kind = Kind::nil;
  double number = 0.0;
  std::string text{};  // UTF-8; of attributed text its plain text

  static CellValue nil() { return {}; }
  static CellValue ofNumber(double value) { return {Kind::number, value, {}}; }
  static CellValue ofText(std::string value) { return {Kind::text, 0.0, std::move(value)}; }
  static CellValue ofAttributedText(std::string plainText) { return {Kind::attributedText, 0.0, std::move(plainText)}; }
  static CellValue ofOtherKind() { return {Kind::other, 0.0, {}}; }

  bool isNil() const { return kind == Kind::nil; }
  // Text or attributed text.
  bool isText() const { return kind == Kind::text || kind == Kind::attributedText; }

  friend bool operator==(const CellValue&, const CellValue&) = default;
};

}  // namespace tessivane
