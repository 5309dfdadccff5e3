// DataPointsThreshold - the intensity threshold S of a data points file: records whose magnitude
// exceeds S are flagged (a gap follows), and every stored intensity is clamped to [-S, S].
#pragma once

#include <optional>

namespace tessivane {

// The threshold for points whose intensities lie in [yMin, yMax]: the larger magnitude rounded
// to single precision. Two adjustments keep flagged records readable: a threshold of 0 (every
// intensity 0) becomes the smallest normal float, and one whose double S + S overflows single
// precision becomes the largest that does not (larger intensities are then clamped to it).
float encodingThresholdForIntensities(double yMax, double yMin);

// The threshold a spectrum's file was written with: its stored threshold, or for spectra stored
// before the threshold was kept, its yMax in single precision; nullopt when it has neither.
std::optional<float> thresholdOfStoredSpectrum(std::optional<float> storedYMax, std::optional<double> yMax);

// True when flagged and unflagged records can be told apart: S is a positive normal float and
// S + S is finite in single precision.
bool isUsableThreshold(float threshold);

}  // namespace tessivane
