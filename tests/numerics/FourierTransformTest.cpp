// Tests of the Fourier transforms against the defining sums.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <bit>
#include <random>

#include "numerics/FourierTransform.h"

namespace tessivane {
namespace {

// F_k = sum_j y_j e^(+2 pi i jk / N), straight from the definition.
std::complex<double> directTransform(const std::vector<double>& y, std::size_t k) {
  std::complex<double> sum;
  const double n = static_cast<double>(y.size());
  // The exponent carries a plus sign, which the transform under test has to share; a minus sign
  // would flip all imaginary parts.
  for (std::size_t j = 0; j < y.size(); ++j) sum += y[j] * std::polar(1.0, 2.0 * M_PI * double(j * k) / n);
  return sum;
}

std::vector<double> randomValues(std::size_t count) {
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937 generator(7);
  std::uniform_real_distribution<double> distribution(-1.0, 1.0);
  std::vector<double> values(count);
  for (double& v : values) v = distribution(generator);
  return values;
}

TEST(FourierTransform, MatchesTheDefiningSumInThePackedLayout) {
  // All sizes are powers of two, so no padding takes place and the result keeps the length n.
  for (std::size_t n : {2u, 4u, 8u, 64u, 1024u}) {
    const std::vector<double> samples = randomValues(n);
    std::vector<double> transformed = samples;
    fourierTranformWithEquidistantXAndCGFloatYValues(transformed);
    ASSERT_EQ(transformed.size(), n);
    EXPECT_NEAR(transformed[0], directTransform(samples, 0).real(), 1e-9) << n;
    // For real input F_0 and F_(n/2) have no imaginary part. Both fit into the first two slots,
    // and n doubles are enough for the n/2 + 1 coefficients from 0 to n/2.
    EXPECT_NEAR(transformed[1], directTransform(samples, n / 2).real(), 1e-9) << n;
    for (std::size_t k = 1; k < n / 2; ++k) {
      const std::complex<double> expected = directTransform(samples, k);
      EXPECT_NEAR(transformed[2 * k], expected.real(), 1e-9) << n << " k " << k;
      EXPECT_NEAR(transformed[2 * k + 1], expected.imag(), 1e-9) << n << " k " << k;
    }
  }
}

TEST(FourierTransform, ConstantAndMirrorPadding) {
  std::vector<double> ones{1, 1, 1, 1};
  fourierTranformWithEquidistantXAndCGFloatYValues(ones);
  // Slot 0 holds the sum of the four ones; the forward transform does not divide by N.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(ones[i], i == 0 ? 4.0 : 0.0, 1e-15) << i;

  std::vector<double> three{1, 2, 3};
  // Three values are extended to four by mirroring at the end, which repeats the 3. Both calls
  // then transform the same numbers, so exact equality is expected.
  std::vector<double> padded{1, 2, 3, 3};
  fourierTranformWithEquidistantXAndCGFloatYValues(three);
  fourierTranformWithEquidistantXAndCGFloatYValues(padded);
  EXPECT_EQ(three, padded);

  std::vector<double> one{5};
  fourierTranformWithEquidistantXAndCGFloatYValues(one);
  // A single value is extended to 5, 5: the sum is 10 and the alternating sum is 0.
  EXPECT_EQ(one, (std::vector<double>{10, 0}));
  std::vector<double> none;
  fourierTranformWithEquidistantXAndCGFloatYValues(none);
  EXPECT_TRUE(none.empty());
}

TEST(FourierTransform, InverseGivesTheExtendedDataBack) {
  for (std::size_t n : {1u, 3u, 4u, 100u, 4096u}) {
    std::vector<double> values = randomValues(n);
    std::vector<double> extended = values;
    // Builds the expected padding, the data read backwards from the end: 100 values grow to 128
    // with values[99] down to values[72]. A single value needs its own case because bit_ceil(1) is
    // 1 while the transform works on two.
    for (std::size_t k = 0; extended.size() < (n == 1 ? 2 : std::bit_ceil(n)); ++k) extended.push_back(values[n - 1 - k]);
    fourierTranformWithEquidistantXAndCGFloatYValues(values);
    // The round trip must restore the amplitudes as well, so one of the two calls, or both
    // together, has to take out the factor N. The padding stays in the result.
    reverseFourierTranformWithEquidistantXAndCGFloatYValues(values);
    ASSERT_EQ(values.size(), extended.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], extended[i], 1e-12) << n << " " << i;
  }
}

TEST(FourierTransform, ComplexTransformOfAUnitImpulse) {
  // The shifted impulse at position 1 transforms to e^(2 pi i k / n).
  std::vector<double> data(16, 0.0);
  // Real and imaginary parts alternate, so 16 doubles hold 8 complex values and slot 2 is the real
  // part of element 1.
  data[2] = 1.0;
  complexFourierTransform(data, TransformDirection::forward);
  for (std::size_t k = 0; k < 8; ++k) {
    // For k = 2 the angle is pi / 2, so slots 4 and 5 should hold 0 and 1.
    EXPECT_NEAR(data[2 * k], std::cos(2 * M_PI * k / 8.0), 1e-14) << k;
    EXPECT_NEAR(data[2 * k + 1], std::sin(2 * M_PI * k / 8.0), 1e-14) << k;
  }
}

}  // namespace
}  // namespace tessivane
