// Tests of the portions an import window's preview shows, stepping through files of the sizes the
// windows' descriptions name.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tessivane/windows/import/rules/PreviewPortion.h"

namespace tessivane {
namespace {

// The portions shown after selecting the file and then each step (+1 up, -1 down).
std::vector<PreviewPortion> walk(std::uint64_t fileSize, std::uint64_t length, const std::vector<int>& steps) {
  std::vector<PreviewPortion> shown{PreviewPortion::at(0, fileSize, length)};
  for (int step : steps) {
    const PreviewPortion& last = shown.back();
    shown.push_back(PreviewPortion::at(step > 0 ? last.stepUpPosition() : last.stepDownPosition(length), fileSize,
                                       length));
  }
  return shown;
}

TEST(PreviewPortion, StepsThroughFilesOfTheDescribedSizes) {
  constexpr std::uint64_t base = PreviewPortion::baseLength;
  EXPECT_EQ(walk(250'000, base, {+1, +1, +1, -1, -1}),
            (std::vector<PreviewPortion>{{0, 100'000},
                                         {100'000, 200'000},
                                         {150'000, 250'000},
                                         {150'000, 250'000},
                                         {50'000, 150'000},
                                         {0, 100'000}}));
  EXPECT_EQ(walk(40'000, base, {+1, -1, -1}), (std::vector<PreviewPortion>(4, PreviewPortion{0, 40'000})))
      << "a file shorter than a portion is always shown whole";
  EXPECT_EQ(PreviewPortion::at(31'000, 40'000, base), (PreviewPortion{0, 40'000}));
  EXPECT_EQ(walk(0, base, {+1, -1}), (std::vector<PreviewPortion>(3, PreviewPortion{0, 0})));
  EXPECT_EQ(walk(12'000'000, PreviewPortion::massDataLength, {+1, +1}),
            (std::vector<PreviewPortion>{{0, 5'000'000}, {5'000'000, 10'000'000}, {7'000'000, 12'000'000}}));
}

TEST(PreviewPortion, PositionsOutsideTheFileAreClamped) {
  EXPECT_EQ(PreviewPortion::at(-100'000, 250'000, 100'000), (PreviewPortion{0, 100'000}));
  EXPECT_TRUE(PreviewPortion::at(-1, 250'000, 100'000).startsAtFileBeginning());
  EXPECT_EQ(PreviewPortion::at(900'000, 250'000, 100'000), (PreviewPortion{150'000, 250'000}));
  constexpr auto huge = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(PreviewPortion::at(huge, 250'000, 100'000), (PreviewPortion{150'000, 250'000}));
  EXPECT_EQ(PreviewPortion::at(huge - 10, std::numeric_limits<std::uint64_t>::max(), 100),
            (PreviewPortion{static_cast<std::uint64_t>(huge - 10), static_cast<std::uint64_t>(huge - 10) + 100}));
}

TEST(PreviewSliderScale, CoversFilesBeyondTheControlsRange) {
  const PreviewSliderScale small = PreviewSliderScale::forFileSize(250'000);
  EXPECT_EQ(small.bytesPerStep, 1u);
  EXPECT_EQ(small.sliderMaximum(250'000), 250'000);
  EXPECT_EQ(small.bytePosition(123'456), 123'456);
  const std::uint64_t large = std::uint64_t{12} << 30;  // 12 GiB
  const PreviewSliderScale scale = PreviewSliderScale::forFileSize(large);
  EXPECT_LE(scale.sliderMaximum(large), PreviewSliderScale::maximumSliderValue);
  EXPECT_GE(scale.bytePosition(scale.sliderMaximum(large)), static_cast<std::int64_t>(large - scale.bytesPerStep));
  EXPECT_EQ(scale.bytePosition(-5), 0);
}

}  // namespace
}  // namespace tessivane
