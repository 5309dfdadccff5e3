// FourierTransform - the discrete Fourier transform of real equidistant data in place, its
// inverse, and the radix-2 transforms behind them.
//
// Layout of N = 2^p real values after the forward transform: element 0 = F_0, element 1 = F_N/2
// (both real), elements 2k and 2k + 1 = real and imaginary part of F_k for k = 1 ... N/2 - 1, with
// F_k = sum_j y_j e^(+2 pi i j k / N) and no normalisation.
#pragma once

#include <span>
#include <vector>

namespace tessivane {

enum class TransformDirection : int { forward = 1, inverse = -1 };

// In place over interleaved (real, imaginary) pairs; the number of pairs must be a power of two.
// Kernel e^(+2 pi i jk / n) forward, e^(-2 pi i jk / n) inverse; no normalisation.
void complexFourierTransform(std::span<double> interleaved, TransformDirection direction);

// In place over N = 2^p real values (N >= 2). Forward leaves the layout above; inverse takes the
// layout and leaves N/2 times the samples.
void realFourierTransform(std::span<double> values, TransformDirection direction);

// Pads the data to a power of two (at least 2) by mirroring its end (appended value k is
// y_(n-1-k)), then transforms forward. Nothing happens to no data.
void fourierTranformWithEquidistantXAndCGFloatYValues(std::vector<double>& values);

// The inverse: the same padding, the inverse transform, and the factor 2/N, so that it undoes the
// forward transform.
void reverseFourierTranformWithEquidistantXAndCGFloatYValues(std::vector<double>& values);

}  // namespace tessivane
