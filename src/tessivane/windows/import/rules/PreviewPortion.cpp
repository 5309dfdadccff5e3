// PreviewPortion - the bytes an import window's preview shows.
#include "tessivane/windows/import/rules/PreviewPortion.h"

#include <algorithm>
#include <limits>

namespace tessivane {

// Fits a requested offset to a portion inside the file, gives the offsets of the neighbouring
// portions, and scales offsets to an integer slider and back. A step down may give a negative
// position and a step up the file's end; at turns both into a valid portion.
PreviewPortion PreviewPortion::at(std::int64_t position, std::uint64_t fileSize, std::uint64_t length) {
  const std::uint64_t from = position < 0 ? 0 : static_cast<std::uint64_t>(position);
  // min(p + L, size) without overflowing near the top of the range.
  const std::uint64_t end = from >= fileSize || fileSize - from <= length ? fileSize : from + length;
  std::uint64_t start = from;
  // With position 200, length 100 and size 250, end is 250 and only 50 bytes remain, so start
  // moves back to 150. A file shorter than length is shown from 0.
  if (end < from || end - from < length) start = end >= length ? end - length : 0;
  return PreviewPortion{start, end};
}

std::int64_t PreviewPortion::stepDownPosition(std::uint64_t length) const {
  constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(std::min(start, largest)) - static_cast<std::int64_t>(std::min(length, largest));
}

std::int64_t PreviewPortion::stepUpPosition() const {
  constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(std::min(end, largest));
}

PreviewSliderScale PreviewSliderScale::forFileSize(std::uint64_t fileSize) {
  constexpr auto maximum = static_cast<std::uint64_t>(maximumSliderValue);
  // The added 1 keeps the file's end within the slider: 5,000,000,000 bytes give 3 bytes per step
  // and a slider maximum of 1,666,666,666.
  return PreviewSliderScale{fileSize <= maximum ? 1 : fileSize / maximum + 1};
}

int PreviewSliderScale::sliderValue(std::uint64_t bytePosition) const {
  return static_cast<int>(std::min<std::uint64_t>(bytePosition / bytesPerStep, maximumSliderValue));
}

std::int64_t PreviewSliderScale::bytePosition(int sliderValue) const {
  if (sliderValue <= 0) return 0;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(sliderValue) * bytesPerStep);
}

}  // namespace tessivane
