// BoxBlur - the blur of drawn shadows: three box blurs in a row, horizontal then vertical each time,
// which come close to a Gaussian blur whose standard deviation is half the shadow's blur radius.
// Works on 32-bit pixels of four 8-bit channels (premultiplied ARGB, any channel order); outside
// the image counts as transparent.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tessivane {

// The widths (odd, at least 1) of the three boxes for a blur radius; 1 means no blur.
std::array<int, 3> boxBlurWidths(double blurRadius);

// Blurs width x height pixels in place; a row holds stride pixels (stride >= width).
void boxBlurPixels(std::span<std::uint32_t> pixels, int width, int height, int stride, double blurRadius);

}  // namespace tessivane
