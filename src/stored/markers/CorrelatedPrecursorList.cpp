// CorrelatedPrecursorList - the correlation's record of one time point, and its JSON form.
#include "stored/markers/CorrelatedPrecursorList.h"

#include <fmt/format.h>

namespace tessivane {
namespace {

// Converts the record of one time point to a JSON dictionary and back, with the same three keys on
// both sides. Candidates convert themselves through their own JSON methods. Reading takes the
// time, then the maximum, then the candidates, and stops at the first problem, so a record is
// returned only when it is complete.
constexpr std::string_view recordTimeKey = "correlationTimePoint";
constexpr std::string_view recordCandidatesKey = "correlatedPrecursors";
constexpr std::string_view recordMaximumKey = "maxNumOfPrecFragCorrelations";

// The problem finishes the sentence that the key begins, as in: the member "correlationTimePoint"
// is missing.
Error recordMemberError(std::string_view key, std::string_view problem) {
  return Error::malformedInput(fmt::format("correlated precursor list: the member \"{}\" {}", key, problem));
}

}  // namespace

Value CorrelatedPrecursorList::jsonValue() const {
  Value::Array candidates;
  candidates.reserve(correlatedPrecursors.size());
  // Null entries are skipped, so the JSON array can be shorter than the vector.
  for (const std::shared_ptr<CorrelatedPrecursor>& candidate : correlatedPrecursors)
    if (candidate) candidates.push_back(candidate->jsonValue());
  Value::Dictionary members;
  members.emplace(recordTimeKey, correlationTimePoint);
  members.emplace(recordCandidatesKey, std::move(candidates));
  members.emplace(recordMaximumKey, maxNumOfPrecFragCorrelations);
  return Value(std::move(members));
}

Expected<CorrelatedPrecursorList> CorrelatedPrecursorList::fromJsonValue(const Value& value) {
  const Value::Dictionary* members = value.dictionaryValue();
  if (members == nullptr) return unexpected(Error::malformedInput("correlated precursor list: the value is no object"));
  CorrelatedPrecursorList record;
  const Value* time = value.find(recordTimeKey);
  if (time == nullptr) return unexpected(recordMemberError(recordTimeKey, "is missing"));
  std::optional<double> timePoint = time->doubleValue();
  // The type test refuses true and false whatever the number conversion makes of them, so a
  // boolean cannot pass as time 1 or 0. The maximum below is guarded in the same way.
  if (!timePoint || time->type() == Value::Type::boolean) return unexpected(recordMemberError(recordTimeKey, "is no number"));
  record.correlationTimePoint = *timePoint;
  const Value* maximum = value.find(recordMaximumKey);
  if (maximum == nullptr) return unexpected(recordMemberError(recordMaximumKey, "is missing"));
  std::optional<std::int64_t> count = maximum->integerValue();
  if (!count || maximum->type() == Value::Type::boolean)
    return unexpected(recordMemberError(recordMaximumKey, "is no integer"));
  record.maxNumOfPrecFragCorrelations = *count;
  const Value* candidates = value.find(recordCandidatesKey);
  if (candidates == nullptr) return unexpected(recordMemberError(recordCandidatesKey, "is missing"));
  const Value::Array* list = candidates->arrayValue();
  // An empty array is accepted and gives a record without candidates.
  if (list == nullptr) return unexpected(recordMemberError(recordCandidatesKey, "is no array"));
  record.correlatedPrecursors.reserve(list->size());
  for (const Value& element : *list) {
    Expected<std::shared_ptr<CorrelatedPrecursor>> candidate = CorrelatedPrecursor::fromJsonValue(element);
    // The candidate's own error is passed on unchanged, and the candidates read before it are
    // discarded with the record.
    if (!candidate) return unexpected(candidate.error());
    record.correlatedPrecursors.push_back(std::move(*candidate));
  }
  return record;
}

}  // namespace tessivane
