// CorrelatedPrecursorList - the correlation's record of one correlation time point: the time, its
// ranked precursor candidates and the largest number of precursor-fragment correlations, with a
// JSON form under the keys "correlationTimePoint", "correlatedPrecursors" (the candidates in their
// own JSON form) and "maxNumOfPrecFragCorrelations".
#pragma once

#include <cstdint>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "stored/markers/CorrelatedPrecursor.h"

namespace tessivane {

struct CorrelatedPrecursorList {
  double correlationTimePoint = 0;
  CorrelatedPrecursorArray correlatedPrecursors;
  std::int64_t maxNumOfPrecFragCorrelations = 0;

  Value jsonValue() const;
  // Every member is required; the candidates fail as CorrelatedPrecursor::fromJsonValue says.
  [[nodiscard]] static Expected<CorrelatedPrecursorList> fromJsonValue(const Value& value);
};

}  // namespace tessivane
