// KeptPointsFile - the bytes of a data points file kept in memory for many reads, with the
// checkpoints that let a read of a window start near it instead of at the file's start.
//
// The checkpoints are made by the second read of a window (a file read once is walked once) under
// the threshold of that read; a read under another threshold walks from the start.
//
// Thread-safe: the workers reading a run share one instance.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "numerics/XYPoint.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "stored/datafiles/DataPointsCheckpoints.h"

namespace tessivane {

class SpectrumModel;

class KeptPointsFile {
public:
  explicit KeptPointsFile(Data bytes) : bytes_(std::move(bytes)) {}
  ~KeptPointsFile();
  KeptPointsFile(const KeptPointsFile&) = delete;
  KeptPointsFile& operator=(const KeptPointsFile&) = delete;

  const Data& bytes() const { return bytes_; }

  // DataPointsCodec::decodeAround of the bytes: the same points, and the same errors.
  [[nodiscard]] Expected<std::vector<XYPoint>> decodeAround(float threshold, const SpectrumModel& model, double lo,
                                                            double hi,
                                                            std::vector<std::uint64_t>* gridIndexes = nullptr) const;

  // The most memory it holds: the bytes and the checkpoints.
  std::size_t largestFootprint() const;

private:
  const DataPointsCheckpoints* checkpointsFor(float threshold) const;

  const Data bytes_;
  mutable std::atomic<std::uint32_t> windowReads_{0};
  // Set once and owned by this object: every worker reads it with a plain load.
  mutable std::atomic<const DataPointsCheckpoints*> checkpoints_{nullptr};
};

}  // namespace tessivane
