// CorrelatedPrecursorList - the intact-ion precursor candidates found at one correlation time point,
// ranked, with the largest number of precursor-fragment correlations among them (0 until the
// consolidation of the lists sets it).
//
// A value record; copies share the candidate objects. Its JSON form: {"correlationTimePoint":
// {...}, "correlatedPrecursors": [candidate, ...], "maxNumOfPrecFragCorrelations": n}; every member
// is required, other members are ignored, and a failure anywhere gives no record at all.
#pragma once

#include <cstdint>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "stored/markers/CorrelatedPrecursor.h"
#include "tessivane/operations/correlation/CorrelationTimePoint.h"

namespace tessivane {

struct CorrelatedPrecursorList {
  CorrelationTimePoint correlationTimePoint;
  CorrelatedPrecursorArray correlatedPrecursors;
  std::int64_t maxNumOfPrecFragCorrelations = 0;

  [[nodiscard]] Expected<Value> jsonValue() const;
  // The candidates are read as CorrelatedPrecursor::fromJsonValue says.
  [[nodiscard]] static Expected<CorrelatedPrecursorList> fromJsonValue(const Value& value);
};

}  // namespace tessivane
