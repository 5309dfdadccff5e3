// NumberArrayConversion - packed doubles and arrays of numbers.
#include "tessivane/application/NumberArrayConversion.h"

#include <cstring>
#include <optional>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "tessivane/application/LogCategory.h"

namespace tessivane {

// Converts packed doubles to numbers and back, rounding each value to single precision on the way,
// so 0.1 comes out as about 0.10000000149. A value that has been through once passes unchanged the
// next time. Both directions copy bytes with memcpy, because a byte buffer need not be aligned for
// a double.
Value::Array convertFloatArrayToNumberArray(std::span<const std::uint8_t> data) {
  Value::Array numbers;
  numbers.reserve(data.size() / sizeof(double));
  for (std::size_t offset = 0; offset + sizeof(double) <= data.size(); offset += sizeof(double)) {
    double value = 0;
    std::memcpy(&value, data.data() + offset, sizeof value);
    numbers.emplace_back(static_cast<double>(static_cast<float>(value)));
  }
  return numbers;
}

Data convertNumberArrayToFloatArray(const Value::Array* numbers) {
  if (numbers == nullptr) return {};
  Data data(numbers->size() * sizeof(double));
  for (std::size_t index = 0; index < numbers->size(); ++index) {
    const std::optional<double> number = (*numbers)[index].doubleValue();
    // Only logs and goes on: the element still takes up its 8 bytes, so element n stays at byte 8
    // * n for the ones that follow.
    if (!number)
      logWarning(applicationLogCategory,
                 fmt::format("Element {} of a number array is no number ({}); 0 is stored in its place", index,
                             Value::typeName((*numbers)[index].type())));
    const double value = static_cast<double>(static_cast<float>(number.value_or(0.0)));
    std::memcpy(data.data() + index * sizeof(double), &value, sizeof value);
  }
  return data;
}

}  // namespace tessivane
