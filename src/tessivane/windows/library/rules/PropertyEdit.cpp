/*
 * Turns text typed for a property into either a value to store or a refusal message, depending on
 * the attribute's type.
 */
#include "tessivane/windows/library/rules/PropertyEdit.h"

#include <charconv>
#include <cmath>

#include "foundations/PropertyDescriptor.h"

namespace tessivane {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

PropertyEdit PropertyEdit::ofText(std::string_view text, AttributeType type) {
  // Text attributes keep their blanks; only numbers are trimmed.
  if (!isNumberAttribute(type)) return PropertyEdit{.value = Value(std::string(text)), .refusal = {}};
  const std::string_view number = trimmed(text);
  double parsed = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed);
  // The whole text must be consumed, so "12abc" is refused while " 1e3 " gives 1000. from_chars
  // also reads "inf" and "nan", hence the finite test.
  if (number.empty() || error != std::errc() || end != number.data() + number.size() || !std::isfinite(parsed))
    return PropertyEdit{.value = Value(), .refusal = "Not a number: the value stays as it was."};
  return PropertyEdit{.value = Value(parsed), .refusal = {}};
}

}  // namespace tessivane
