/*
 * Turns isotope ratios into stacked bands in one pass, after checking that the ratios and the
 * colour count can give a picture at all.
 */
#include "tessivane/windows/panels/rules/IsotopeBarPicture.h"

#include <cmath>

namespace tessivane {
namespace {

bool canBePictured(std::span<const double> ratios, double sum) {
  for (const double ratio : ratios) {
    if (!std::isfinite(ratio) || ratio < 0.0) return false;
  }
  // Finite ratios can still overflow in the sum, and no ratios at all give a sum of 0.
  return std::isfinite(sum) && sum > 0.0;
}

}  // namespace

std::vector<IsotopeBand> IsotopeBarPicture::bands(std::span<const double> ratios, std::size_t colourStackSize) {
  double sum = 0.0;
  for (const double ratio : ratios) sum += ratio;
  std::vector<IsotopeBand> result;
  if (colourStackSize == 0 || !canBePictured(ratios, sum)) return result;

  const double scale = height / sum;
  // Measured from the bottom as the bars are laid out: the first band ends at the top edge.
  double bottom = height;
  for (std::size_t index = 0; index < ratios.size(); ++index) {
    const double bandHeight = std::round(ratios[index] * scale);
    bottom = std::trunc(bottom - bandHeight);
    if (bandHeight <= 0.0) continue;
    // The index counts bands of height 0 too, so leaving one out does not shift the later colours;
    // three colours give 2, 1, 0, 2.
    const std::size_t colour = colourStackSize - 1 - (index % colourStackSize);
    // Ratios 2 and 1 give heights 20 and 10, bottoms 10 and 0, and so tops 0 and 20.
    const int top = height - static_cast<int>(bottom + bandHeight);
    result.push_back({top, static_cast<int>(bandHeight), colour});
  }
  return result;
}

}  // namespace tessivane
