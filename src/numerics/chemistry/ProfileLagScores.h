// ProfileLagScores - how well a model profile matches data profile on one regular grid when the
// model is shifted by a number of grid points (a lag): the mean absolute difference, or the
// normalised overlap sum(d m) / (sum d * sum m), over the points where both overlap.
//
// Each lag's sums run over the grid in ascending order, as for a lag computed alone, so the scores
// do not depend on which other lags are scored with it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tessivane {

// The score of each lag (data[j] against model[j - lag]); 0 where data and shifted model do not
// overlap or, for the overlap, where a sum is 0. data and model have the same length.
std::vector<double> profileLagScores(std::span<const double> data, std::span<const double> model,
                                     std::span<const std::int64_t> lags, bool meanDifference);

}  // namespace tessivane
