// CorrelatedPrecursorList - the intact-ion precursor candidates found at one correlation time point,
// ranked, with the largest number of precursor-fragment correlations among them (0 until the
// consolidation of the lists sets it).
//
// A value record; copies share the candidate objects, so a change to a candidate shows in every list
// holding it. The consolidation of neighbouring time points merges lists with addPrecursors and
// combinePrecursors. Its JSON form: {"correlationTimePoint":
// {...}, "correlatedPrecursors": [candidate, ...], "maxNumOfPrecFragCorrelations": n}; every member
// is required, other members are ignored, and a failure anywhere gives no record at all.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "stored/markers/CorrelatedPrecursor.h"
#include "operations/correlation/CorrelationTimePoint.h"

namespace tessivane {

struct CorrelatedPrecursorList {
  CorrelationTimePoint correlationTimePoint;
  CorrelatedPrecursorArray correlatedPrecursors;
  std::int64_t maxNumOfPrecFragCorrelations = 0;

  // Appends, in order, the candidates whose m/z (compared exactly) is neither among the list's nor
  // among those appended before them.
  void addPrecursors(const CorrelatedPrecursorArray& candidates);
  // Orders the candidates by ascending m/z and replaces each run of them closer than mzTolerance to
  // the run's mean m/z by one combinedPrecursor at that mean. Combined candidates take context (the
  // caller's working context); without fragment peaks, without a context or with fewer than two
  // candidates the list stays as it is. A tolerance that is not a number combines nothing.
  void combinePrecursors(ManagedObjectContext* context, double mzTolerance);
  // Nothing for an empty run, the candidate itself for a run of one; else a new candidate at
  // precursorMZ with the smallest curve distance of the run, the selection and list of its first
  // member and the union of the members' fragment IDs, made in context.
  static std::shared_ptr<CorrelatedPrecursor> combinedPrecursor(std::span<const std::shared_ptr<CorrelatedPrecursor>> run,
                                                                double precursorMZ, ManagedObjectContext* context);

  [[nodiscard]] Expected<Value> jsonValue() const;
  // The candidates are read as CorrelatedPrecursor::fromJsonValue says.
  [[nodiscard]] static Expected<CorrelatedPrecursorList> fromJsonValue(const Value& value);
};

}  // namespace tessivane
