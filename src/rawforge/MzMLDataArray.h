// MzMLDataArray - decodes the base64 text of one binary data array of an mzML spectrum into
// doubles: 32- or 64-bit little-endian IEEE 754 values, stored as they are or zlib-compressed. The
// readers of mzXML and mzData use it too, with the byte order of their formats.
//
// The encoding comes from the controlled-vocabulary parameters of the array, recognised by their
// names. Arrays compressed any other way (the MS-Numpress codecs, for one) are refused with an error
// that names the compression: their bytes are not plain values, and reading them as such would
// store garbage. Callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

struct MzMLArrayEncoding {
  enum class Compression { none, zlib, unsupported };
  bool is64Bit = false;
  // The mzML arrays are little-endian; mzXML pairs are big-endian, mzData arrays as they declare.
  bool bigEndian = false;
  Compression compression = Compression::none;
  // The parameter's name when the compression is not supported.
  std::string compressionName{};
};

class MzMLDataArray {
public:
  // The most bytes one array may inflate to: 32 million 64-bit values. A zlib stream that would
  // inflate beyond it is refused before it takes more memory.
  static constexpr std::size_t defaultMaximumInflatedBytes = std::size_t{256} << 20;

  // Takes a compression parameter ("zlib compression", "no compression", or any other whose name
  // ends in "compression") into encoding; false for a parameter that names no compression.
  static bool takeCompressionParameter(std::string_view parameterName, MzMLArrayEncoding& encoding);

  // The values of the array. Characters outside the base64 alphabet are skipped. Errors: text that
  // does not decode as base64, bytes that do not make whole values, an unsupported compression, a
  // corrupt zlib stream, a stream that inflates beyond maximumInflatedBytes.
  [[nodiscard]] static Expected<std::vector<double>> decode(
      std::string_view base64Text, const MzMLArrayEncoding& encoding,
      std::size_t maximumInflatedBytes = defaultMaximumInflatedBytes);

  // The values of little-endian (or big-endian) bytes (a remainder ignored).
  static std::vector<double> valuesOfBytes(std::span<const std::uint8_t> bytes, bool is64Bit, bool bigEndian = false);

private:
  [[nodiscard]] static Expected<std::vector<double>> valuesOfWholeBytes(std::span<const std::uint8_t> bytes,
                                                                        const MzMLArrayEncoding& encoding);
};

}  // namespace tessivane
