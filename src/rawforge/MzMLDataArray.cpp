// MzMLDataArray - decodes one binary data array of an mzML spectrum.
#include "rawforge/MzMLDataArray.h"

#include <fmt/format.h>

#include <bit>
#include <cstring>

#include "platform/core/Base64.h"
#include "platform/io/Zlib.h"

namespace tessivane {
namespace {

// Turns base64 text into doubles in stages, with no state kept between calls.
// takeCompressionParameter first fills the encoding from parameter names, and decode then refuses
// an unsupported compression, decodes the base64, inflates zlib data and passes the bytes to
// valuesOfWholeBytes. Only a length that divides evenly by the value width goes on from there to
// valuesOfBytes, which picks the float or double form of this template. The template copies with
// memcpy because the bytes need not be aligned for Bits, and swaps them as an integer before they
// become a floating-point value.
template <typename Float, typename Bits>
void appendValuesOfByteOrder(std::span<const std::uint8_t> bytes, std::endian order, std::vector<double>& values) {
  const std::size_t count = bytes.size() / sizeof(Float);
  values.resize(count);
  const bool swap = order != std::endian::native;
  for (std::size_t i = 0; i < count; ++i) {
    Bits bits;
    std::memcpy(&bits, bytes.data() + i * sizeof(Float), sizeof(Float));
    if (swap) bits = std::byteswap(bits);
    values[i] = static_cast<double>(std::bit_cast<Float>(bits));
  }
}

}  // namespace

// The two readable names are compared whole and before the suffix test, since both end in
// "compression" themselves. A longer name that merely ends in "zlib compression" therefore counts
// as unsupported. That is no error yet: decode reports it, with the name kept here. When the
// result is false, encoding is unchanged.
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

std::vector<double> MzMLDataArray::valuesOfBytes(std::span<const std::uint8_t> bytes, bool is64Bit, bool bigEndian) {
  std::vector<double> values;
  const std::endian order = bigEndian ? std::endian::big : std::endian::little;
  if (is64Bit) appendValuesOfByteOrder<double, std::uint64_t>(bytes, order, values);
  else appendValuesOfByteOrder<float, std::uint32_t>(bytes, order, values);
  return values;
}

Expected<std::vector<double>> MzMLDataArray::decode(std::string_view base64Text, const MzMLArrayEncoding& encoding,
                                                    std::size_t maximumInflatedBytes) {
  if (encoding.compression == MzMLArrayEncoding::Compression::unsupported)
    return unexpected(Error::unsupported(
        fmt::format("the data array is compressed with \"{}\", which cannot be read", encoding.compressionName)));
  Expected<Data> bytes = decodeBase64(base64Text, Base64Decoding::ignoreUnknownCharacters);
  if (!bytes) return unexpected(bytes.error().withContext("the data array's base64 text cannot be decoded"));
  // Even a zlib stream of no data has a header, so zero bytes are no stream to inflate. An empty
  // array declared as zlib takes the plain path and gives no values.
  if (encoding.compression == MzMLArrayEncoding::Compression::zlib && !bytes->empty()) {
    Expected<Data> inflated = inflateZlib(*bytes, maximumInflatedBytes);
    if (!inflated) return unexpected(inflated.error().withContext("the zlib-compressed data array cannot be inflated"));
    return valuesOfWholeBytes(*inflated, encoding);
  }
  return valuesOfWholeBytes(*bytes, encoding);
}

// Bytes that do not fill a last value mean an array cut or damaged: its values cannot be trusted.
Expected<std::vector<double>> MzMLDataArray::valuesOfWholeBytes(std::span<const std::uint8_t> bytes,
                                                                const MzMLArrayEncoding& encoding) {
  // The same length can be whole at one width and cut at the other: 12 bytes are three 32-bit
  // values, but at 64 bits they leave 12 % 8 = 4 bytes over and are refused.
  const std::size_t width = encoding.is64Bit ? sizeof(double) : sizeof(float);
  if (bytes.size() % width != 0)
    return unexpected(Error::malformedInput(fmt::format(
        "the data array's {} bytes do not make whole values of {} bytes each", bytes.size(), width)));
  return valuesOfBytes(bytes, encoding.is64Bit, encoding.bigEndian);
}

}  // namespace tessivane
