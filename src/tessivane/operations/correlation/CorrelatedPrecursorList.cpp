// CorrelatedPrecursorList - the candidates of one correlation time point, and their JSON form.
#include "tessivane/operations/correlation/CorrelatedPrecursorList.h"

#include "tessivane/operations/correlation/CorrelationJSONMembers.h"

namespace tessivane {
namespace {

// Turns the candidate list of one time point into a dictionary value and back, with both
// directions using the same three keys. Each nested record converts itself; the code here joins
// the parts and passes on the first error it meets. Reading goes through the time point, the
// candidates and the maximum in that order, so a value with several bad members reports the
// earliest of them.
constexpr std::string_view precursorListRecord = "correlated precursor list";
constexpr std::string_view precursorListTimePointKey = "correlationTimePoint";
constexpr std::string_view precursorListCandidatesKey = "correlatedPrecursors";
constexpr std::string_view precursorListMaximumKey = "maxNumOfPrecFragCorrelations";

}  // namespace

Expected<Value> CorrelatedPrecursorList::jsonValue() const {
  Expected<Value> timePoint = correlationTimePoint.jsonValue();
  if (!timePoint) return timePoint;
  Value::Array candidates;
  candidates.reserve(correlatedPrecursors.size());
  for (const std::shared_ptr<CorrelatedPrecursor>& candidate : correlatedPrecursors) {
    // A null candidate fails the whole conversion instead of being skipped, so a written list has
    // as many elements as the record.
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
  // The first star opens the Expected and the second follows the pointer inside it, so this is
  // valid only after the check above.
  Expected<CorrelationTimePoint> timePoint = CorrelationTimePoint::fromJsonValue(**timePointValue);
  if (!timePoint) return unexpected(timePoint.error());
  Expected<const Value::Array*> candidates =
      correlationjson::requiredArray(**members, precursorListRecord, precursorListCandidatesKey);
  if (!candidates) return unexpected(candidates.error());
  CorrelatedPrecursorArray read;
  read.reserve((*candidates)->size());
  for (const Value& element : **candidates) {
    Expected<std::shared_ptr<CorrelatedPrecursor>> candidate = CorrelatedPrecursor::fromJsonValue(element);
    if (!candidate) return unexpected(candidate.error());
    // Appending in array order keeps the ranking, which is stored nowhere but in the order of the
    // elements.
    read.push_back(std::move(*candidate));
  }
  Expected<std::int64_t> maximum =
      correlationjson::requiredInteger(**members, precursorListRecord, precursorListMaximumKey);
  if (!maximum) return unexpected(maximum.error());
  // The maximum is taken as read and is not compared with the candidates.
  return CorrelatedPrecursorList{std::move(*timePoint), std::move(read), *maximum};
}

}  // namespace tessivane
