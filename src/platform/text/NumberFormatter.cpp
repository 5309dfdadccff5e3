// NumberFormatter - numbers as the user reads them: digit counts, grouping, separators, rounding.
#include "platform/text/NumberFormatter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/text/NumberParsing.h"

namespace tessivane {
namespace {

// Turns doubles into text by working on their decimal digits, and reads such text back.
// stringFromNumber() answers NaN and the infinities itself and breaks other values into a Decimal
// for decimalText() or scientificText(), which round first and then lay out the digits that
// remain. Both take the Decimal by value, since rounding changes it. numberFromString() goes the
// other way, replacing the formatter's symbols with plain ones before parsing.
constexpr int digitLimit = 400;

int bounded(int digits) { return std::clamp(digits, 0, digitLimit); }

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // An empty pattern is found at every position, so the loop would not end.
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

// A finite number as 0.<digits> x 10^exponent, digits without leading or trailing zeros
// (none for zero), taken from the shortest text that reads back as the double.
class NumberFormatter::Decimal {
public:
  // Rounding later works on these digits, not on the binary value: 1.005 is an exact half at two
  // fraction digits, so halfUp gives 1.01 although the double lies slightly below.
  explicit Decimal(double value) : negative_(std::signbit(value)) {
    char buffer[40];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific).ptr;
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));  // "d.ddde+XX"
    std::size_t mark = text.find('e');
    // 1234.5 is written "1.2345e+03" and becomes digits "12345" with exponent 4, for 0.12345 x
    // 10^4.
    digits_.assign(1, text.front());
    if (mark > 2) digits_.append(text.data() + 2, mark - 2);
    int exponent = 0;
    std::string_view exponentText = text.substr(mark + 1);
    if (exponentText.front() == '+') exponentText.remove_prefix(1);
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    exponent_ = exponent + 1;
    trim();
  }

  bool isZero() const { return digits_.empty(); }
  bool negative() const { return negative_; }
  const std::string& digits() const { return digits_; }
  int exponent() const { return exponent_; }

  // Keeps the first `keep` digits (which may be zero or negative: everything is dropped).
  void roundToDigits(int keep, NumberRoundingMode mode) {
    if (isZero() || keep >= static_cast<int>(digits_.size())) return;
    bool increment = shouldIncrement(keep, mode);
    int unitExponent = exponent_ - keep;  // the place of the last kept digit
    // No digit is kept, so the result is zero or one unit of the last place: 0.07 to one fraction
    // digit has digits "7", exponent -1 and keep 0, and an increment gives "1" with exponent 0,
    // which is 0.1.
    if (keep <= 0) {
      digits_ = increment ? "1" : "";
      exponent_ = unitExponent + 1;
    } else {
      digits_.resize(static_cast<std::size_t>(keep));
      if (increment) addOneToLastDigit();
    }
    trim();
  }

private:
  enum class Rest { belowHalf, half, aboveHalf };

  // What the dropped digits weigh against half a unit of the last kept digit; they are never
  // all zero, since the digits carry no trailing zeros.
  Rest droppedPart(int keep) const {
    if (keep < 0) return Rest::belowHalf;
    char first = digits_[static_cast<std::size_t>(keep)];
    if (first != '5') return first > '5' ? Rest::aboveHalf : Rest::belowHalf;
    // The last digit is not zero, so any digit after the 5 means more than half: "25" cut to one
    // digit is a half, "251" is above it.
    return static_cast<std::size_t>(keep) + 1 < digits_.size() ? Rest::aboveHalf : Rest::half;
  }

  bool shouldIncrement(int keep, NumberRoundingMode mode) const {
    Rest rest = droppedPart(keep);
    switch (mode) {
      // An increment grows the magnitude, so the sign decides: ceiling turns 1.2 into 2 but -1.2
      // into -1.
      case NumberRoundingMode::ceiling: return !negative_;
      case NumberRoundingMode::floor: return negative_;
      case NumberRoundingMode::down: return false;
      case NumberRoundingMode::up: return true;
      case NumberRoundingMode::halfDown: return rest == Rest::aboveHalf;
      case NumberRoundingMode::halfUp: return rest != Rest::belowHalf;
      case NumberRoundingMode::halfEven: {
        if (rest != Rest::half) return rest == Rest::aboveHalf;
        // With no digit kept the lower neighbour is zero, which is even: 0.5 gives 0, while 1.5
        // and 2.5 both give 2.
        char last = keep > 0 ? digits_[static_cast<std::size_t>(keep) - 1] : '0';
        return (last - '0') % 2 == 1;
      }
    }
    return false;
  }

  void addOneToLastDigit() {
    for (std::size_t i = digits_.size(); i-- > 0;) {
      if (digits_[i] != '9') {
        ++digits_[i];
        return;
      }
      digits_[i] = '0';
    }
    // Only nines were left: 9.96 to one fraction digit keeps "99", which becomes "100" with
    // exponent 2, that is 10.
    digits_.insert(digits_.begin(), '1');
    ++exponent_;
  }

  void trim() {
    while (!digits_.empty() && digits_.back() == '0') digits_.pop_back();
    if (digits_.empty()) exponent_ = 0;
  }

  bool negative_;
  std::string digits_;
  int exponent_ = 0;
};

void NumberFormatter::setMinimumIntegerDigits(int digits) { minimumIntegerDigits_ = bounded(digits); }
void NumberFormatter::setMaximumIntegerDigits(int digits) { maximumIntegerDigits_ = bounded(digits); }
void NumberFormatter::setMinimumFractionDigits(int digits) { minimumFractionDigits_ = bounded(digits); }
void NumberFormatter::setMaximumFractionDigits(int digits) {
  maximumFractionDigits_ = bounded(digits);
  // Keeps the minimum from exceeding a lowered maximum: a minimum of 4 followed by a maximum of 2
  // leaves both at 2, and raising the maximum later does not bring the 4 back.
  minimumFractionDigits_ = std::min(minimumFractionDigits_, maximumFractionDigits_);
}
void NumberFormatter::setMinimumSignificantDigits(int digits) { minimumSignificantDigits_ = std::clamp(digits, 1, digitLimit); }
void NumberFormatter::setMaximumSignificantDigits(int digits) { maximumSignificantDigits_ = std::clamp(digits, 1, digitLimit); }
void NumberFormatter::setGroupingSize(int size) { groupingSize_ = std::clamp(size, 0, digitLimit); }

std::string NumberFormatter::stringFromNumber(double value) const {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-∞" : "∞";
  Decimal number(value);
  return style_ == Style::scientific ? scientificText(number) : decimalText(number);
}

std::string NumberFormatter::decimalText(Decimal number) const {
  int minimumFraction = minimumFractionDigits_;
  if (usesSignificantDigits_) {
    number.roundToDigits(maximumSignificantDigits_, roundingMode_);
    int shownDigits = std::max(static_cast<int>(number.digits().size()), minimumSignificantDigits_);
    int integerDigits = number.isZero() ? 1 : number.exponent();  // 0.00123 has exponent -2
    // 1.5 with at least 4 significant digits has 1 before the separator and so needs 3 after it:
    // 1.500. Zero counts its 0 as one digit.
    minimumFraction = std::max(0, shownDigits - integerDigits);
  } else {
    // 1234.567 has exponent 4, so with at most 2 fraction digits 6 digits are kept: 1234.57.
    number.roundToDigits(number.exponent() + maximumFractionDigits_, roundingMode_);
  }
  const std::string& digits = number.digits();
  int exponent = number.exponent();
  // Places outside the kept digits are zeros: 1200 is "12" with exponent 4, and 0.05 is "5" with
  // exponent -1, whose fraction starts at index -1.
  auto digitAt = [&](int index) { return index >= 0 && index < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(index)] : '0'; };

  std::string integer;
  for (int i = 0; i < exponent; ++i) integer += digitAt(i);
  // The leading digits go: 1234 with at most 2 integer digits shows 34.
  if (static_cast<int>(integer.size()) > maximumIntegerDigits_) integer.erase(0, integer.size() - static_cast<std::size_t>(maximumIntegerDigits_));
  if (static_cast<int>(integer.size()) < minimumIntegerDigits_) integer.insert(0, static_cast<std::size_t>(minimumIntegerDigits_) - integer.size(), '0');

  int fractionCount = std::max(static_cast<int>(digits.size()) - exponent, 0);
  fractionCount = std::max(fractionCount, minimumFraction);
  std::string fraction;
  for (int i = 0; i < fractionCount; ++i) fraction += digitAt(exponent + i);

  // A negative value that was rounded to zero shows no minus.
  std::string text = number.negative() && !number.isZero() ? "-" : "";
  text += groupedInteger(std::move(integer));
  if (!fraction.empty()) text += decimalSeparator_ + fraction;
  if (text.empty() || text == "-") text += "0";
  return text;
}

std::string NumberFormatter::scientificText(Decimal number) const {
  // The fraction settings do not count the digit before the separator, hence the one more.
  int maximumDigits = usesSignificantDigits_ ? maximumSignificantDigits_ : maximumFractionDigits_ + 1;
  int minimumDigits = usesSignificantDigits_ ? minimumSignificantDigits_ : minimumFractionDigits_ + 1;
  number.roundToDigits(maximumDigits, roundingMode_);
  const std::string& digits = number.digits();
  std::string mantissa = number.isZero() ? "0" : digits.substr(0, 1);
  std::string fraction = digits.size() > 1 ? digits.substr(1) : "";
  if (static_cast<int>(fraction.size()) < minimumDigits - 1) fraction.append(static_cast<std::size_t>(minimumDigits - 1) - fraction.size(), '0');
  std::string text = number.negative() && !number.isZero() ? "-" : "";
  text += mantissa;
  if (!fraction.empty()) text += decimalSeparator_ + fraction;
  // Going from 0.ddd to d.ddd lowers the exponent by one: 1234.5 has exponent 4 and is written
  // with 3.
  text += exponentSymbol_ + std::to_string(number.isZero() ? 0 : number.exponent() - 1);
  return text;
}

std::string NumberFormatter::groupedInteger(std::string digits) const {
  if (!usesGroupingSeparator_ || groupingSize_ <= 0 || groupingSeparator_.empty()) return digits;
  std::string grouped;
  std::size_t size = static_cast<std::size_t>(groupingSize_);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // 1234567 in groups of 3 gets separators before indexes 1 and 4, where 6 and 3 digits are
    // left; i > 0 keeps 123456 from starting with one.
    if (i > 0 && (digits.size() - i) % size == 0) grouped += groupingSeparator_;
    grouped += digits[i];
  }
  return grouped;
}

std::optional<double> NumberFormatter::numberFromString(std::string_view text) const {
  std::string plain(text);
  // Grouping goes first because its separator may be a point: with "," for decimals, "1.234,5"
  // becomes "1234,5" and then "1234.5". A point still left after this step is refused, not taken
  // for a decimal separator.
  if (usesGroupingSeparator_) replaceAll(plain, groupingSeparator_, "");
  if (decimalSeparator_ != ".") {
    if (plain.find('.') != std::string::npos) return std::nullopt;
    replaceAll(plain, decimalSeparator_, ".");
  }
  if (style_ == Style::scientific && exponentSymbol_ != "e" && exponentSymbol_ != "E") replaceAll(plain, exponentSymbol_, "e");
  Expected<double> number = parseDouble(plain);
  return number ? std::optional<double>(*number) : std::nullopt;
}

}  // namespace tessivane
