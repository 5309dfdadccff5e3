// CoverageBlend - premultiplied source over of one colour at many coverages.
#include "tessivane/drawing/CoverageBlend.h"

namespace tessivane {

CoverageBlend::CoverageBlend(std::uint32_t colour) {
  for (std::uint32_t coverage = 0; coverage < 256; ++coverage) {
    covered_[coverage] = channelsTimes(colour, coverage);
    remaining_[coverage] = 255u - (covered_[coverage] >> 24);
    remainingLanes_[coverage] = static_cast<long long>(remaining_[coverage] * 0x0001000100010001ULL);
  }
}

}  // namespace tessivane
