// MzMLDataArray - decodes one binary data array of an mzML spectrum.
#include "rawforge/MzMLDataArray.h"

#include <fmt/format.h>

#include <bit>
#include <cstring>

#include "platform/core/Base64.h"
#include "platform/io/Zlib.h"

namespace tessivane {
namespace {

template <typename Float, typename Bits>
void appendLittleEndianValues(std::span<const std::uint8_t> bytes, std::vector<double>& values) {
  const std::size_t count = bytes.size() / sizeof(Float);
  values.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    Bits bits;
    std::memcpy(&bits, bytes.data() + i * sizeof(Float), sizeof(Float));
    if constexpr (std::endian::native == std::endian::big) bits = std::byteswap(bits);
    values[i] = static_cast<double>(std::bit_cast<Float>(bits));
  }
}

}  // namespace

bool MzMLDataArray::takeCompressionParameter(std::string_view parameterName, MzMLArrayEncoding& encoding) {
  if (parameterName == "no compression") {
    encoding.compression = MzMLArrayEncoding::Compression::none;
  } else if (parameterName == "zlib compression") {
    encoding.compression = MzMLArrayEncoding::Compression::zlib;
  } else if (parameterName.ends_with("compression")) {
    encoding.compression = MzMLArrayEncoding::Compression::unsupported;
    encoding.compressionName = std::string(parameterName);
  } else {
    return false;
  }
  return true;
}

std::vector<double> MzMLDataArray::valuesOfBytes(std::span<const std::uint8_t> bytes, bool is64Bit) {
  std::vector<double> values;
  if (is64Bit) appendLittleEndianValues<double, std::uint64_t>(bytes, values);
  else appendLittleEndianValues<float, std::uint32_t>(bytes, values);
  return values;
}

Expected<std::vector<double>> MzMLDataArray::decode(std::string_view base64Text, const MzMLArrayEncoding& encoding,
                                                    std::size_t maximumInflatedBytes) {
  if (encoding.compression == MzMLArrayEncoding::Compression::unsupported)
    return unexpected(Error::unsupported(
        fmt::format("the data array is compressed with \"{}\", which cannot be read", encoding.compressionName)));
  Expected<Data> bytes = decodeBase64(base64Text, Base64Decoding::ignoreUnknownCharacters);
  if (!bytes) return std::vector<double>();
  if (encoding.compression == MzMLArrayEncoding::Compression::zlib && !bytes->empty()) {
    Expected<Data> inflated = inflateZlib(*bytes, maximumInflatedBytes);
    if (!inflated) return unexpected(inflated.error().withContext("the zlib-compressed data array cannot be inflated"));
    return valuesOfBytes(*inflated, encoding.is64Bit);
  }
  return valuesOfBytes(*bytes, encoding.is64Bit);
}

}  // namespace tessivane
