// NumberArrayConversion - packed 64-bit floating-point values (native byte order, 8 bytes each) and
// arrays of numbers, both ways. The values pass through single precision, as the arrays the panes
// keep were always made.
#pragma once

#include <cstdint>
#include <span>

#include "platform/core/Value.h"

namespace tessivane {

// One number per whole 8 bytes; a shorter rest is left out.
Value::Array convertFloatArrayToNumberArray(std::span<const std::uint8_t> data);
// 8 bytes per element; an element that is no number gives 0 (and a log line). None gives empty data.
Data convertNumberArrayToFloatArray(const Value::Array* numbers);

}  // namespace tessivane
