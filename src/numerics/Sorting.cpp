// Sorting - in-place quicksort, co-sort, selection and median of value arrays.
#include "numerics/Sorting.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>
#include <utility>

#include "numerics/NumericalError.h"
#include "platform/core/ResultIntent.h"

namespace tessivane {
namespace {

// Sorts and selects inside the caller's arrays by splitting ranges around a pivot. quicksort cuts
// a range with partition, parks one part on a local stack and goes on with the other until a part
// is short enough for insertionSort to finish. Selection reuses partition but follows just the
// part that holds the wanted rank. The helpers work on an Arrangement, so companions, when given,
// move with their keys. The median sorts first and then reads the middle.
constexpr std::size_t stackCapacity = 50;
// Compared with r - l, so ranges of up to 7 keys go to insertionSort; partition therefore gets at
// least 8 from quicksort.
constexpr std::ptrdiff_t insertionSortLimit = 7;

// Keys alone, or keys with companions that follow every move.
template <typename Companion>
struct Arrangement {
  double* keys;
  Companion* companions;  // null for a plain sort

  void exchange(std::ptrdiff_t i, std::ptrdiff_t j) const {
    std::swap(keys[i], keys[j]);
    if (companions) std::swap(companions[i], companions[j]);
  }
};

template <typename Companion>
void insertionSort(const Arrangement<Companion>& a, std::ptrdiff_t l, std::ptrdiff_t r) {
  for (std::ptrdiff_t j = l + 1; j <= r; ++j) {
    const double key = a.keys[j];
    Companion companion{};
    if (a.companions) companion = a.companions[j];
    std::ptrdiff_t i = j - 1;
    // The strict comparison keeps equal keys in their order here, but the exchanges in partition
    // do not, so the whole sort is not stable.
    for (; i >= l && a.keys[i] > key; --i) {
      a.keys[i + 1] = a.keys[i];
      if (a.companions) a.companions[i + 1] = a.companions[i];
    }
    a.keys[i + 1] = key;
    if (a.companions) a.companions[i + 1] = companion;
  }
}

// Partitions [l, r] (r - l >= 2) around the median of a[l], a[mid], a[r]. After the median-of-three
// exchanges a[l] <= pivot <= a[r] stop both scans, so they never leave the range. Answers (i, j):
// the pivot ends at j, everything left of it is not greater, everything from i on not smaller.
template <typename Companion>
std::pair<std::ptrdiff_t, std::ptrdiff_t> partition(const Arrangement<Companion>& a, std::ptrdiff_t l,
                                                    std::ptrdiff_t r) {
  // Taking the middle key as a candidate splits already sorted input evenly. The pivot waits at l
  // + 1 until the scans have crossed.
  a.exchange((l + r) / 2, l + 1);
  if (a.keys[l] > a.keys[r]) a.exchange(l, r);
  if (a.keys[l + 1] > a.keys[r]) a.exchange(l + 1, r);
  if (a.keys[l] > a.keys[l + 1]) a.exchange(l, l + 1);
  const double pivot = a.keys[l + 1];
  Companion pivotCompanion{};
  if (a.companions) pivotCompanion = a.companions[l + 1];
  std::ptrdiff_t i = l + 1;
  std::ptrdiff_t j = r;
  for (;;) {
    // Both scans stop at keys equal to the pivot, so a run of duplicates is shared between the two
    // parts instead of piling up in one.
    do ++i; while (a.keys[i] < pivot);
    do --j; while (a.keys[j] > pivot);
    if (j < i) break;
    a.exchange(i, j);
  }
  a.keys[l + 1] = a.keys[j];
  a.keys[j] = pivot;
  if (a.companions) {
    a.companions[l + 1] = a.companions[j];
    a.companions[j] = pivotCompanion;
  }
  return {i, j};
}

template <typename Companion>
Expected<void> quicksort(const Arrangement<Companion>& a, std::ptrdiff_t count, const char* overflowMessage) {
  std::array<std::ptrdiff_t, stackCapacity> stack{};
  std::size_t top = 0;
  std::ptrdiff_t l = 0;
  std::ptrdiff_t r = count - 1;
  for (;;) {
    if (r - l < insertionSortLimit) {
      insertionSort(a, l, r);
      if (top == 0) return {};
      // Pops in the reverse order of the pushes: right end first, then left.
      r = stack[--top];
      l = stack[--top];
      continue;
    }
    const auto [i, j] = partition(a, l, r);
    // A waiting range takes two entries, so 25 fit. With d ranges waiting the current one has at
    // most count / 2^d keys, so failing here takes at least 8 * 2^25 = 268,435,456 keys.
    if (top + 2 > stackCapacity) return unexpected(numericalRoutineError(overflowMessage));
    // Push the larger part and go on with the smaller, so that the stack stays logarithmic.
    if (r - i + 1 >= j - l) {
      stack[top++] = i;
      stack[top++] = r;
      r = j - 1;
    } else {
      stack[top++] = l;
      stack[top++] = j - 1;
      l = i;
    }
  }
}

template <typename Companion>
Expected<void> sortWithCompanions(std::vector<double>& keys, std::vector<Companion>& companions) {
  // Runs before the length check, so a single key succeeds even without a companion.
  if (keys.size() < 2) return {};
  if (companions.size() < keys.size())
    return unexpected(numericalRoutineError(
        fmt::format("sort2: {} companions for {} keys", companions.size(), keys.size())));
  return quicksort(Arrangement<Companion>{keys.data(), companions.data()}, static_cast<std::ptrdiff_t>(keys.size()),
                   "NSTACK too small in sort2.");
}

}  // namespace

Expected<void> sortCGFloatArray(std::vector<double>& values) {
  if (values.empty()) return {};
  return quicksort(Arrangement<double>{values.data(), nullptr}, static_cast<std::ptrdiff_t>(values.size()),
                   "NSTACK too small in sort.");
}

Expected<void> sort2CGFloatArray(std::vector<double>& keys, std::vector<double>& companions) {
  return sortWithCompanions(keys, companions);
}

Expected<void> sort2CGFloatArray(std::vector<double>& keys, std::vector<std::int64_t>& companions) {
  return sortWithCompanions(keys, companions);
}

Expected<double> selectIndexSmallestElementFromFloatArray(std::vector<double>& values, std::uint64_t k) {
  if (k < 1 || k > values.size())
    return unexpected(numericalRoutineError(fmt::format("select: k = {} outside 1 ... {}", k, values.size())));
  const Arrangement<double> a{values.data(), nullptr};
  const auto target = static_cast<std::ptrdiff_t>(k - 1);
  std::ptrdiff_t l = 0;
  std::ptrdiff_t r = static_cast<std::ptrdiff_t>(values.size()) - 1;
  while (r > l + 1) {
    const auto [i, j] = partition(a, l, r);
    // When j is the target both lines apply, the range becomes empty and the pivot is the answer.
    // A key left between j and i equals the pivot and is already in place.
    if (j >= target) r = j - 1;
    if (j <= target) l = i;
  }
  // partition needs three keys, so a remaining pair is ordered here.
  if (r == l + 1 && values[r] < values[l]) std::swap(values[l], values[r]);
  return values[target];
}

double medianOfCGFloatArray(std::vector<double>& values) {
  const std::size_t n = values.size();
  if (n == 0) return 0.0;
  if (n == 1) return values[0];
  mustSucceed(sortCGFloatArray(values));
  if (n % 2 == 1) return values[(n - 1) / 2];
  return (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace tessivane
