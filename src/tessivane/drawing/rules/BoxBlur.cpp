// BoxBlur - three box blurs approximating a Gaussian.
#include "tessivane/drawing/rules/BoxBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessivane {
namespace {

// One box blur of the given radius along a line of count pixels, read at step apart; the result
// goes back in place through scratch.
void boxBlurLine(std::uint32_t* line, int count, int step, int radius, std::vector<std::uint32_t>& scratch) {
  const int window = 2 * radius + 1;
  scratch.resize(static_cast<std::size_t>(count));
  // Works from a copy, since pixels already overwritten in line are still needed when they leave
  // the window.
  for (int i = 0; i < count; ++i) scratch[static_cast<std::size_t>(i)] = line[static_cast<std::ptrdiff_t>(i) * step];
  std::array<std::uint32_t, 4> sums{};
  // A sign of -1 wraps to the largest unsigned value, and modular arithmetic makes that a
  // subtraction. Only pixels added earlier are taken out, so a sum doesn't fall below zero.
  auto add = [&](std::uint32_t pixel, int sign) {
    for (int channel = 0; channel < 4; ++channel)
      sums[static_cast<std::size_t>(channel)] += static_cast<std::uint32_t>(sign) * ((pixel >> (8 * channel)) & 0xffu);
  };
  // Fills the window up to the pixel before the first entering one: with radius 2, pixels 0 and 1
  // are added here, 2 enters at i = 0, and 0 leaves at i = 3.
  for (int i = 0; i < std::min(radius, count); ++i) add(scratch[static_cast<std::size_t>(i)], 1);
  for (int i = 0; i < count; ++i) {
    const int entering = i + radius;
    const int leaving = i - radius - 1;
    if (entering < count) add(scratch[static_cast<std::size_t>(entering)], 1);
    if (leaving >= 0) add(scratch[static_cast<std::size_t>(leaving)], -1);
    std::uint32_t pixel = 0;
    for (int channel = 0; channel < 4; ++channel) {
      // Divides by the full window even near the ends, so pixels outside the line count as zero
      // and edges fade. Half the window is added to round to nearest.
      const std::uint32_t mean = (sums[static_cast<std::size_t>(channel)] + static_cast<std::uint32_t>(window / 2)) /
                                 static_cast<std::uint32_t>(window);
      pixel |= std::min<std::uint32_t>(mean, 0xffu) << (8 * channel);
    }
    line[static_cast<std::ptrdiff_t>(i) * step] = pixel;
  }
}

}  // namespace

// Picks odd widths, so that each box is centred on a pixel. For radius 4, sigma is 2 and the ideal
// width 4.12, giving 3 and 5; lowerCount is 1.5, rounded to 2, so the result is 3, 3, 5.
std::array<int, 3> boxBlurWidths(double blurRadius) {
  if (!(blurRadius > 0.0) || !std::isfinite(blurRadius)) return {1, 1, 1};
  constexpr int passes = 3;
  const double sigma = blurRadius / 2.0;
  const double idealWidth = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
  int lower = static_cast<int>(std::floor(idealWidth));
  if (lower % 2 == 0) --lower;
  lower = std::max(lower, 1);
  const int upper = lower + 2;
  const double lowerCount = (12.0 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes) /
                            (-4.0 * lower - 4.0);
  const int lowerPasses = std::clamp(static_cast<int>(std::lround(lowerCount)), 0, passes);
  std::array<int, 3> widths{};
  for (int i = 0; i < passes; ++i) widths[static_cast<std::size_t>(i)] = i < lowerPasses ? lower : upper;
  return widths;
}

void boxBlurPixels(std::span<std::uint32_t> pixels, int width, int height, int stride, double blurRadius) {
  if (width <= 0 || height <= 0 || stride < width) return;
  // The stride counts pixels, and the last row needs only its width: 8 by 3 at stride 10 needs 28.
  if (pixels.size() < static_cast<std::size_t>(stride) * static_cast<std::size_t>(height - 1) + static_cast<std::size_t>(width))
    return;
  std::vector<std::uint32_t> scratch;
  for (int boxWidth : boxBlurWidths(blurRadius)) {
    const int radius = (boxWidth - 1) / 2;
    // A box one pixel wide changes nothing.
    if (radius == 0) continue;
    for (int row = 0; row < height; ++row)
      boxBlurLine(pixels.data() + static_cast<std::ptrdiff_t>(row) * stride, width, 1, radius, scratch);
    for (int column = 0; column < width; ++column)
      boxBlurLine(pixels.data() + column, height, stride, radius, scratch);
  }
}

}  // namespace tessivane
