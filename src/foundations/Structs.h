// Structs - Interval and ChromPeakModelParameters boxed as records, so that they travel in
// arrays, dictionaries and archives. The bytes are the fields in order, little-endian, a boolean
// as one byte.
#pragma once

#include <string_view>

#include "foundations/ChromPeakModelParameters.h"
#include "foundations/Interval.h"
#include "platform/archive/BoxedRecord.h"
#include "platform/core/Error.h"

namespace tessivane {

inline constexpr std::string_view intervalTypeEncoding = "{Interval=dd}";
inline constexpr std::string_view chromPeakModelParametersTypeEncoding = "{ChromPeakModelParameters=ddddc}";

BoxedRecord valueWithInterval(const Interval& interval);
// An error when the record holds another type.
Expected<Interval> intervalValue(const BoxedRecord& value);

BoxedRecord valueWithChromPeakModelParameters(const ChromPeakModelParameters& parameters);
Expected<ChromPeakModelParameters> chromPeakModelParameters(const BoxedRecord& value);

}  // namespace tessivane
