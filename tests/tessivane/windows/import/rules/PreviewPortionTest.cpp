// Tests of the portions an import window's preview shows, stepping through files of the sizes the
// windows' descriptions name.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tessivane/windows/import/rules/CentredPortionSlider.h"
#include "tessivane/windows/import/rules/PreviewPortion.h"

namespace tessivane {
namespace {

// The portions shown after selecting the file and then each step (+1 up, -1 down).
std::vector<PreviewPortion> walk(std::uint64_t fileSize, std::uint64_t length, const std::vector<int>& steps) {
  // The portion shown after selecting the file is put in first, so the result has one element more
  // than there are steps, and back() is valid in the first round.
  std::vector<PreviewPortion> shown{PreviewPortion::at(0, fileSize, length)};
  for (int step : steps) {
    // The reference is read only while the argument of push_back is computed. Once push_back has
    // run, the vector may have moved its elements, and the reference must not be used any more.
    const PreviewPortion& last = shown.back();
    // A step up starts where the shown portion ends, so it needs no length. A step down starts one
    // length before the shown start, which can be below zero; at() brings both back into the file.
    shown.push_back(PreviewPortion::at(step > 0 ? last.stepUpPosition() : last.stepDownPosition(length), fileSize,
                                       length));
  }
  return shown;
}

// Each walk is checked as a whole, because a portion clamped at the end of the file changes where
// the following steps down begin.
TEST(PreviewPortion, StepsThroughFilesOfTheDescribedSizes) {
  constexpr std::uint64_t base = PreviewPortion::baseLength;
  // The second step up asks for 200'000, whose portion would end at 300'000, so it is moved back
  // to 150'000. The third asks for 250'000 and lands on the same portion. The steps down then go
  // to 50'000 and to -50'000, which becomes 0; the way back shows other portions than the way out.
  EXPECT_EQ(walk(250'000, base, {+1, +1, +1, -1, -1}),
            (std::vector<PreviewPortion>{{0, 100'000},
                                         {100'000, 200'000},
                                         {150'000, 250'000},
                                         {150'000, 250'000},
                                         {50'000, 150'000},
                                         {0, 100'000}}));
  EXPECT_EQ(walk(40'000, base, {+1, -1, -1}), (std::vector<PreviewPortion>(4, PreviewPortion{0, 40'000})))
      << "a file shorter than a portion is always shown whole";
  // A position inside a file shorter than a portion still gives the whole file, because the last
  // possible start is then 0 and not a negative number.
  EXPECT_EQ(PreviewPortion::at(31'000, 40'000, base), (PreviewPortion{0, 40'000}));
  // An empty file has the empty portion from 0 to 0, and steps in both directions stay there.
  EXPECT_EQ(walk(0, base, {+1, -1}), (std::vector<PreviewPortion>(3, PreviewPortion{0, 0})));
  EXPECT_EQ(walk(300'000, PreviewPortion::searchResultLength, {+1, -1}),
            (std::vector<PreviewPortion>(3, PreviewPortion{0, 300'000})));
  // The second step asks for 10'000'000, but 5'000'000 bytes from there would pass the end, so the
  // portion starts at 7'000'000 and overlaps the one before it by 3'000'000 bytes.
  EXPECT_EQ(walk(12'000'000, PreviewPortion::massDataLength, {+1, +1}),
            (std::vector<PreviewPortion>{{0, 5'000'000}, {5'000'000, 10'000'000}, {7'000'000, 12'000'000}}));
}

// The position is signed, so a step below the start of the file arrives as a negative number and
// not as a huge unsigned one. A position too far on gives the last full portion, not an empty one.
TEST(PreviewPortion, PositionsOutsideTheFileAreClamped) {
  EXPECT_EQ(PreviewPortion::at(-100'000, 250'000, 100'000), (PreviewPortion{0, 100'000}));
  EXPECT_TRUE(PreviewPortion::at(-1, 250'000, 100'000).startsAtFileBeginning());
  EXPECT_EQ(PreviewPortion::at(900'000, 250'000, 100'000), (PreviewPortion{150'000, 250'000}));
  // Adding the portion length to the largest signed position would overflow, so the clamping must
  // get along without that sum in signed arithmetic.
  constexpr auto huge = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(PreviewPortion::at(huge, 250'000, 100'000), (PreviewPortion{150'000, 250'000}));
  // The file is large enough that nothing is clamped. The end lies 90 above the largest signed
  // value, which only the unsigned type of the portion's fields can hold.
  EXPECT_EQ(PreviewPortion::at(huge - 10, std::numeric_limits<std::uint64_t>::max(), 100),
            (PreviewPortion{static_cast<std::uint64_t>(huge - 10), static_cast<std::uint64_t>(huge - 10) + 100}));
}

// The MaxQuant window's slider marks the middle of the portion; its step down goes towards the end
// of the file (the position after the portion), its step up towards the start.
TEST(CentredPortionSlider, FollowsThePortionThroughAFile) {
  constexpr std::uint64_t length = PreviewPortion::searchResultLength;
  // The lists of starts and slider values each have one entry more than the steps, because the
  // portion shown on selecting the file is recorded before the first step.
  struct Case {
    std::uint64_t fileSize;
    CentredPortionSlider range;
    std::vector<int> steps;  // -1 the window's step down (forwards), +1 its step up (backwards)
    std::vector<std::uint64_t> starts;
    std::vector<std::uint64_t> sliderValues;
  };
  // With a portion of 1'000'000 bytes the slider runs from 500'000 to the file size less 500'000.
  // A file of 600'000 bytes is shorter than a portion, so both ends fall on its middle, 300'000.
  // One byte more than a portion gives a range of two values, 500'000 and 500'001.
  const Case cases[] = {
      {3'000'000, {500'000, 2'500'000}, {-1, -1, -1, +1},
       {0, 1'000'000, 2'000'000, 2'000'000, 1'000'000},
       {500'000, 1'500'000, 2'500'000, 2'500'000, 1'500'000}},
      {600'000, {300'000, 300'000}, {-1, +1}, {0, 0, 0}, {300'000, 300'000, 300'000}},
      {1'000'000, {500'000, 500'000}, {-1}, {0, 0}, {500'000, 500'000}},
      {1'000'001, {500'000, 500'001}, {-1}, {0, 1}, {500'000, 500'001}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CentredPortionSlider::forFile(c.fileSize, length), c.range) << c.fileSize;
    std::vector<std::uint64_t> starts;
    std::vector<std::uint64_t> values;
    PreviewPortion shown = PreviewPortion::at(0, c.fileSize, length);
    // The lambda captures by reference, so each call records the portion that is shown at that
    // moment, with its start and its slider value side by side.
    auto record = [&] {
      starts.push_back(shown.start);
      values.push_back(CentredPortionSlider::valueFor(shown));
    };
    record();
    for (int step : c.steps) {
      // The signs are the reverse of those in walk(): here -1 takes stepUpPosition(), the position
      // after the portion, because this window's step down moves towards the end of the file.
      shown = PreviewPortion::at(step < 0 ? shown.stepUpPosition() : shown.stepDownPosition(length), c.fileSize, length);
      record();
    }
    EXPECT_EQ(starts, c.starts) << c.fileSize;
    EXPECT_EQ(values, c.sliderValues) << c.fileSize;
  }
}

TEST(CentredPortionSlider, SliderValueNamesThePortionAroundIt) {
  constexpr std::uint64_t length = PreviewPortion::searchResultLength;
  // The value of the slider is the middle of a portion, so half a length is taken off to get its
  // start: 1'700'000 less 500'000 is 1'200'000. The result may be negative, as for the value 100,
  // and is clamped by at().
  auto shownAt = [](double value, std::uint64_t fileSize) {
    return PreviewPortion::at(CentredPortionSlider::portionPosition(value, length), fileSize, length);
  };
  EXPECT_EQ(shownAt(1'700'000, 3'000'000), (PreviewPortion{1'200'000, 2'200'000}));
  EXPECT_EQ(shownAt(1'700'000.9, 3'000'000), (PreviewPortion{1'200'000, 2'200'000})) << "truncated";
  EXPECT_EQ(shownAt(300'000, 600'000), (PreviewPortion{0, 600'000}));
  EXPECT_EQ(shownAt(100, 3'000'000), (PreviewPortion{0, 1'000'000})) << "not below the file's start";
  // Converting a NaN to an integer is undefined in C++, so it needs a case of its own, which gives
  // the start of the file.
  EXPECT_EQ(CentredPortionSlider::portionPosition(std::nan(""), length), 0);
  // A file beyond 4 GiB: the arithmetic stays in 64 bits.
  const std::uint64_t sixGiB = std::uint64_t{6} << 30;
  const CentredPortionSlider range = CentredPortionSlider::forFile(sixGiB, length);
  // The largest slider value must lead to the last portion and that portion back to the same
  // value. A double holds whole numbers of this size exactly, so nothing is lost on the way
  // through portionPosition().
  EXPECT_EQ(range.maximum, sixGiB - 500'000);
  EXPECT_EQ(shownAt(static_cast<double>(range.maximum), sixGiB), (PreviewPortion{sixGiB - length, sixGiB}));
  EXPECT_EQ(CentredPortionSlider::valueFor(PreviewPortion{sixGiB - length, sixGiB}), range.maximum);
}

// A small file maps one slider step to one byte, so values and positions are the same. A larger
// one needs several bytes per step to keep the slider's maximum within maximumSliderValue.
TEST(PreviewSliderScale, CoversFilesBeyondTheControlsRange) {
  const PreviewSliderScale small = PreviewSliderScale::forFileSize(250'000);
  EXPECT_EQ(small.bytesPerStep, 1u);
  EXPECT_EQ(small.sliderMaximum(250'000), 250'000);
  EXPECT_EQ(small.bytePosition(123'456), 123'456);
  const std::uint64_t large = std::uint64_t{12} << 30;  // 12 GiB
  const PreviewSliderScale scale = PreviewSliderScale::forFileSize(large);
  EXPECT_LE(scale.sliderMaximum(large), PreviewSliderScale::maximumSliderValue);
  // Dividing the size by the bytes per step may leave a remainder, so the slider's last value may
  // fall short of the file's end, but by no more than one step.
  EXPECT_GE(scale.bytePosition(scale.sliderMaximum(large)), static_cast<std::int64_t>(large - scale.bytesPerStep));
  // A negative slider value gives the start of the file.
  EXPECT_EQ(scale.bytePosition(-5), 0);
}

}  // namespace
}  // namespace tessivane
