// MzDataArrayReading - the part both mzData spectrum readers share: it follows the two arrays of a
// spectrum ("mzArrayBinary", then "intenArrayBinary"), reads the precision, byte order and length
// that each "data" element declares, collects its base64 text and decodes it when the element ends;
// and it reads the numbers and parameter names of the format.
//
// Only the data of those two arrays are read. A "precision" over 63 gives 64-bit values, any other and none 32 bits; "endian" "little" gives
// little-endian values, any other and none big-endian. Bytes after the last whole value, and a
// declared length that differs from the values decoded, are logged, and the decoded values count.
// One reader per parse, one thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "rawforge/MzMLDataArray.h"

namespace tessivane {

class XMLAttributes;

class MzDataArrayReading {
public:
  // The data element inside holds m/z values ("mzArrayBinary") or intensities ("intenArrayBinary");
  // the data of any other array (the supplementary ones) are not read.
  void beginArray(bool mzValues) { array_ = mzValues ? Array::mz : Array::intensity; }
  void endArray() { array_ = Array::none; }
  bool readsXValues() const { return array_ == Array::mz; }
  // Starts collecting the text of a data element of the m/z or the intensity array.
  void beginData(const XMLAttributes& attributes);
  void characters(std::string_view text);
  bool isCollecting() const { return collecting_; }
  // Ends a data element: its values (empty when the text held none), or none when no text was
  // being collected. The text collected is let go either way.
  [[nodiscard]] Expected<std::optional<std::vector<double>>> endData();

  // A number of an mzData file: read in the C locale, a decimal comma accepted when the text has
  // no point; none when the text is no number.
  static std::optional<double> number(std::string_view text);
  // A parameter's name as it is matched: without blanks ("Time In Seconds" is "TimeInSeconds").
  static std::string parameterName(std::string_view name);

private:
  enum class Array { none, mz, intensity };

  MzMLArrayEncoding encoding_;
  std::int64_t declaredLength_ = 0;
  Array array_ = Array::none;
  bool collecting_ = false;
  std::string text_;
};

}  // namespace tessivane
