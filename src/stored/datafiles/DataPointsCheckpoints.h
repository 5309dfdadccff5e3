// DataPointsCheckpoints - where a walk through a data points file may start instead of its
// beginning: the grid index and record offset of every spacing-th point, as a walk from the
// start finds them (DataPointsCodec::checkpoints makes them).
//
// A walk started at a checkpoint decodes what a walk from the start would from that point on,
// damage included, as the records before it decoded without error. The table belongs to one
// file's bytes under one threshold: the threshold decides which records are followed by gap
// words. Immutable; callable from any thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tessivane {

class DataPointsCheckpoints {
public:
  // Points from one checkpoint to the next.
  static constexpr std::size_t spacing = 64;

  struct Checkpoint {
    std::uint64_t gridIndex = 0;
    std::size_t recordOffset = 0;  // of the point's intensity record
    friend bool operator==(const Checkpoint&, const Checkpoint&) = default;
  };

  DataPointsCheckpoints(float threshold, std::vector<Checkpoint> checkpoints)
      : threshold_(threshold), checkpoints_(std::move(checkpoints)) {}

  float threshold() const { return threshold_; }
  const std::vector<Checkpoint>& checkpoints() const { return checkpoints_; }

  // The last checkpoint whose grid index lies below gridIndex; nullopt when none does.
  std::optional<Checkpoint> lastBelow(std::uint64_t gridIndex) const {
    const auto above = std::partition_point(checkpoints_.begin(), checkpoints_.end(),
                                            [&](const Checkpoint& c) { return c.gridIndex < gridIndex; });
    if (above == checkpoints_.begin()) return std::nullopt;
    return *std::prev(above);
  }

  // The most a file of size bytes can need: a point takes a record of 4 bytes at least.
  static std::size_t largestFootprint(std::size_t size) { return size / (4 * spacing) * sizeof(Checkpoint); }

private:
  float threshold_;
  std::vector<Checkpoint> checkpoints_;
};

}  // namespace tessivane
