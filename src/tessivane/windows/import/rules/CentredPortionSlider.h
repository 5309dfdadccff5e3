// CentredPortionSlider - a preview slider that marks the middle of the portion shown rather than its
// start (the MaxQuant import window's): its range runs from the middle of the first portion to the
// middle of the last, so every value names a whole portion of the file.
#pragma once

#include <cstdint>

#include "tessivane/windows/import/rules/PreviewPortion.h"

namespace tessivane {

struct CentredPortionSlider {
  // Byte positions of the slider's ends.
  std::uint64_t minimum = 0;
  std::uint64_t maximum = 0;

  // For a file longer than a portion: half a portion in from either end; else both the file's
  // middle.
  static CentredPortionSlider forFile(std::uint64_t fileSize, std::uint64_t portionLength);
  // The slider's value for a portion: its middle.
  static std::uint64_t valueFor(const PreviewPortion& portion) { return portion.start + portion.byteCount() / 2; }
  // Where the portion whose middle is the slider's value starts: half a portion back, not below 0.
  static std::int64_t portionPosition(double sliderValue, std::uint64_t portionLength);

  friend bool operator==(const CentredPortionSlider&, const CentredPortionSlider&) = default;
};

}  // namespace tessivane
