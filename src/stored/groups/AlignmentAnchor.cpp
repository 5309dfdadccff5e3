// AlignmentAnchor - anchor points of a retention-time alignment and their packed form.
#include "stored/groups/AlignmentAnchor.h"

#include "stored/groups/PackedDoubles.h"

namespace tessivane {

// Flattens anchors into one run of doubles, four per anchor in the order aligned m/z, aligned
// time, reference m/z, reference time, and rebuilds them by position in that order, so both
// functions must change together.
Data packAlignmentAnchors(std::span<const AlignmentAnchor> anchors) {
  std::vector<double> values;
  values.reserve(anchors.size() * 4);
  for (const AlignmentAnchor& anchor : anchors)
    values.insert(values.end(), {anchor.alignedMZ, anchor.alignedTime, anchor.referenceMZ, anchor.referenceTime});
  return packDoubles(values);
}

std::vector<AlignmentAnchor> unpackAlignmentAnchors(std::span<const std::uint8_t> bytes) {
  // 70 bytes give 70 / 32 = 2 anchors; the 6 left over are cut off before unpacking.
  const std::size_t count = bytes.size() / alignmentAnchorRecordSize;
  std::vector<double> values = unpackDoubles(bytes.first(count * alignmentAnchorRecordSize));
  std::vector<AlignmentAnchor> anchors;
  anchors.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    anchors.push_back({values[4 * i], values[4 * i + 1], values[4 * i + 2], values[4 * i + 3]});
  return anchors;
}

}  // namespace tessivane
