// TimePointCandidateSelection - the times of a chromatogram at which the most fragments start a
// peak together, taken from the correlation fields of its fragmentation windows: the candidates
// whose fragment peaks stage 3 of the correlation then checks.
#pragma once

#include <cstdint>
#include <vector>

#include "operations/correlation/CorrelationTimePointCandidate.h"
#include "operations/correlation/FragmentWindowCorrelation.h"

namespace tessivane {

// The smallest count a candidate may have when the largest count of the chromatogram is top:
// top - 4, but not below 2.
std::int64_t lowestCandidateCount(std::int64_t top);

// The windows sorted (stably) by their largest count, highest first; then, for each count c from
// the highest down to lowestCandidateCount of it, every field point whose count is exactly c, of
// every window whose largest count reaches c, in that window order and in axis order within a
// window. Empty for no windows.
std::vector<CorrelationTimePointCandidate> selectTimePointCandidates(
    std::vector<FragmentWindowCorrelation> correlations);

}  // namespace tessivane
