// RecordPacking - little-endian packing of record fields into a BoxedRecord's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

void appendFloat64(Data& bytes, double value);
void appendFloat32(Data& bytes, float value);
void appendUInt8(Data& bytes, std::uint8_t value);
void appendUInt32(Data& bytes, std::uint32_t value);
void appendUInt64(Data& bytes, std::uint64_t value);

// Reads fields in order from bytes; reading past the end is an error naming the offset.
class RecordReader {
public:
  explicit RecordReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  Expected<double> readFloat64();
  Expected<float> readFloat32();
  Expected<std::uint8_t> readUInt8();
  Expected<std::uint32_t> readUInt32();
  Expected<std::uint64_t> readUInt64();

  bool atEnd() const { return position_ == bytes_.size(); }

private:
  Expected<std::uint64_t> readLittleEndian(std::size_t width);

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace tessivane
