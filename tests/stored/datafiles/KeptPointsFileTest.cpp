// KeptPointsFile: reads of windows, before and after the checkpoints are made, give what the
// codec gives for the bytes.
#include <gtest/gtest.h>

#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/datafiles/DataPointsCodec.h"
#include "stored/datafiles/DataPointsSummary.h"
#include "stored/datafiles/KeptPointsFile.h"

namespace tessivane {
namespace {

TEST(KeptPointsFile, ReadsOfWindowsGiveTheCodecsPointsUnderAnyThreshold) {
  SpectrumModel grid;
  grid.setXAxisModelCoefficients({0.0, 0.5});
  std::vector<XYPoint> points;
  for (int i = 0; i < 1000; ++i) points.push_back({grid.xForIndex(10 + 3 * i + i % 5), 1.0 + i % 13});
  const float threshold = DataPointsSummary::of(points).storedYMax;
  const Data bytes = DataPointsCodec::encode(points, threshold, grid).value();
  const KeptPointsFile kept(bytes);
  EXPECT_EQ(kept.bytes(), bytes);
  // The first read walks, the second makes the checkpoints, later ones use them; a read under
  // another threshold walks from the start again.
  for (const float readThreshold : {threshold, threshold, threshold, threshold / 4, threshold}) {
    for (const double lo : {0.0, 700.0, 1234.5, 1490.0}) {
      std::vector<std::uint64_t> keptIndexes, codecIndexes;
      Expected<std::vector<XYPoint>> fromKept = kept.decodeAround(readThreshold, grid, lo, lo + 3.0, &keptIndexes);
      Expected<std::vector<XYPoint>> fromCodec =
          DataPointsCodec::decodeAround(bytes, readThreshold, grid, lo, lo + 3.0, &codecIndexes);
      ASSERT_EQ(fromKept.has_value(), fromCodec.has_value()) << readThreshold << " " << lo;
      if (!fromKept) continue;
      EXPECT_EQ(*fromKept, *fromCodec) << readThreshold << " " << lo;
      EXPECT_EQ(keptIndexes, codecIndexes) << readThreshold << " " << lo;
    }
  }
  EXPECT_GE(kept.largestFootprint() - bytes.size(), DataPointsCodec::checkpoints(bytes, threshold).checkpoints().size() *
                                                        sizeof(DataPointsCheckpoints::Checkpoint))
      << "what a cache counts holds the checkpoints";
}

}  // namespace
}  // namespace tessivane
