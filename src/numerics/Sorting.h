// Sorting - in-place quicksort, co-sort, selection and median of value arrays.
//
// All routines work in the caller's buffer and keep no state; the sort stack is made per call.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

// Sorts ascending. Fails only when the pending ranges outgrow the stack of 50 entries
// ("NSTACK too small in sort.").
[[nodiscard]] Expected<void> sortCGFloatArray(std::vector<double>& values);

// Sorts the keys ascending and moves each companion with its key. The companions must hold at
// least as many values as the keys; fewer is an error, as is stack overflow ("NSTACK too small in
// sort2.").
[[nodiscard]] Expected<void> sort2CGFloatArray(std::vector<double>& keys, std::vector<double>& companions);
[[nodiscard]] Expected<void> sort2CGFloatArray(std::vector<double>& keys, std::vector<std::int64_t>& companions);

// The k-th smallest value (k = 1 is the smallest). The array is left partitioned around position
// k. A k outside 1 ... count is an error.
[[nodiscard]] Expected<double> selectIndexSmallestElementFromFloatArray(std::vector<double>& values,
                                                                        std::uint64_t k);

// The median: 0 for no values; otherwise the array is left sorted and the middle value (the mean of
// the two middle values for an even count) is answered.
double medianOfCGFloatArray(std::vector<double>& values);

}  // namespace tessivane
