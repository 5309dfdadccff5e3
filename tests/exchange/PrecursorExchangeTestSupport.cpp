// What the tests of precursor list groups and their lists in the exchange formats share.
#include "PrecursorExchangeTestSupport.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/Uuid.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "stored/markers/MarkerFragment.h"
#include "exchange/ExchangeNumbers.h"

namespace tessivane::testing {
namespace {

// Builds the correlation objects that the exchange tests write, and turns a group into text by
// which two copies of it can be compared. The make methods insert into the fixture's context and
// leave saving to the test. A group has to exist before its candidates, because makeCandidate
// looks up fragment ids in the group it is given. A candidate names its fragments and its
// selection by ids that need not agree between copies, so the dump resolves both to m/z values.
std::string precursorDumpNumber(std::optional<double> number) {
  return number ? exchangeNumberText(*number) : std::string("-");
}

// The selection is looked up in the list's own context, so the list must belong to one. A lookup
// without a result gives "none", while a selection found without an m/z gives "-", which keeps the
// two cases apart in a comparison.
std::string candidateDump(const CorrelatedPrecursor& candidate, PrecursorList& list) {
  ManagedObjectContext& context = *list.managedObjectContext();
  const PrecursorSelection* selection = existingPrecursorSelection(context, candidate.precursorSelectionID());
  std::string text = fmt::format(
      "    candidate mz={} distance={} fragmentsIntensity={} precursorIntensity={} selection={} fragments:",
      exchangeNumberText(candidate.precursorMZ()), exchangeNumberText(candidate.curveDistance()),
      exchangeNumberText(candidate.fragmentsIntensity()), exchangeNumberText(candidate.precursorIntensity()),
      selection != nullptr ? precursorDumpNumber(selection->mz()) : std::string("none"));
  for (double mz : correlatedFragmentMZValues(candidate, list)) text += " " + exchangeNumberText(mz);
  return text + "\n";
}

}  // namespace

Chromatogram& PrecursorExchangeTest::makeChromatogram(std::string name) {
  auto* chromatogram = *context().insertNewObject<Chromatogram>("Chromatogram");
  chromatogram->setChromatogramName(std::move(name));
  return *chromatogram;
}

PrecursorSelection& PrecursorExchangeTest::makeSelection(double mz) {
  auto* selection = *context().insertNewObject<PrecursorSelection>("PrecursorSelection");
  selection->setMz(mz);
  return *selection;
}

PrecursorListGroup& PrecursorExchangeTest::makePrecursorListGroup(std::string name,
                                                                  std::initializer_list<double> fragmentMZValues) {
  auto* group = *context().insertNewObject<PrecursorListGroup>("PrecursorListGroup");
  group->setName(std::move(name));
  // Without values no fragment group is made at all, rather than an empty one, so
  // markerFragmentGroup() can be null for the methods below.
  if (fragmentMZValues.size() > 0) makeFragmentGroup("fragments", fragmentMZValues).setPrecursorListGroup(group);
  return *group;
}

PrecursorList& PrecursorExchangeTest::makePrecursorList(PrecursorListGroup& group, double retentionTime) {
  auto* list = *context().insertNewObject<PrecursorList>("PrecursorList");
  list->setRetentionTime(retentionTime);
  // Only the list's side of the link is set here. The dump walks group.precursorLists(), so it
  // relies on the store keeping the inverse.
  list->setPrecursorListGroup(&group);
  return *list;
}

// The candidate is not attached to a list: the caller passes it to setCorrelatedPrecursors. Its
// intensities are not set here either.
std::shared_ptr<CorrelatedPrecursor> PrecursorExchangeTest::makeCandidate(const PrecursorListGroup& group,
                                                                          PrecursorSelection& selection,
                                                                          double precursorMZ, double curveDistance,
                                                                          std::initializer_list<double> fragmentMZValues) {
  auto candidate = std::make_shared<CorrelatedPrecursor>(precursorMZ, curveDistance, selection.objectID(), std::nullopt,
                                                         &context());
  std::set<Uuid> ids;
  const MarkerFragmentGroup* fragments = group.markerFragmentGroup();
  // The comparison is exact, so a value must be the same double that the group was made with. A
  // value that matches no fragment is left out without a failure, and several fragments of equal
  // m/z would all be taken.
  for (double mz : fragmentMZValues) {
    // Checked inside the loop, because a group without fragments is fine as long as no values are
    // asked for.
    EXPECT_NE(fragments, nullptr);
    if (fragments == nullptr) break;
    for (const std::shared_ptr<MarkerFragment>& fragment : fragments->fragmentList())
      if (fragment->mzValue() == mz) ids.insert(fragment->id());
  }
  candidate->setCorrelatedFragmentIDs(std::move(ids));
  return candidate;
}

std::vector<double> correlatedFragmentMZValues(const CorrelatedPrecursor& candidate, const PrecursorList& list) {
  std::vector<double> mzValues;
  const PrecursorListGroup* group = list.precursorListGroup();
  const MarkerFragmentGroup* fragments = group != nullptr ? group->markerFragmentGroup() : nullptr;
  // A missing group or fragment group gives the same empty result as a candidate that names no
  // fragments.
  if (fragments == nullptr) return mzValues;
  for (const Uuid& id : candidate.correlatedFragmentIDs())
    if (std::shared_ptr<MarkerFragment> fragment = fragments->markerFragmentWith(id)) mzValues.push_back(fragment->mzValue());
  // The ids come in an order of their own, not by m/z, and ids that resolve to no fragment were
  // dropped above.
  std::ranges::sort(mzValues);
  return mzValues;
}

std::string canonicalPrecursorListGroupDump(PrecursorListGroup& group) {
  std::string text = fmt::format("precursor list group \"{}\" chromatogram={}\n", group.name().value_or("-"),
                                 group.chromatogram() != nullptr ? group.chromatogram()->chromatogramName().value_or("-")
                                                                 : std::string("none"));
  if (const MarkerFragmentGroup* fragments = group.markerFragmentGroup())
    text += "  " + canonicalFragmentGroupDump(*fragments);
  else
    text += "  no fragment group\n";
  std::vector<PrecursorList*> lists = group.precursorLists();
  // A list without a time sorts as 0. The sort is not stable, so lists with equal times could swap
  // places between two dumps; test groups that are compared need distinct times.
  std::ranges::sort(lists, {}, [](const PrecursorList* list) { return list->retentionTime().value_or(0); });
  for (PrecursorList* list : lists) {
    // A list without a candidate array prints "none" and one with an empty array prints 0.
    // Candidates are not sorted, so their order is part of what is compared.
    std::optional<CorrelatedPrecursorArray> candidates = list->correlatedPrecursors();
    text += fmt::format("  list time={} candidates={}\n", precursorDumpNumber(list->retentionTime()),
                        candidates ? std::to_string(candidates->size()) : std::string("none"));
    if (candidates)
      for (const std::shared_ptr<CorrelatedPrecursor>& candidate : *candidates) text += candidateDump(*candidate, *list);
  }
  return text;
}

}  // namespace tessivane::testing
