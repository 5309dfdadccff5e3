// KeptPointsFile - a data points file kept in memory, read window by window.
#include "stored/datafiles/KeptPointsFile.h"

#include <memory>

#include "stored/datafiles/DataPointsCodec.h"

namespace tessivane {

Expected<std::vector<XYPoint>> KeptPointsFile::decodeAround(float threshold, const SpectrumModel& model, double lo,
                                                            double hi, std::vector<std::uint64_t>* gridIndexes) const {
  return DataPointsCodec::decodeAround(bytes_, threshold, model, lo, hi, gridIndexes, checkpointsFor(threshold));
}

KeptPointsFile::~KeptPointsFile() { delete checkpoints_.load(std::memory_order_acquire); }

std::size_t KeptPointsFile::largestFootprint() const {
  return bytes_.size() + DataPointsCheckpoints::largestFootprint(bytes_.size());
}

// Two workers may both make them at first: the first to set them wins, the other frees its own.
// Once set they never change, so a read needs no count of its own on them.
const DataPointsCheckpoints* KeptPointsFile::checkpointsFor(float threshold) const {
  const DataPointsCheckpoints* set = checkpoints_.load(std::memory_order_acquire);
  if (set != nullptr) return set;
  if (windowReads_.fetch_add(1, std::memory_order_relaxed) == 0) return nullptr;
  auto made = std::make_unique<const DataPointsCheckpoints>(DataPointsCodec::checkpoints(bytes_, threshold));
  if (checkpoints_.compare_exchange_strong(set, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
    return made.release();
  return set;
}

}  // namespace tessivane
