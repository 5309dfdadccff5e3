// KeptPointsFile - a data points file kept in memory, read window by window.
#include "stored/datafiles/KeptPointsFile.h"

#include "stored/datafiles/DataPointsCodec.h"

namespace tessivane {

Expected<std::vector<XYPoint>> KeptPointsFile::decodeAround(float threshold, const SpectrumModel& model, double lo,
                                                            double hi, std::vector<std::uint64_t>* gridIndexes) const {
  const std::shared_ptr<const DataPointsCheckpoints> checkpoints = checkpointsFor(threshold);
  return DataPointsCodec::decodeAround(bytes_, threshold, model, lo, hi, gridIndexes, checkpoints.get());
}

std::size_t KeptPointsFile::largestFootprint() const {
  return bytes_.size() + DataPointsCheckpoints::largestFootprint(bytes_.size());
}

// Two workers may both make them at first; either's serve.
std::shared_ptr<const DataPointsCheckpoints> KeptPointsFile::checkpointsFor(float threshold) const {
  std::shared_ptr<const DataPointsCheckpoints> made = checkpoints_.load(std::memory_order_acquire);
  if (made == nullptr) {
    if (windowReads_.fetch_add(1, std::memory_order_relaxed) == 0) return nullptr;
    made = std::make_shared<const DataPointsCheckpoints>(DataPointsCodec::checkpoints(bytes_, threshold));
    checkpoints_.store(made, std::memory_order_release);
  }
  return made;
}

}  // namespace tessivane
