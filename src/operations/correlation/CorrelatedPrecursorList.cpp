// CorrelatedPrecursorList - the candidates of one correlation time point, and their JSON form.
#include "operations/correlation/CorrelatedPrecursorList.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "operations/correlation/CorrelationJSONMembers.h"
#include "operations/correlation/CorrelationSortOrder.h"

namespace tessivane {
namespace {

// Merges precursor candidates and converts their list to and from JSON. addPrecursors gathers
// candidates while dropping exact m/z duplicates; combinePrecursors sorts what the list holds and
// fuses neighbours within a tolerance, calling combinedPrecursor for each run. Candidates are held
// by shared pointer, so one that is not fused remains the same object as in other lists, while a
// fused one is new. Both JSON directions use one set of member names and stop at the first
// failure.
constexpr std::string_view precursorListRecord = "correlated precursor list";
constexpr std::string_view precursorListTimePointKey = "correlationTimePoint";
constexpr std::string_view precursorListCandidatesKey = "correlatedPrecursors";
constexpr std::string_view precursorListMaximumKey = "maxNumOfPrecFragCorrelations";

}  // namespace

void CorrelatedPrecursorList::addPrecursors(const CorrelatedPrecursorArray& candidates) {
  // Seeding the set with the held m/z values lets one insertion test cover both the list and the
  // candidates appended so far. The pointers in both arrays must not be null.
  std::unordered_set<double> seen;
  for (const std::shared_ptr<CorrelatedPrecursor>& held : correlatedPrecursors) seen.insert(held->precursorMZ());
  // insert tells whether the m/z was new, so the first candidate with a value wins: a list holding
  // 500.1 that is given 500.1, 500.2 and 500.2 gains one candidate.
  for (const std::shared_ptr<CorrelatedPrecursor>& candidate : candidates)
    if (seen.insert(candidate->precursorMZ()).second) correlatedPrecursors.push_back(candidate);
}

void CorrelatedPrecursorList::combinePrecursors(ManagedObjectContext* context, double mzTolerance) {
  if (correlationTimePoint.correlatedFragmentPeaks.empty() || context == nullptr || correlatedPrecursors.size() < 2)
    return;
  // The runs are built from a sorted copy, so the list itself stays unchanged until the result
  // replaces it at the end.
  CorrelatedPrecursorArray sorted = correlatedPrecursors;
  // Ascending order brings close values together, so one pass finds the runs. The sort is stable,
  // so among equal m/z the earlier candidate stays first, and a combined candidate takes its
  // selection and list from the first of its run.
  stableSortByKey(sorted, &CorrelatedPrecursor::precursorMZ, SortDirection::ascending);

  CorrelatedPrecursorArray combined;
  std::size_t runStart = 0;
  // runStart and mean describe the run still open; the guard at the top ensures that a first
  // element exists.
  double mean = sorted.front()->precursorMZ();
  auto closeRun = [&](std::size_t runEnd) {
    std::span<const std::shared_ptr<CorrelatedPrecursor>> run(sorted.begin() + runStart, sorted.begin() + runEnd);
    if (std::shared_ptr<CorrelatedPrecursor> candidate = combinedPrecursor(run, mean, context))
      combined.push_back(std::move(candidate));
  };
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const double mz = sorted[i]->precursorMZ();
    // With a tolerance of 0.02, the values 500.00, 500.01 and 500.02 form one run while the mean
    // moves to 500.005 and then 500.01; 500.04 is 0.03 away and starts a new run. A distance equal
    // to the tolerance also starts one.
    if (std::abs(mz - mean) < mzTolerance) {
      // The count includes the new member, so the old mean is weighted with one less.
      const auto members = static_cast<double>(i - runStart + 1);
      mean = (mean * (members - 1) + mz) / members;
      continue;
    }
    // The run must be closed before the two assignments below, because closeRun reads runStart and
    // mean by reference.
    closeRun(i);
    runStart = i;
    mean = mz;
  }
  // The loop closes a run only when the next one begins, so the last run is still open here.
  closeRun(sorted.size());
  correlatedPrecursors = std::move(combined);
}

std::shared_ptr<CorrelatedPrecursor> CorrelatedPrecursorList::combinedPrecursor(
    std::span<const std::shared_ptr<CorrelatedPrecursor>> run, double precursorMZ, ManagedObjectContext* context) {
  if (run.empty()) return nullptr;
  if (run.size() == 1) return run.front();
  // The run has at least two members here, so the iterator can be dereferenced; on equal distances
  // the earliest member is taken. The curve distance may thus come from another member than the
  // selection and list IDs.
  const auto closest = std::ranges::min_element(run, {}, &CorrelatedPrecursor::curveDistance);
  const CorrelatedPrecursor& first = *run.front();
  auto candidate = std::make_shared<CorrelatedPrecursor>(precursorMZ, (*closest)->curveDistance(),
                                                         first.precursorSelectionID(), first.precursorListID(), context);
  for (const std::shared_ptr<CorrelatedPrecursor>& member : run) candidate->addCorrelatedFragmentIDs(member->correlatedFragmentIDs());
  return candidate;
}

Expected<Value> CorrelatedPrecursorList::jsonValue() const {
  Expected<Value> timePoint = correlationTimePoint.jsonValue();
  if (!timePoint) return timePoint;
  Value::Array candidates;
  candidates.reserve(correlatedPrecursors.size());
  for (const std::shared_ptr<CorrelatedPrecursor>& candidate : correlatedPrecursors) {
    // A null candidate fails the whole conversion, because leaving it out would silently shorten
    // the list.
    if (!candidate) return unexpected(Error::invalidArgument("correlated precursor list: a candidate is missing"));
    candidates.push_back(candidate->jsonValue());
  }
  Value::Dictionary members;
  members.emplace(precursorListTimePointKey, std::move(*timePoint));
  members.emplace(precursorListCandidatesKey, std::move(candidates));
  members.emplace(precursorListMaximumKey, maxNumOfPrecFragCorrelations);
  return Value(std::move(members));
}

Expected<CorrelatedPrecursorList> CorrelatedPrecursorList::fromJsonValue(const Value& value) {
  Expected<const Value::Dictionary*> members = correlationjson::objectMembers(value, precursorListRecord);
  if (!members) return unexpected(members.error());
  Expected<const Value*> timePointValue =
      correlationjson::requiredMember(**members, precursorListRecord, precursorListTimePointKey);
  if (!timePointValue) return unexpected(timePointValue.error());
  Expected<CorrelationTimePoint> timePoint = CorrelationTimePoint::fromJsonValue(**timePointValue);
  if (!timePoint) return unexpected(timePoint.error());
  Expected<const Value::Array*> candidates =
      correlationjson::requiredArray(**members, precursorListRecord, precursorListCandidatesKey);
  if (!candidates) return unexpected(candidates.error());
  // Candidates are appended in array order, which carries their ranking.
  CorrelatedPrecursorArray read;
  read.reserve((*candidates)->size());
  for (const Value& element : **candidates) {
    Expected<std::shared_ptr<CorrelatedPrecursor>> candidate = CorrelatedPrecursor::fromJsonValue(element);
    if (!candidate) return unexpected(candidate.error());
    read.push_back(std::move(*candidate));
  }
  // The maximum is taken as stored, not recomputed from the candidates just read.
  Expected<std::int64_t> maximum =
      correlationjson::requiredInteger(**members, precursorListRecord, precursorListMaximumKey);
  if (!maximum) return unexpected(maximum.error());
  return CorrelatedPrecursorList{std::move(*timePoint), std::move(read), *maximum};
}

}  // namespace tessivane
