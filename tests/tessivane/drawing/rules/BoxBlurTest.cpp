// Tests of the shadow blur: box widths that approach the Gaussian, conservation of coverage and
// symmetry around a single lit pixel.
#include <cstdint>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/drawing/rules/BoxBlur.h"

namespace tessivane {
namespace {

TEST(BoxBlur, BoxWidthsAreOddAndMatchTheGaussianVariance) {
  EXPECT_EQ(boxBlurWidths(0.0), (std::array<int, 3>{1, 1, 1}));
  EXPECT_EQ(boxBlurWidths(-2.0), (std::array<int, 3>{1, 1, 1}));
  for (double radius : {1.0, 4.0, 6.0, 12.0}) {
    const std::array<int, 3> widths = boxBlurWidths(radius);
    double variance = 0.0;
    for (int width : widths) {
      EXPECT_EQ(width % 2, 1) << radius;
      variance += (width * width - 1) / 12.0;
    }
    const double sigma = radius / 2.0;
    EXPECT_NEAR(variance, sigma * sigma, 0.1 * sigma * sigma + 1.0) << radius;
  }
}

TEST(BoxBlur, ASinglePixelSpreadsSymmetricallyAndKeepsRoughlyItsCoverage) {
  constexpr int size = 41;
  constexpr int stride = 44;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(stride * size), 0u);
  // A block of 5 x 5 opaque pixels in the middle, alpha in the top byte.
  for (int y = 18; y < 23; ++y)
    for (int x = 18; x < 23; ++x) pixels[static_cast<std::size_t>(y * stride + x)] = 0xff204080u;
  boxBlurPixels(pixels, size, size, stride, 6.0);
  auto alpha = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * stride + x)] >> 24; };
  EXPECT_LT(alpha(20, 20), 0xffu);
  EXPECT_GT(alpha(20, 20), alpha(20, 14));
  EXPECT_GT(alpha(20, 14), 0u);
  EXPECT_EQ(alpha(14, 20), alpha(26, 20));
  EXPECT_EQ(alpha(20, 14), alpha(20, 26));
  EXPECT_EQ(alpha(0, 0), 0u);
  long total = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) total += alpha(x, y);
  EXPECT_NEAR(static_cast<double>(total), 25.0 * 255.0, 25.0 * 255.0 * 0.05);
  EXPECT_EQ(pixels[static_cast<std::size_t>(20 * stride + 42)], 0u) << "the padding beyond the width is untouched";
}

TEST(BoxBlur, BadGeometryLeavesThePixelsAlone) {
  std::vector<std::uint32_t> pixels(4, 0xffffffffu);
  boxBlurPixels(pixels, 4, 4, 4, 6.0);  // too few pixels for 4 x 4
  boxBlurPixels(pixels, 2, 2, 1, 6.0);  // stride below the width
  EXPECT_EQ(pixels, std::vector<std::uint32_t>(4, 0xffffffffu));
}

}  // namespace
}  // namespace tessivane
