// KeptPointsFile: reads of windows, before and after the checkpoints are made, give what the
// codec gives for the bytes.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/datafiles/DataPointsCodec.h"
#include "stored/datafiles/DataPointsSummary.h"
#include "stored/datafiles/KeptPointsFile.h"

namespace tessivane {
namespace {

SpectrumModel halfStepGrid() {
  SpectrumModel grid;
  grid.setXAxisModelCoefficients({0.0, 0.5});
  return grid;
}

std::vector<XYPoint> pointsOn(const SpectrumModel& grid) {
  std::vector<XYPoint> points;
  for (int i = 0; i < 1000; ++i) points.push_back({grid.xForIndex(10 + 3 * i + i % 5), 1.0 + i % 13});
  return points;
}

TEST(KeptPointsFile, ReadsOfWindowsGiveTheCodecsPointsUnderAnyThreshold) {
  const SpectrumModel grid = halfStepGrid();
  const std::vector<XYPoint> points = pointsOn(grid);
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

// Workers reading one file at once may all make its checkpoints: one set is kept, and every read
// gives the codec's points.
TEST(KeptPointsFile, WorkersReadingAtOnceGiveTheCodecsPoints) {
  const SpectrumModel grid = halfStepGrid();
  const std::vector<XYPoint> points = pointsOn(grid);
  const float threshold = DataPointsSummary::of(points).storedYMax;
  const Data bytes = DataPointsCodec::encode(points, threshold, grid).value();
  const std::vector<XYPoint> expected = DataPointsCodec::decodeAround(bytes, threshold, grid, 700.0, 703.0).value();
  for (int round = 0; round < 20; ++round) {
    const KeptPointsFile kept(bytes);
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> workers;
    for (int& workerMismatches : mismatches)
      workers.emplace_back([&] {
        for (int read = 0; read < 4; ++read)
          if (kept.decodeAround(threshold, grid, 700.0, 703.0).value() != expected) ++workerMismatches;
      });
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(mismatches, std::vector<int>(8, 0)) << round;
  }
}

}  // namespace
}  // namespace tessivane
