// MzMLArrayReading - the part both mzML spectrum readers share: it follows the parameters of the
// binary data arrays of a spectrum (value precision, compression, which array is which), collects
// the base64 text of each binary element and decodes it when the element ends.
//
// The kind of array (m/z or intensity) and its compression are taken afresh for every
// binaryDataArray; arrays of any other kind are decoded by nobody and dropped. The precision is a
// parameter that stays in force until another one changes it. One reader per parse, one thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "rawforge/MzMLDataArray.h"

namespace tessivane {

class XMLAttributes;

class MzMLArrayReading {
public:
  enum class ArrayKind { unknown, mz, intensity };

  // A spectrum begins: its arrays may inflate to no more than its declared number of values
  // ("defaultArrayLength") takes in 64 bits, or a few kilobytes for a short one; without a
  // declaration, to the default bound.
  void beginSpectrum(const XMLAttributes& attributes);
  // A binaryDataArray begins: its kind and compression are not known yet.
  void beginDataArray();
  // Takes a cvParam that concerns the arrays; false for any other.
  bool takeParameter(std::string_view name, const XMLAttributes& attributes);
  void beginBinary();
  void characters(std::string_view text);
  bool isCollecting() const { return collecting_; }
  // Ends a binary element: the decoded values of an m/z or intensity array (empty when the text
  // held no value), none for an array of another kind or when no text was being collected; an
  // error for an array that cannot be decoded (unsupported compression, corrupt or oversized
  // stream). The text collected is let go either way.
  struct Array {
    ArrayKind kind = ArrayKind::unknown;
    std::vector<double> values;
  };
  [[nodiscard]] Expected<std::optional<Array>> endBinary();

  void setMaximumInflatedBytes(std::size_t bytes) { maximumInflatedBytes_ = bytes; }
  std::size_t maximumInflatedBytes() const { return maximumInflatedBytes_; }

private:
  MzMLArrayEncoding encoding_;
  ArrayKind kind_ = ArrayKind::unknown;
  bool collecting_ = false;
  std::string text_;
  std::size_t maximumInflatedBytes_ = MzMLDataArray::defaultMaximumInflatedBytes;
};

// The truth of a precision parameter's "value": missing or empty reads as true; otherwise the text
// reads as true when it begins (after blanks and zeros, with an optional sign) with Y, y, T, t or a
// digit 1-9.
bool mzMLParameterTruth(std::optional<std::string_view> value);

}  // namespace tessivane
