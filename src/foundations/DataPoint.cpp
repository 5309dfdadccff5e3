// DataPoint - the (x, y) pair in which curves, spectrum excerpts and graphs are handed over.
#include "foundations/DataPoint.h"

#include "foundations/NumberTexts.h"
#include "platform/core/AsciiCharacters.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/core.h>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane {
namespace {

// NaN compares as neither larger nor smaller here, so a NaN on either side gives 0, the same as
// equal values.
int ascendingOrder(double mine, double other) {
  if (other > mine) return -1;
  if (mine > other) return 1;
  return 0;
}

// Reads text as the pasteboard reader does: skips to the next digit (taking a sign written
// right before it), then reads a single-precision number.
class PlainTextScanner {
public:
  explicit PlainTextScanner(std::string_view text) : text_(text) {}

  // Digits alone stop the search, and the sign is picked up by one step back: in "3-4" the first
  // scan ends at the '-', the search moves on to the 4, and the step back makes the second number
  // -4.
  void skipToNumber() {
    while (position_ < text_.size() && !isAsciiDigit(text_[position_])) ++position_;
    if (position_ > 0 && position_ < text_.size() && (text_[position_ - 1] == '-' || text_[position_ - 1] == '+')) {
      --position_;
    }
  }

  bool atEnd() const { return position_ >= text_.size(); }

  std::optional<float> scanFloat() {
    bool negative = false;
    std::size_t start = position_;
    // std::from_chars refuses a leading '+', so both signs are taken off by hand and the minus is
    // applied to the result.
    if (start < text_.size() && (text_[start] == '-' || text_[start] == '+')) {
      negative = text_[start] == '-';
      ++start;
    }
    float value = 0;
    auto [end, error] = std::from_chars(text_.data() + start, text_.data() + text_.size(), value);
    // On this error from_chars leaves value untouched but sets end past the whole number, so the
    // text between start and end can be classified and scanning can go on behind it.
    if (error == std::errc::result_out_of_range) {
      value = beyondSinglePrecision(std::string_view(text_.data() + start, end));
    } else if (error != std::errc()) {
      return std::nullopt;
    }
    position_ = static_cast<std::size_t>(end - text_.data());
    return negative ? -value : value;
  }

private:
  // A number too large or too small for single precision reads as infinity or as 0, as a scanner
  // of the C library reads it.
  static float beyondSinglePrecision(std::string_view number) {
    // A second parse in a wider type tells the two cases apart: 1e39 exceeds the largest float and
    // becomes infinity, 1e-50 becomes 0.
    long double wide = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), wide);
    (void)end;
    bool tooLarge = false;
    if (error == std::errc()) {
      tooLarge = std::fabs(wide) > std::numeric_limits<float>::max();
    } else {
      // When even the wider type cannot hold the number, the sign of its exponent decides: 1e99999
      // gives infinity, 1e-99999 gives 0.
      const std::size_t exponent = number.find_first_of("eE");
      tooLarge = exponent == std::string_view::npos || exponent + 1 >= number.size() || number[exponent + 1] != '-';
    }
    return tooLarge ? std::numeric_limits<float>::infinity() : 0.0f;
  }

  // Only a view, so the scanned string must outlive the scanner.
  std::string_view text_;
  std::size_t position_ = 0;
};

// Spaces vanish rather than separate, so "1 000\t5" reads as 1000 and 5; tabs and line ends stay
// as separators. One byte above 0x7F rejects the whole text.
std::optional<std::string> asciiWithoutSpaces(const Data& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::uint8_t byte : bytes) {
    if (byte > 0x7F) return std::nullopt;
    if (byte != ' ') text.push_back(static_cast<char>(byte));
  }
  return text;
}

}  // namespace

// The vector already holds count default points, so callers assign by index; push_back would
// append behind them.
std::vector<DataPoint> DataPoint::initWithCapacity(std::size_t count) { return std::vector<DataPoint>(count); }

int DataPoint::compareX(const DataPoint& other) const { return ascendingOrder(xValue_, other.xValue_); }
int DataPoint::compareY(const DataPoint& other) const { return ascendingOrder(yValue_, other.yValue_); }

int compareDataPointsByX(const DataPoint& a, const DataPoint& b) { return a.compareX(b); }
int compareDataPointsByY(const DataPoint& a, const DataPoint& b) { return a.compareY(b); }

// Both coordinates are narrowed to single precision, so an archived point may come back slightly
// rounded.
void DataPoint::encodeWithCoder(KeyedArchiver& archiver) const {
  archiver.encodeFloat(xValueKey, static_cast<float>(xValue_));
  archiver.encodeFloat(yValueKey, static_cast<float>(yValue_));
}

Expected<std::shared_ptr<Archivable>> DataPoint::decodeWithCoder(KeyedUnarchiver& unarchiver) {
  Expected<float> x = unarchiver.decodeFloat(xValueKey);
  if (!x) return unexpected(x.error());
  Expected<float> y = unarchiver.decodeFloat(yValueKey);
  if (!y) return unexpected(y.error());
  return std::make_shared<DataPoint>(*x, *y);
}

// Writing is offered for the general pasteboard only, while reading accepts plain text from any.
std::vector<std::string_view> DataPoint::writableTypesForPasteboard(std::string_view pasteboardName) {
  if (pasteboardName != generalPasteboardName) return {};
  return {plainTextType};
}

std::vector<std::string_view> DataPoint::readableTypesForPasteboard(std::string_view) { return {plainTextType}; }

Data DataPoint::pasteboardPropertyListForType(std::string_view type) const {
  if (type != plainTextType) return {};
  std::string text = plainNumberString(xValue_) + "\t" + plainNumberString(yValue_) + "\r";
  return Data(text.begin(), text.end());
}

std::optional<DataPoint> DataPoint::initWithPasteboardPropertyListOfType(const Data& propertyList,
                                                                         std::string_view type) {
  if (type != plainTextType) return std::nullopt;
  std::optional<std::string> text = asciiWithoutSpaces(propertyList);
  if (!text) return std::nullopt;
  PlainTextScanner scanner(*text);
  scanner.skipToNumber();
  std::optional<float> x = scanner.scanFloat();
  if (!x) return std::nullopt;
  scanner.skipToNumber();
  // A missing second number is no error: "12.5" becomes (12.5, 0), whereas text without any digit
  // gives no point.
  float y = scanner.atEnd() ? 0.0f : scanner.scanFloat().value_or(0.0f);
  return DataPoint(*x, y);
}

}  // namespace tessivane
