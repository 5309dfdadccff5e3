// CorrelatedPrecursorRuvTxtRecord - the ruvTxt record of one correlated precursor candidate.
#include "exchange/CorrelatedPrecursorRuvTxtRecord.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

#include "platform/core/Uuid.h"
#include "platform/store/AttributeType.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/markers/CorrelatedPrecursor.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "stored/markers/MarkerFragment.h"
#include "exchange/ExchangeNumbers.h"

namespace tessivane {
namespace {

// Turns a candidate into a row of six texts and builds a candidate from such texts. Writing goes
// by position: the key table and the value array share one column order and are joined index by
// index. Reading goes by key, so the texts may come in another order. Fragments leave as a sorted
// list of m/z values and come back as ids, found by walking that list against the fragments
// reachable from the precursor list. The list and the selection must both exist in the context, or
// no candidate is made.
constexpr std::string_view candidateFragmentsKey = "correlatedFragments";
constexpr std::string_view candidateDistanceKey = "curveDistance";
constexpr std::string_view candidateFragmentsIntensityKey = "fragmentsIntensity";
constexpr std::string_view candidatePrecursorIntensityKey = "precursorIntensity";
constexpr std::string_view candidateMZKey = "precursorMZ";
constexpr std::string_view candidateSelectionURIKey = "precursorSelectionURI";

// The order here must match the initializer in correlatedPrecursorRuvTxtValues: the header row
// takes its keys from this table by index, so moving an entry on one side alone would put values
// under the wrong key.
constexpr std::array<CorrelatedPrecursorRuvTxtKey, 6> candidateRuvTxtKeys{{
    {candidateFragmentsKey, 0},
    {candidateDistanceKey, attributeTypeCode(AttributeType::doubleNumber)},
    {candidateFragmentsIntensityKey, attributeTypeCode(AttributeType::doubleNumber)},
    {candidatePrecursorIntensityKey, attributeTypeCode(AttributeType::doubleNumber)},
    {candidateMZKey, attributeTypeCode(AttributeType::doubleNumber)},
    {candidateSelectionURIKey, attributeTypeCode(AttributeType::uri)},
}};

// The fragment m/z values of the candidate, ascending, joined by ",".
std::string candidateFragmentsText(const CorrelatedPrecursor& candidate, ManagedObjectContext* context) {
  if (context == nullptr) return {};
  std::optional<std::vector<std::shared_ptr<MarkerFragment>>> fragments = candidate.correlatedFragments(*context);
  if (!fragments || fragments->empty()) return {};
  std::vector<double> mzValues;
  mzValues.reserve(fragments->size());
  for (const std::shared_ptr<MarkerFragment>& fragment : *fragments) mzValues.push_back(fragment->mzValue());
  // Sorting makes the text independent of the order in which the candidate returns its fragments:
  // 200.5 and 100.25 give "100.25,200.5".
  std::ranges::sort(mzValues);
  std::string text;
  for (double mz : mzValues) {
    if (!text.empty()) text += ',';
    text += exchangeNumberText(mz);
  }
  return text;
}

// The fragments a candidate of list may correlate with, ascending in m/z.
std::vector<std::shared_ptr<MarkerFragment>> candidateFragmentsOfList(const PrecursorList& list) {
  // Either link may be unset, and then there is nothing to match against: the empty result leaves
  // the candidate without fragment ids but does not stop it from being read.
  const PrecursorListGroup* group = list.precursorListGroup();
  const MarkerFragmentGroup* fragmentGroup = group != nullptr ? group->markerFragmentGroup() : nullptr;
  if (fragmentGroup == nullptr) return {};
  std::vector<std::shared_ptr<MarkerFragment>> fragments = fragmentGroup->fragmentList();
  // Null entries must go before the sort, whose projection dereferences each pointer. Both steps
  // work on a local vector, so the group's own list keeps its order.
  std::erase(fragments, nullptr);
  std::ranges::sort(fragments, {}, [](const std::shared_ptr<MarkerFragment>& fragment) { return fragment->mzValue(); });
  return fragments;
}

// The numbers of a "correlatedFragments" text, ascending; empty and unreadable pieces dropped.
std::vector<double> candidateFragmentMZValues(std::string_view text) {
  std::vector<double> values;
  std::size_t start = 0;
  // The test is <= so that an empty piece at the very end is still visited, where substr at size()
  // is valid. The last piece sets start to size() + 1, which ends the loop. "200.5,,100.25" gives
  // 200.5, an empty piece and 100.25, hence {100.25, 200.5}.
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    if (std::optional<double> value = parseExchangeNumber(text.substr(start, end - start))) values.push_back(*value);
    start = end + 1;
  }
  std::ranges::sort(values);
  return values;
}

// Walks the sorted values and the sorted fragments together: a fragment below a value is passed
// over, a value below the fragment too; a pair within the tolerance matches and both move on.
std::set<Uuid> matchedCandidateFragmentIDs(const std::vector<double>& values,
                                           const std::vector<std::shared_ptr<MarkerFragment>>& fragments) {
  std::set<Uuid> ids;
  std::size_t valueIndex = 0;
  std::size_t fragmentIndex = 0;
  // Both inputs must be ascending, since neither index ever goes back. With values {100, 200} and
  // fragments at 100.0004, 150 and 200.0005, the first pair matches, 150 is passed over as 50
  // below 200, and the last pair matches. When either side runs out, what remains of the other has
  // no partner.
  while (valueIndex < values.size() && fragmentIndex < fragments.size()) {
    const double difference = fragments[fragmentIndex]->mzValue() - values[valueIndex];
    if (std::abs(difference) < correlatedFragmentMZTolerance) {
      ids.insert(fragments[fragmentIndex]->id());
      ++valueIndex;
      ++fragmentIndex;
    } else if (difference < 0) {
      ++fragmentIndex;
    } else {
      ++valueIndex;
    }
  }
  return ids;
}

}  // namespace

std::span<const CorrelatedPrecursorRuvTxtKey> correlatedPrecursorRuvTxtKeys() { return candidateRuvTxtKeys; }

bool isCorrelatedPrecursorRuvTxtKey(std::string_view name) {
  return std::ranges::any_of(candidateRuvTxtKeys, [name](const auto& entry) { return entry.key == name; });
}

std::array<std::string, 6> correlatedPrecursorRuvTxtValues(const CorrelatedPrecursor& candidate,
                                                           ManagedObjectContext* context) {
  const std::optional<ManagedObjectID>& selection = candidate.precursorSelectionID();
  // Values stand in the key table's order. A candidate without a selection gets an empty text, so
  // the array keeps its six columns.
  return {candidateFragmentsText(candidate, context),
          exchangeNumberText(candidate.curveDistance()),
          exchangeNumberText(candidate.fragmentsIntensity()),
          exchangeNumberText(candidate.precursorIntensity()),
          exchangeNumberText(candidate.precursorMZ()),
          selection ? selection->uriRepresentation() : std::string()};
}

RuvTxtAttributeRows correlatedPrecursorRuvTxtRepresentation(const CorrelatedPrecursor& candidate,
                                                            ManagedObjectContext* context) {
  const std::array<std::string, 6> values = correlatedPrecursorRuvTxtValues(candidate, context);
  RuvTxtAttributeRows rows;
  rows.entityName = correlatedPrecursorRowName;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The tab goes before each column but the first, and does not depend on the value being
    // filled, so an empty text still holds its place and the later values stay under their keys.
    if (i > 0) {
      rows.headerRow += '\t';
      rows.valueRow += '\t';
    }
    rows.headerRow += candidateRuvTxtKeys[i].key;
    rows.valueRow += values[i];
  }
  rows.attributeCount = static_cast<std::int64_t>(values.size());
  return rows;
}

std::shared_ptr<CorrelatedPrecursor> correlatedPrecursorFromRuvTxtValues(std::span<const AttributeText> values,
                                                                        ManagedObjectContext& context,
                                                                        const ManagedObjectID& listID) {
  // The list is looked up before any text is read, because matching the fragments needs it.
  const PrecursorList* list = existingPrecursorList(context, listID);
  if (list == nullptr) return nullptr;
  const PersistentStoreCoordinator* coordinator = context.persistentStoreCoordinator();
  double precursorMZ = 0;
  double curveDistance = 0;
  double fragmentsIntensity = 0;
  double precursorIntensity = 0;
  std::optional<ManagedObjectID> selectionID;
  std::set<Uuid> fragmentIDs;
  // A text that is no number leaves the variable as it was: 0 at first, or the value of an earlier
  // entry with the same key. Of several readable entries the last one counts.
  const auto readNumber = [](std::string_view text, double& number) {
    if (std::optional<double> read = parseExchangeNumber(text)) number = *read;
  };
  // Without a coordinator the selection's URI cannot be resolved; its entry then matches no branch
  // and selectionID stays empty, which the check after the loop turns into nullptr.
  for (const AttributeText& value : values) {
    if (value.name == candidateMZKey) readNumber(value.text, precursorMZ);
    else if (value.name == candidateDistanceKey) readNumber(value.text, curveDistance);
    else if (value.name == candidateFragmentsIntensityKey) readNumber(value.text, fragmentsIntensity);
    else if (value.name == candidatePrecursorIntensityKey) readNumber(value.text, precursorIntensity);
    else if (value.name == candidateSelectionURIKey && coordinator != nullptr)
      selectionID = coordinator->managedObjectIDForURIRepresentation(value.text);
    else if (value.name == candidateFragmentsKey)
      fragmentIDs = matchedCandidateFragmentIDs(candidateFragmentMZValues(value.text), candidateFragmentsOfList(*list));
  }
  // An ID of this store whose object is gone would name nothing just the same.
  if (existingPrecursorSelection(context, selectionID) == nullptr) return nullptr;
  // Built only after the selection check, which still needs selectionID; the move here empties the
  // local of its use.
  auto candidate = std::make_shared<CorrelatedPrecursor>(precursorMZ, curveDistance, std::move(selectionID), listID,
                                                         &context);
  candidate->setCorrelatedFragmentIDs(std::move(fragmentIDs));
  candidate->setFragmentsIntensity(fragmentsIntensity);
  candidate->setPrecursorIntensity(precursorIntensity);
  // Missing and unreadable intensities count as 0 too, so a line without either one also asks for
  // the update. One nonzero value, such as 0 and 12.5, is enough to keep both as read.
  candidate->setRequiresIntensitiesUpdate(fragmentsIntensity == 0 && precursorIntensity == 0);
  return candidate;
}

}  // namespace tessivane
