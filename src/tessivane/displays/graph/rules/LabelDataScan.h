// LabelDataScan - the chromatographic data point that a label's text stands for, offered when a
// label is dragged out with the Option key.
//
// The text is cleaned of every space (" "); line breaks and other characters stay and separate
// numbers, so two numbers separated only by spaces merge into one. Each number is found by
// skipping to the next decimal digit (signs and a leading point are skipped too) and read as a
// single-precision value. A text without numbers gives zeros.
#pragma once

#include <string_view>

namespace tessivane {

struct LabelDataPoint {
  double mz = 0.0;
  double intensity = 0.0;
  double time = 0.0;
  friend bool operator==(const LabelDataPoint&, const LabelDataPoint&) = default;
};

// Which pane a spectrum label lies on decides what its first number means; the pane's exact class
// counts, not a subclass.
enum class SpectrumLabelPane { spectrum, chromatogramSpectrum, other };

// The first number is the m/z on a spectrum pane (the time is then the middle of the spectrum's time
// range t0..t1) and the time on a chromatogram-spectrum pane (the m/z is then the middle of its
// second range t0..t1); any other pane gives 0 for both. The second number is the intensity.
LabelDataPoint spectrumLabelDataPoint(std::string_view text, SpectrumLabelPane pane, float t0, float t1);

// Up to three numbers: with three, m/z, intensity and time; with fewer, m/z and time, intensity 0.
LabelDataPoint mapLabelDataPoint(std::string_view text);

}  // namespace tessivane
