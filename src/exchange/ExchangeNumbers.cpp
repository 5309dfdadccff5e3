// ExchangeNumbers - the number texts of the exchange formats.
#include "exchange/ExchangeNumbers.h"

#include <cmath>
#include <limits>

#include "platform/text/NumberFormatting.h"
#include "platform/text/NumberParsing.h"

namespace tessivane {
namespace {

// Converts doubles to text and back, with the non-finite values handled apart from the ordinary
// ones. Writer and parser share these three constants, so a changed spelling stays readable by the
// parser but no longer matches documents written earlier.
constexpr std::string_view infinityText = "inf";
constexpr std::string_view negativeInfinityText = "-inf";
constexpr std::string_view notANumberText = "nan";

}  // namespace

std::string exchangeNumberText(double value) {
  if (std::isnan(value)) return std::string(notANumberText);  // one text whatever the sign bit
  if (std::isinf(value)) return std::string(value > 0 ? infinityText : negativeInfinityText);
  return formatShortest(value);
}

std::optional<double> parseExchangeNumber(std::string_view text) {
  if (text == infinityText) return std::numeric_limits<double>::infinity();
  if (text == negativeInfinityText) return -std::numeric_limits<double>::infinity();
  if (text == notANumberText) return std::numeric_limits<double>::quiet_NaN();
  // The special texts were matched exactly above; any error from here on is dropped and becomes
  // nullopt.
  Expected<double> value = parseDouble(text);
  if (!value) return std::nullopt;
  return *value;
}

}  // namespace tessivane
