// AlignmentAnchor - one anchor point of a retention-time alignment and the packed form in which an
// alignment stores its anchors (32-byte records of four doubles in machine order).
#pragma once

#include <span>
#include <vector>

#include "platform/core/Value.h"

namespace tessivane {

struct AlignmentAnchor {
  double alignedMZ = 0;
  double alignedTime = 0;    // eigen time of the aligned chromatogram
  double referenceMZ = 0;
  double referenceTime = 0;  // eigen time of the reference chromatogram
  friend bool operator==(const AlignmentAnchor&, const AlignmentAnchor&) = default;
};

inline constexpr std::size_t alignmentAnchorRecordSize = 4 * sizeof(double);

Data packAlignmentAnchors(std::span<const AlignmentAnchor> anchors);
// Every whole record of bytes; a remainder is ignored.
std::vector<AlignmentAnchor> unpackAlignmentAnchors(std::span<const std::uint8_t> bytes);

}  // namespace tessivane
