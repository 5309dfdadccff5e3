/*
 * Sizes the merged image from the base bitmap, so that 333 x 101 becomes 300 x 91, with a fixed
 * fallback.
 */
#include "tessivane/displays/chromatogram/rules/MapCompositeSize.h"

#include <cmath>

namespace tessivane {

PixelSize mapCompositeSize(std::optional<PixelSize> baseBitmap) {
  if (!baseBitmap) return PixelSize{200, 200};
  return PixelSize{static_cast<int>(std::lround(baseBitmap->width * 0.9)),
                   static_cast<int>(std::lround(baseBitmap->height * 0.9))};
}

}  // namespace tessivane
