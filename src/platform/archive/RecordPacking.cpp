// RecordPacking - little-endian packing of record fields into a BoxedRecord's bytes.
#include "platform/archive/RecordPacking.h"

#include <bit>

#include <fmt/core.h>

namespace tessivane {
namespace {

// Turns numbers into fixed-width little-endian bytes and back. The append functions take a value's
// bit pattern and push it low byte first, while RecordReader's typed reads all go through
// readLittleEndian, which checks the bounds and moves the position. No tag, length or padding is
// stored, so fields must be read in the order and with the widths they were appended.
void appendLittleEndian(Data& bytes, std::uint64_t value, std::size_t width) {
  // The order comes from the shifts, not from the host: 0x0102 at width 2 gives 02 01.
  for (std::size_t i = 0; i < width; ++i, value >>= 8) bytes.push_back(static_cast<std::uint8_t>(value));
}

}  // namespace

void appendFloat64(Data& bytes, double value) { appendLittleEndian(bytes, std::bit_cast<std::uint64_t>(value), 8); }
void appendFloat32(Data& bytes, float value) { appendLittleEndian(bytes, std::bit_cast<std::uint32_t>(value), 4); }
void appendUInt8(Data& bytes, std::uint8_t value) { bytes.push_back(value); }
void appendUInt32(Data& bytes, std::uint32_t value) { appendLittleEndian(bytes, value, 4); }
void appendUInt64(Data& bytes, std::uint64_t value) { appendLittleEndian(bytes, value, 8); }

Expected<std::uint64_t> RecordReader::readLittleEndian(std::size_t width) {
  // Fails before position_ moves, so the reader stays on the field it could not read. Since
  // position_ never passes the size, the subtraction cannot wrap.
  if (bytes_.size() - position_ < width) {
    return unexpected(Error::malformedInput(
        fmt::format("record of {} bytes ends before the {}-byte field at offset {}", bytes_.size(), width, position_)));
  }
  std::uint64_t value = 0;
  // Runs from the highest byte down, so 02 01 comes back as 0x0102.
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | bytes_[position_ + i];
  position_ += width;
  return value;
}

Expected<double> RecordReader::readFloat64() {
  Expected<std::uint64_t> bits = readLittleEndian(8);
  if (!bits) return unexpected(bits.error());
  return std::bit_cast<double>(*bits);
}

Expected<float> RecordReader::readFloat32() {
  Expected<std::uint64_t> bits = readLittleEndian(4);
  if (!bits) return unexpected(bits.error());
  return std::bit_cast<float>(static_cast<std::uint32_t>(*bits));
}

Expected<std::uint8_t> RecordReader::readUInt8() {
  Expected<std::uint64_t> value = readLittleEndian(1);
  if (!value) return unexpected(value.error());
  return static_cast<std::uint8_t>(*value);
}

Expected<std::uint32_t> RecordReader::readUInt32() {
  Expected<std::uint64_t> value = readLittleEndian(4);
  if (!value) return unexpected(value.error());
  return static_cast<std::uint32_t>(*value);
}

Expected<std::uint64_t> RecordReader::readUInt64() { return readLittleEndian(8); }

}  // namespace tessivane
