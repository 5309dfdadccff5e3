// TraceSmoothing - chromatographic traces are smoothed with a box of three points before their
// maxima are searched, by the retention times and the quantities alike.
#pragma once

#include <cstdint>

namespace tessivane {

inline constexpr std::int64_t traceSmoothingBoxWidth = 3;

}  // namespace tessivane
