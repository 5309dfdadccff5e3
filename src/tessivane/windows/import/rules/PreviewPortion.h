// PreviewPortion - which bytes of a file an import window's preview shows: one portion of a fixed
// length at a time, moved back near the end of the file so that it still holds a whole portion
// where the file is that long, and the steps to the portions before and after it.
#pragma once

#include <cstdint>

namespace tessivane {

struct PreviewPortion {
  // Portion lengths: the import window base, the search result and MaxQuant import windows, and the
  // MS data import window.
  static constexpr std::uint64_t baseLength = 100'000;
  static constexpr std::uint64_t searchResultLength = 1'000'000;
  static constexpr std::uint64_t massDataLength = 5'000'000;

  std::uint64_t start = 0;  // offset of the first byte shown
  std::uint64_t end = 0;    // offset just behind the last byte shown

  // The portion of length bytes asked for at position (0 when negative) in a file of fileSize
  // bytes.
  static PreviewPortion at(std::int64_t position, std::uint64_t fileSize, std::uint64_t length);

  std::uint64_t byteCount() const { return end - start; }
  // Whether the portion begins with the file's first byte (where highlights of the file's head
  // apply).
  bool startsAtFileBeginning() const { return start == 0; }
  // The positions the step actions load: a portion back from the start, and the end.
  std::int64_t stepDownPosition(std::uint64_t length) const;
  std::int64_t stepUpPosition() const;

  friend bool operator==(const PreviewPortion&, const PreviewPortion&) = default;
};

// A slider over a file of any size: a control's integer range is 31 bits, so positions are
// counted in units of `bytesPerStep` bytes.
struct PreviewSliderScale {
  static constexpr std::int64_t maximumSliderValue = 2'000'000'000;

  std::uint64_t bytesPerStep = 1;

  static PreviewSliderScale forFileSize(std::uint64_t fileSize);
  int sliderValue(std::uint64_t bytePosition) const;
  int sliderMaximum(std::uint64_t fileSize) const { return sliderValue(fileSize); }
  std::int64_t bytePosition(int sliderValue) const;
};

}  // namespace tessivane
