// FragmentWindowCorrelation - what the correlation of fragment chromatograms found in one
// fragmentation window: its correlation field (consecutive (time, count) pairs of doubles on the
// chromatogram axis), the field's largest count and the window.
//
// A value record; it stays in memory between the stages of one chromatogram.
#pragma once

#include <cstdint>

#include "platform/core/Value.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

struct FragmentWindowCorrelation {
  Data correlationField;
  std::int64_t maxCorrelationCount = 0;
  ManagedObjectID precursorID;  // the window's PrecursorSelection
};

}  // namespace tessivane
