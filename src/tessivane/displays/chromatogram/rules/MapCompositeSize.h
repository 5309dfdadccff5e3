// MapCompositeSize - the size of the image in which a map pane merges its base map and its overlays.
#pragma once

#include <optional>

namespace tessivane {

struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// Nine tenths of the base map's bitmap in each direction, rounded to whole pixels; 200 x 200 when the
// base map has no bitmap yet.
PixelSize mapCompositeSize(std::optional<PixelSize> baseBitmap);

}  // namespace tessivane
