// ProfileLagScores: every lag scores exactly (bit for bit) as when its sums are run alone over
// the grid, whichever way the scores are computed.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "numerics/chemistry/ProfileLagScores.h"

namespace tessivane {
namespace {

// One lag alone: the sums in ascending grid order.
double lagScoreAlone(const std::vector<double>& data, const std::vector<double>& model, std::int64_t lag,
                     bool meanDifference) {
  const auto n = static_cast<std::int64_t>(data.size());
  const std::int64_t first = std::max<std::int64_t>(0, lag);
  const std::int64_t end = std::min(n, n + lag);
  if (end <= first) return 0.0;
  double differences = 0.0, products = 0.0, dataSum = 0.0, modelSum = 0.0;
  for (std::int64_t j = first; j < end; ++j) {
    const double d = data[static_cast<std::size_t>(j)];
    const double m = model[static_cast<std::size_t>(j - lag)];
    differences += std::fabs(d - m);
    products += d * m;
    dataSum += d;
    modelSum += m;
  }
  if (meanDifference) return differences / static_cast<double>(end - first);
  const double norm = dataSum * modelSum;
  return norm == 0.0 ? 0.0 : products / norm;
}

// Bit for bit, but any NaN as any other: which of two NaN operands an addition passes on (and so
// the sign of a NaN score) follows the operand order the compiler picks, and a NaN score loses
// every comparison whatever its bits.
bool sameBits(double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

// Data with noise everywhere; a model of narrow peaks on exact zeros, as a resampled isotope
// pattern is.
struct LagCase {
  std::vector<double> data;
  std::vector<double> model;
};

LagCase randomCase(std::mt19937_64& random, std::size_t n) {
  std::uniform_real_distribution<double> noise(0.0, 0.3);
  std::uniform_real_distribution<double> height(0.5, 10.0);
  LagCase lagCase{std::vector<double>(n), std::vector<double>(n, 0.0)};
  for (double& d : lagCase.data) d = noise(random);
  for (std::size_t centre = 3; centre + 3 < n; centre += 17) {
    const double h = height(random);
    for (std::size_t i = centre - 3; i <= centre + 3; ++i) {
      const double offset = static_cast<double>(i) - static_cast<double>(centre);
      lagCase.model[i] = h * std::exp(-0.5 * offset * offset);
      lagCase.data[i] += 0.9 * lagCase.model[i];
    }
  }
  return lagCase;
}

TEST(ProfileLagScores, EveryLagScoresAsWhenSummedAlone) {
  std::mt19937_64 random(7);
  for (std::size_t n : {1u, 2u, 7u, 40u, 300u}) {
    const LagCase lagCase = randomCase(random, n);
    const auto size = static_cast<std::int64_t>(n);
    // Lags ascending across three ranges, beyond the grid on both sides included.
    std::vector<std::int64_t> lags;
    for (std::int64_t c = -1; c <= 1; ++c)
      for (std::int64_t lag = c * (size / 2 + 3) - 4; lag < c * (size / 2 + 3) + 4; ++lag) lags.push_back(lag);
    for (bool meanDifference : {false, true}) {
      const std::vector<double> scores = profileLagScores(lagCase.data, lagCase.model, lags, meanDifference);
      ASSERT_EQ(scores.size(), lags.size());
      for (std::size_t k = 0; k < lags.size(); ++k)
        EXPECT_TRUE(sameBits(scores[k], lagScoreAlone(lagCase.data, lagCase.model, lags[k], meanDifference)))
            << "n " << n << " lag " << lags[k] << (meanDifference ? " mean difference" : " overlap");
    }
  }
}

TEST(ProfileLagScores, DataThatAreNotFiniteScoreAsAlone) {
  std::mt19937_64 random(11);
  LagCase lagCase = randomCase(random, 60);
  lagCase.data[20] = std::numeric_limits<double>::infinity();
  lagCase.data[41] = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::int64_t> lags{-30, -5, 0, 3, 25, 59, 70};
  const std::vector<double> scores = profileLagScores(lagCase.data, lagCase.model, lags, false);
  for (std::size_t k = 0; k < lags.size(); ++k)
    EXPECT_TRUE(sameBits(scores[k], lagScoreAlone(lagCase.data, lagCase.model, lags[k], false))) << lags[k];
}

TEST(ProfileLagScores, NoOverlapOrAZeroSumScoresZero) {
  const std::vector<double> data{0.0, 0.0, 0.0, 0.0};
  const std::vector<double> model{0.0, 1.0, 2.0, 0.0};
  const std::vector<std::int64_t> lags{-4, -1, 0, 2, 4};
  EXPECT_EQ(profileLagScores(data, model, lags, false), std::vector<double>(5, 0.0));
  EXPECT_EQ(profileLagScores(data, model, lags, true), (std::vector<double>{0.0, 1.0, 0.75, 0.5, 0.0}));
}

}  // namespace
}  // namespace tessivane
