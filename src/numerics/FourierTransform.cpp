// FourierTransform - discrete Fourier transforms of real and complex data in place.
#include "numerics/FourierTransform.h"

#include <bit>
#include <cmath>
#include <memory>
#include <utility>

namespace tessivane {
namespace {

constexpr double twoPi = 6.28318530717959;

double sign(TransformDirection direction) { return static_cast<double>(static_cast<int>(direction)); }

// Puts complex value j at the bit-reversed position of j.
void reorderBitReversed(std::span<double> data, std::size_t pairs) {
  std::size_t reversed = 0;
  for (std::size_t j = 0; j < pairs; ++j) {
    if (j < reversed) {
      std::swap(data[2 * j], data[2 * reversed]);
      std::swap(data[2 * j + 1], data[2 * reversed + 1]);
    }
    std::size_t bit = pairs >> 1;
    while (bit != 0 && (reversed & bit) != 0) {
      reversed ^= bit;
      bit >>= 1;
    }
    reversed |= bit;
  }
}

// A unit complex number advanced by a fixed angle through w <- w + w (cos t - 1, sin t) in the form
// w (1 + (-2 sin^2 (t/2) + i sin t)), which keeps full precision for small angles.
struct Rotation {
  double re = 1.0, im = 0.0;
  double halfAngleTerm, sinAngle;
  explicit Rotation(double angle) : halfAngleTerm(-2.0 * std::sin(0.5 * angle) * std::sin(0.5 * angle)), sinAngle(std::sin(angle)) {}
  void advance() {
    const double oldRe = re;
    re += oldRe * halfAngleTerm - im * sinAngle;
    im += im * halfAngleTerm + oldRe * sinAngle;
  }
};

// Separates the transform Z of z_k = y_2k + i y_2k+1 into the transform F of the real y:
// with E_m = (Z_m + conj Z_(N/2-m)) / 2 and O_m = (Z_m - conj Z_(N/2-m)) / 2i, F_m = E_m + W^m O_m
// (W = e^(2 pi i / N)), and F_(N/2-m) follows from the same pair.
void splitHalfLengthTransform(std::span<double> data, double angleSign) {
  const std::size_t n = data.size();
  const std::size_t half = n / 2;
  Rotation w(angleSign * twoPi / static_cast<double>(n));
  for (std::size_t m = 1; m <= half / 2; ++m) {
    w.advance();
    const std::size_t mirror = half - m;
    const double zRe = data[2 * m], zIm = data[2 * m + 1];
    const double cRe = data[2 * mirror], cIm = -data[2 * mirror + 1];  // conj Z_(N/2-m)
    const double eRe = 0.5 * (zRe + cRe), eIm = 0.5 * (zIm + cIm);
    const double oRe = 0.5 * (zIm - cIm), oIm = -0.5 * (zRe - cRe);  // (Z - conj) / 2i
    const double tRe = w.re * oRe - w.im * oIm, tIm = w.re * oIm + w.im * oRe;
    data[2 * m] = eRe + tRe;
    data[2 * m + 1] = eIm + tIm;
    // F_(N/2-m) = conj(E_m) - conj(W^m O_m), since E and O of the mirror are their conjugates and
    // W^(N/2-m) = -conj(W^m).
    data[2 * mirror] = eRe - tRe;
    data[2 * mirror + 1] = -(eIm - tIm);
  }
  const double re0 = data[0], im0 = data[1];
  data[0] = re0 + im0;
  data[1] = re0 - im0;
}

// The inverse of the split: recovers Z_m = E_m + i O_m from F.
void joinHalfLengthTransform(std::span<double> data) {
  const std::size_t n = data.size();
  const std::size_t half = n / 2;
  Rotation w(-twoPi / static_cast<double>(n));  // conj W
  for (std::size_t m = 1; m <= half / 2; ++m) {
    w.advance();
    const std::size_t mirror = half - m;
    const double fRe = data[2 * m], fIm = data[2 * m + 1];
    const double cRe = data[2 * mirror], cIm = -data[2 * mirror + 1];  // conj F_(N/2-m)
    const double eRe = 0.5 * (fRe + cRe), eIm = 0.5 * (fIm + cIm);
    const double dRe = 0.5 * (fRe - cRe), dIm = 0.5 * (fIm - cIm);  // W^m O_m
    const double oRe = w.re * dRe - w.im * dIm, oIm = w.re * dIm + w.im * dRe;
    // Z_m = E_m + i O_m; Z_(N/2-m) = conj(E_m) + i conj(O_m).
    data[2 * m] = eRe - oIm;
    data[2 * m + 1] = eIm + oRe;
    data[2 * mirror] = eRe + oIm;
    data[2 * mirror + 1] = -eIm + oRe;
  }
  const double f0 = data[0], fHalf = data[1];
  data[0] = 0.5 * (f0 + fHalf);
  data[1] = 0.5 * (f0 - fHalf);
}

void padByMirroring(std::vector<double>& values) {
  const std::size_t n = values.size();
  const std::size_t padded = n == 1 ? 2 : std::bit_ceil(n);
  values.reserve(padded);
  for (std::size_t k = 0; n + k < padded; ++k) values.push_back(values[n - 1 - k]);
}

}  // namespace

void complexFourierTransform(std::span<double> data, TransformDirection direction) {
  const std::size_t pairs = data.size() / 2;
  reorderBitReversed(data, pairs);
  if (pairs < 2) return;
  // Twiddle factors e^(+-2 pi i k / pairs) for k < pairs / 2, computed directly for accuracy; a pass
  // that combines sub-transforms of `span` pairs uses every (pairs / 2 span)-th of them.
  const std::unique_ptr<double[]> twiddles = std::make_unique_for_overwrite<double[]>(pairs);
  const double angle = sign(direction) * twoPi / static_cast<double>(pairs);
  for (std::size_t k = 0; k < pairs / 2; ++k) {
    twiddles[2 * k] = std::cos(angle * static_cast<double>(k));
    twiddles[2 * k + 1] = std::sin(angle * static_cast<double>(k));
  }
  for (std::size_t span = 1; span < pairs; span *= 2) {
    const std::size_t stride = pairs / (2 * span);
    for (std::size_t block = 0; block < pairs; block += 2 * span) {
      for (std::size_t m = 0; m < span; ++m) {
        const double wRe = twiddles[2 * m * stride];
        const double wIm = twiddles[2 * m * stride + 1];
        const std::size_t i = block + m;
        const std::size_t j = i + span;
        const double tRe = wRe * data[2 * j] - wIm * data[2 * j + 1];
        const double tIm = wRe * data[2 * j + 1] + wIm * data[2 * j];
        data[2 * j] = data[2 * i] - tRe;
        data[2 * j + 1] = data[2 * i + 1] - tIm;
        data[2 * i] += tRe;
        data[2 * i + 1] += tIm;
      }
    }
  }
}

void realFourierTransform(std::span<double> values, TransformDirection direction) {
  if (direction == TransformDirection::forward) {
    complexFourierTransform(values, direction);
    splitHalfLengthTransform(values, 1.0);
  } else {
    joinHalfLengthTransform(values);
    complexFourierTransform(values, direction);
  }
}

void fourierTranformWithEquidistantXAndCGFloatYValues(std::vector<double>& values) {
  if (values.empty()) return;
  padByMirroring(values);
  realFourierTransform(values, TransformDirection::forward);
}

void reverseFourierTranformWithEquidistantXAndCGFloatYValues(std::vector<double>& values) {
  if (values.empty()) return;
  padByMirroring(values);
  realFourierTransform(values, TransformDirection::inverse);
  const double scale = 2.0 / static_cast<double>(values.size());
  for (double& v : values) v *= scale;
}

}  // namespace tessivane
