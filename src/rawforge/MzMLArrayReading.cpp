// MzMLArrayReading - follows and decodes the binary data arrays of an mzML spectrum.
#include "rawforge/MzMLArrayReading.h"

#include <algorithm>

#include "platform/text/NumberParsing.h"
#include "platform/xml/XMLAttributes.h"

namespace tessivane {

// Turns the parameters and base64 text of a spectrum's arrays into values as parser events arrive.
// beginSpectrum bounds the inflated size, beginDataArray clears what belongs to one array,
// takeParameter fills it in, and endBinary decodes the collected text with the settings then in
// force, so the parameters have to come first. The truth test here serves the precision
// parameters: "0032" is true, "000" false.
bool mzMLParameterTruth(std::optional<std::string_view> value) {
  if (!value || value->empty()) return true;
  std::size_t at = 0;
  while (at < value->size() && ((*value)[at] == ' ' || (*value)[at] == '\t' || (*value)[at] == '\n')) ++at;
  if (at < value->size() && ((*value)[at] == '+' || (*value)[at] == '-')) ++at;
  while (at < value->size() && (*value)[at] == '0') ++at;
  if (at == value->size()) return false;
  const char c = (*value)[at];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

void MzMLArrayReading::beginSpectrum(const XMLAttributes& attributes) {
  constexpr std::size_t valueBytes = sizeof(double);
  constexpr std::size_t leastBound = 4096;
  // Set first, so that each early return below leaves the default and not the previous spectrum's
  // bound.
  maximumInflatedBytes_ = MzMLDataArray::defaultMaximumInflatedBytes;
  std::optional<std::string_view> declared = attributes.find("defaultArrayLength");
  if (!declared) return;
  Expected<std::int64_t> length = parseInteger(*declared);
  // Dividing the limit avoids overflow in the product below, and the sign is tested before the
  // cast to unsigned.
  if (!length || *length < 0 || static_cast<std::uint64_t>(*length) >= maximumInflatedBytes_ / valueBytes) return;
  // 1000 values give 8000 bytes; 100 values would give 800 and are raised to 4096.
  maximumInflatedBytes_ = std::max(static_cast<std::size_t>(*length) * valueBytes, leastBound);
}

void MzMLArrayReading::beginDataArray() {
  kind_ = ArrayKind::unknown;
  encoding_.compression = MzMLArrayEncoding::Compression::none;
  encoding_.compressionName.clear();
}

bool MzMLArrayReading::takeParameter(std::string_view name, const XMLAttributes& attributes) {
  if (name == "m/z array") {
    kind_ = ArrayKind::mz;
  } else if (name == "intensity array") {
    kind_ = ArrayKind::intensity;
  } else if (name == "64-bit float") {
    encoding_.is64Bit = mzMLParameterTruth(attributes.find("value"));
  } else if (name == "32-bit float") {
    // A false value selects the other width: "32-bit float" with "0" means 64 bits.
    encoding_.is64Bit = !mzMLParameterTruth(attributes.find("value"));
  } else {
    return MzMLDataArray::takeCompressionParameter(name, encoding_);
  }
  return true;
}

void MzMLArrayReading::beginBinary() {
  collecting_ = true;
  text_.clear();
}

void MzMLArrayReading::characters(std::string_view text) {
  if (collecting_) text_.append(text);
}

Expected<std::optional<MzMLArrayReading::Array>> MzMLArrayReading::endBinary() {
  if (!collecting_) return std::nullopt;
  collecting_ = false;
  std::string text = std::move(text_);
  text_ = std::string();
  // Tested after the text is released but before decoding, so corrupt data in an array of another
  // kind raises no error.
  if (kind_ == ArrayKind::unknown) return std::nullopt;
  Expected<std::vector<double>> values = MzMLDataArray::decode(text, encoding_, maximumInflatedBytes_);
  if (!values) return unexpected(values.error());
  return Array{kind_, std::move(*values)};
}

}  // namespace tessivane
