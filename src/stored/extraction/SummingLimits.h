// SummingLimits - the bound on the grid buffers that summed spectra are accumulated in.
#pragma once

#include <cstdint>

namespace tessivane {

// The most grid cells a summed spectrum may span: a far grid index or a tiny spacing would
// otherwise ask for a buffer that exhausts memory.
inline constexpr std::uint64_t maximumSummingCells = 10'000'000;

}  // namespace tessivane
