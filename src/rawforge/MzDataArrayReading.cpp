// MzDataArrayReading - follows and decodes the arrays of an mzData spectrum.
#include "rawforge/MzDataArrayReading.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/Base64.h"
#include "platform/core/Log.h"
#include "platform/text/NumberParsing.h"
#include "platform/xml/XMLAttributes.h"
#include "rawforge/LogCategory.h"
#include "rawforge/RawforgeErrors.h"

namespace tessivane {

// Decodes one data element at a time as parser events arrive: beginArray selects the array,
// beginData fixes the encoding and opens collection, characters gathers the text and endData turns
// it into values. Outside the two arrays beginData returns at once, so collecting_ stays false and
// the calls that follow do nothing.
void MzDataArrayReading::beginData(const XMLAttributes& attributes) {
  if (array_ == Array::none) return;
  // Starting from the defaults keeps an element without a precision from inheriting the 64 bits of
  // the one before.
  encoding_ = MzMLArrayEncoding{};
  if (std::optional<std::string_view> precision = attributes.find("precision"))
    encoding_.is64Bit = leadingInteger(*precision) > 63;
  // A missing attribute also compares unequal to "little" and so selects big-endian.
  encoding_.bigEndian = attributes.find("endian") != "little";
  declaredLength_ = leadingInteger(attributes.find("length").value_or(""));
  collecting_ = true;
  text_.clear();
}

void MzDataArrayReading::characters(std::string_view text) {
  if (collecting_) text_.append(text);
}

Expected<std::optional<std::vector<double>>> MzDataArrayReading::endData() {
  if (!collecting_) return std::nullopt;
  collecting_ = false;
  std::string text = std::move(text_);
  // A moved-from string has no specified content, so it is replaced; doing this before decoding
  // lets the text go on the error path too.
  text_ = std::string();
  Expected<Data> bytes = decodeBase64(text, Base64Decoding::ignoreUnknownCharacters);
  if (!bytes) return unexpected(bytes.error().withContext("the data array's base64 text cannot be decoded"));
  // Writers of the format leave a stray byte after the last value now and then; the values before
  // it are whole and read as they are.
  const std::size_t width = encoding_.is64Bit ? sizeof(double) : sizeof(float);
  // For example, 18 bytes of 32-bit data are four values and 2 stray bytes.
  if (const std::size_t stray = bytes->size() % width; stray != 0)
    logWarning(rawforgeLogCategory,
               fmt::format("Warning. An mzData data array ends with {} byte(s) that make no whole value of {} bytes; "
                           "they are ignored.",
                           stray, width));
  std::vector<double> values = MzMLDataArray::valuesOfBytes(*bytes, encoding_.is64Bit, encoding_.bigEndian);
  if (static_cast<std::int64_t>(values.size()) != declaredLength_)
    logWarning(
        rawforgeLogCategory,
        "Warning ! mzData inconsistency. The number of found spectrum points does not correspond to the expected "
        "number of point.");
  return std::optional<std::vector<double>>(std::move(values));
}

std::optional<double> MzDataArrayReading::number(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  if (Expected<double> value = parseDouble(text)) return *value;
  // The comma is tried only as a decimal sign: "12,5" becomes 12.5, while "1,234.5" already has a
  // point and gives none.
  if (text.find('.') != std::string_view::npos || text.find(',') == std::string_view::npos) return std::nullopt;
  std::string withPoint(text);
  std::replace(withPoint.begin(), withPoint.end(), ',', '.');
  if (Expected<double> value = parseDouble(withPoint)) return *value;
  return std::nullopt;
}

std::string MzDataArrayReading::parameterName(std::string_view name) {
  std::string plain;
  for (char c : name)
    if (c != ' ' && c != '\t') plain.push_back(c);
  return plain;
}

}  // namespace tessivane
