// PackedDoubles - arrays of doubles kept as data of consecutive 8-byte values in machine order.
#pragma once

#include <span>
#include <vector>

#include "platform/core/Value.h"

namespace tessivane {

Data packDoubles(std::span<const double> values);
// Every whole 8-byte value of bytes; a remainder is ignored.
std::vector<double> unpackDoubles(std::span<const std::uint8_t> bytes);

}  // namespace tessivane
