// CentredPortionSlider - a preview slider that marks the middle of the portion shown.
#include "tessivane/windows/import/rules/CentredPortionSlider.h"

#include <cmath>
#include <limits>

namespace tessivane {

CentredPortionSlider CentredPortionSlider::forFile(std::uint64_t fileSize, std::uint64_t portionLength) {
  if (fileSize > portionLength) return {portionLength / 2, fileSize - portionLength / 2};
  return {fileSize / 2, fileSize / 2};
}

std::int64_t CentredPortionSlider::portionPosition(double sliderValue, std::uint64_t portionLength) {
  const double start = std::trunc(sliderValue - static_cast<double>(portionLength / 2));
  if (!(start > 0.0)) return 0;  // also a value that is not a number
  constexpr auto largest = static_cast<double>(std::numeric_limits<std::int64_t>::max());
  return start >= largest ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(start);
}

}  // namespace tessivane
