// CorrelationTimePointCandidate - a time on the chromatogram axis at which several fragments of a
// fragmentation window start a peak together, handed to the check of the correlation quality.
//
// A value record; it stays in memory between the stages of one chromatogram.
#pragma once

#include <cstdint>

#include "platform/store/ManagedObjectID.h"

namespace tessivane {

struct CorrelationTimePointCandidate {
  double timePoint = 0;
  std::int64_t correlationCount = 0;
  ManagedObjectID precursorID;  // the window's PrecursorSelection
};

}  // namespace tessivane
