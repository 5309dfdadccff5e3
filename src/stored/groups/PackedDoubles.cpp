// PackedDoubles - arrays of doubles kept as data of consecutive 8-byte values in machine order.
#include "stored/groups/PackedDoubles.h"

#include <cstring>

namespace tessivane {

Data packDoubles(std::span<const double> values) {
  Data bytes(values.size() * sizeof(double));
  if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

std::vector<double> unpackDoubles(std::span<const std::uint8_t> bytes) {
  std::vector<double> values(bytes.size() / sizeof(double));
  if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
  return values;
}

}  // namespace tessivane
