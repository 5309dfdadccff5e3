// ProfileLagScores - lag scores of a model profile against data, summed lag by lag in grid order.
#include "numerics/chemistry/ProfileLagScores.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "numerics/Avx2Clones.h"

namespace tessivane {
namespace {

struct LagSums {
  double differences = 0.0;
  double products = 0.0;
  double dataSum = 0.0;
  double modelSum = 0.0;
};

// The range [first, end) of data indices that a lag pairs with model indices.
std::int64_t overlapFirst(std::int64_t lag) { return std::max<std::int64_t>(0, lag); }
std::int64_t overlapEnd(std::int64_t n, std::int64_t lag) { return std::min(n, n + lag); }

double scoreOfSums(const LagSums& sums, std::int64_t overlap, bool meanDifference) {
  if (overlap <= 0) return 0.0;
  if (meanDifference) return sums.differences / static_cast<double>(overlap);
  const double norm = sums.dataSum * sums.modelSum;
  return norm == 0.0 ? 0.0 : sums.products / norm;
}

void addPairs(std::span<const double> data, std::span<const double> model, std::int64_t lag, std::int64_t from,
              std::int64_t to, LagSums& sums) {
  for (std::int64_t j = from; j < to; ++j) {
    const double d = data[static_cast<std::size_t>(j)];
    const double m = model[static_cast<std::size_t>(j - lag)];
    sums.differences += std::fabs(d - m);
    sums.products += d * m;
    sums.dataSum += d;
    sums.modelSum += m;
  }
}

// Neighbouring lags are scored in blocks that pass over the grid once; the sums of a block's lags
// are independent of each other, so their additions overlap in the processor.
constexpr std::size_t lanesPerVector = 4;
constexpr std::size_t vectorsPerBlock = 3;
constexpr std::size_t lagsPerBlock = lanesPerVector * vectorsPerBlock;
using BlockSums = std::array<LagSums, lagsPerBlock>;

// The pairs of the block's lags over [from, to), where all of them overlap the data; reversedModel
// holds the model backwards, so that the block's lags read neighbouring values in ascending order.
void addBlockPairs(std::span<const double> data, std::span<const double> reversedModel, std::int64_t firstLag,
                   std::int64_t from, std::int64_t to, BlockSums& sums) {
  const auto n = static_cast<std::int64_t>(data.size());
  for (std::int64_t j = from; j < to; ++j) {
    const double d = data[static_cast<std::size_t>(j)];
    // model[j - (firstLag + k)] = reversedModel[n - 1 - j + firstLag + k]
    const double* m = reversedModel.data() + (n - 1 - j + firstLag);
    for (std::size_t k = 0; k < lagsPerBlock; ++k) {
      sums[k].differences += std::fabs(d - m[k]);
      sums[k].products += d * m[k];
      sums[k].dataSum += d;
      sums[k].modelSum += m[k];
    }
  }
}

// The same without the differences, the block's lags in the lanes of vectors for the products,
// data sums and model sums: each lane adds exactly what its lag alone would.
using BlockLanes = double __attribute__((vector_size(lanesPerVector * sizeof(double))));
static_assert(lanesPerVector == 4, "the data value is spread over four lanes");

TESSIVANE_AVX2_CLONES void addBlockOverlapPairs(
    std::span<const double> data, std::span<const double> reversedModel, std::int64_t firstLag, std::int64_t from,
    std::int64_t to, BlockSums& sums) {
  const auto n = static_cast<std::int64_t>(data.size());
  BlockLanes products[vectorsPerBlock], dataSums[vectorsPerBlock], modelSums[vectorsPerBlock];
  for (std::size_t v = 0; v < vectorsPerBlock; ++v)
    for (std::size_t k = 0; k < lanesPerVector; ++k) {
      const LagSums& lag = sums[v * lanesPerVector + k];
      products[v][k] = lag.products;
      dataSums[v][k] = lag.dataSum;
      modelSums[v][k] = lag.modelSum;
    }
  for (std::int64_t j = from; j < to; ++j) {
    const double value = data[static_cast<std::size_t>(j)];
    const BlockLanes d = {value, value, value, value};
    const double* model = reversedModel.data() + (n - 1 - j + firstLag);
    for (std::size_t v = 0; v < vectorsPerBlock; ++v) {
      BlockLanes m;
      std::memcpy(&m, model + v * lanesPerVector, sizeof m);
      products[v] += d * m;
      dataSums[v] += d;
      modelSums[v] += m;
    }
  }
  for (std::size_t v = 0; v < vectorsPerBlock; ++v)
    for (std::size_t k = 0; k < lanesPerVector; ++k) {
      LagSums& lag = sums[v * lanesPerVector + k];
      lag.products = products[v][k];
      lag.dataSum = dataSums[v][k];
      lag.modelSum = modelSums[v][k];
    }
}

// The sums of the lags firstLag ... firstLag + lagsPerBlock - 1. Where all of them overlap the
// data, they advance together, their additions independent of each other; each lag's own first and
// last pairs are added alone before and after, so every lag still sums in grid order.
BlockSums blockSums(std::span<const double> data, std::span<const double> model,
                    std::span<const double> reversedModel, std::int64_t firstLag, bool meanDifference) {
  const auto n = static_cast<std::int64_t>(data.size());
  constexpr auto width = static_cast<std::int64_t>(lagsPerBlock);
  const std::int64_t coreFirst = std::max<std::int64_t>(0, firstLag + width - 1);
  const std::int64_t coreEnd = overlapEnd(n, firstLag);
  BlockSums sums{};
  if (coreFirst >= coreEnd) {
    for (std::int64_t k = 0; k < width; ++k)
      addPairs(data, model, firstLag + k, overlapFirst(firstLag + k), overlapEnd(n, firstLag + k), sums[k]);
    return sums;
  }
  for (std::int64_t k = 0; k < width; ++k) addPairs(data, model, firstLag + k, overlapFirst(firstLag + k), coreFirst, sums[k]);
  if (meanDifference)
    addBlockPairs(data, reversedModel, firstLag, coreFirst, coreEnd, sums);
  else
    addBlockOverlapPairs(data, reversedModel, firstLag, coreFirst, coreEnd, sums);
  for (std::int64_t k = 0; k < width; ++k) addPairs(data, model, firstLag + k, coreEnd, overlapEnd(n, firstLag + k), sums[k]);
  return sums;
}

// How many lags from i on follow one another (each one above the last).
std::size_t consecutiveRun(std::span<const std::int64_t> lags, std::size_t i) {
  std::size_t end = i + 1;
  while (end < lags.size() && lags[end] == lags[end - 1] + 1) ++end;
  return end - i;
}

}  // namespace

std::vector<double> profileLagScores(std::span<const double> data, std::span<const double> model,
                                     std::span<const std::int64_t> lags, bool meanDifference) {
  const auto n = static_cast<std::int64_t>(data.size());
  std::vector<LagSums> sums(lags.size());
  const std::vector<double> reversedModel(model.rbegin(), model.rend());
  // Runs of consecutive lags go by blocks; a run's last block may score a few lags beyond it, which
  // costs nothing extra and are left out.
  for (std::size_t i = 0; i < lags.size();) {
    const std::size_t run = consecutiveRun(lags, i);
    for (std::size_t done = 0; done < run; done += lagsPerBlock) {
      const BlockSums block = blockSums(data, model, reversedModel, lags[i + done], meanDifference);
      const std::size_t taken = std::min(lagsPerBlock, run - done);
      std::copy_n(block.begin(), taken, sums.begin() + static_cast<std::ptrdiff_t>(i + done));
    }
    i += run;
  }
  std::vector<double> scores(lags.size());
  for (std::size_t k = 0; k < lags.size(); ++k)
    scores[k] = scoreOfSums(sums[k], overlapEnd(n, lags[k]) - overlapFirst(lags[k]), meanDifference);
  return scores;
}

}  // namespace tessivane
