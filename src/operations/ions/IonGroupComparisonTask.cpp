// IonGroupComparisonTask - the reference ions without a counterpart in a compare group.
#include "operations/ions/IonGroupComparisonTask.h"

#include <algorithm>

#include "foundations/ErrorSupport.h"
#include "platform/settings/UserDefaults.h"
#include "stored/IonGroup.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/runs/ProcessValueFormatters.h"
#include "operations/ions/IonGroupComparisonDisplay.h"

namespace tessivane {
namespace {

// The point size of the system's small text.
constexpr double comparisonTextFontSize = 11.0;

// Both sets pass through this order before the comparison, whose forward-moving cursor relies on
// ascending times. Ions equal in time and m/z keep their order from the set, so repeated runs list
// them alike.
void sortByTimeThenMz(ChromatographicIonSet& ions) {
  std::ranges::stable_sort(ions, [](const auto& a, const auto& b) {
    if (a->retentionTime() != b->retentionTime()) return a->retentionTime() < b->retentionTime();
    return a->mz() < b->mz();
  });
}

std::string formattedXValue(double value, int maximumFractionDigits) {
  NumberFormatter formatter = currentXValueFormatter();
  formatter.setMaximumFractionDigits(maximumFractionDigits);
  return formatter.stringFromNumber(value);
}

}  // namespace

// The new id is compared with the kept one before it replaces it. Setting the group already kept
// leaves its context as it is, and a null group clears both id and context.
void IonGroupComparisonTask::keep(KeptGroup& kept, IonGroup* group) {
  std::optional<ManagedObjectID> id;
  if (group != nullptr) id = group->objectID();
  if (id != kept.id) kept.context = group != nullptr ? group->managedObjectContext() : nullptr;
  kept.id = std::move(id);
}

// The group is looked up again on each call instead of being held as a pointer, so a group deleted
// since it was set comes back as null.
IonGroup* IonGroupComparisonTask::resolve(const KeptGroup& kept) {
  if (kept.context == nullptr) return nullptr;
  auto* group = existingObject<IonGroup>(*kept.context, kept.id);
  return group != nullptr && !group->isDeleted() ? group : nullptr;
}

void IonGroupComparisonTask::setReferenceIonGroup(IonGroup* group) { keep(reference_, group); }
void IonGroupComparisonTask::setCompareIonGroup(IonGroup* group) { keep(compare_, group); }
IonGroup* IonGroupComparisonTask::referenceIonGroup() const { return resolve(reference_); }
IonGroup* IonGroupComparisonTask::compareIonGroup() const { return resolve(compare_); }

// The text is kept even when the display is gone, and the locked pointer keeps the display alive
// during the call.
void IonGroupComparisonTask::setIonDifferentialText(AttributedText text) {
  ionDifferentialText_ = std::move(text);
  if (std::shared_ptr<IonGroupComparisonDisplay> display = display_.lock())
    display->showIonGroupComparisonResult(ionDifferentialText_);
}

void IonGroupComparisonTask::compareIonGroups() {
  IonGroup* reference = referenceIonGroup();
  IonGroup* compare = compareIonGroup();
  // The warning returns before the text is touched, so the last comparison's result stays on
  // display.
  if (reference == nullptr || compare == nullptr)
    return presentAlert(std::string(missingGroupsMessage), std::string(missingGroupsInformation), ReportStyle::warning);

  const UserDefaults& defaults = UserDefaults::standard();
  // The stored floats are widened to double, so a tolerance of 0.01 compares as about
  // 0.00999999978.
  const auto mzTolerance = static_cast<double>(defaults.floatForKey(mzToleranceKey));
  const auto timeTolerance = static_cast<double>(defaults.floatForKey(timeToleranceKey));
  std::string lines;
  for (const std::shared_ptr<ChromatographicIon>& ion :
       ionsWithoutCounterpart(reference->ionSet(), compare->ionSet(), mzTolerance, timeTolerance))
    lines += differentialLine(*ion);
  TextAttributes look;
  look.fontSize = comparisonTextFontSize;
  setIonDifferentialText(AttributedText(lines, look));
}

ChromatographicIonSet IonGroupComparisonTask::ionsWithoutCounterpart(ChromatographicIonSet reference,
                                                                    ChromatographicIonSet compare, double mzTolerance,
                                                                    double timeTolerance) {
  // The sets came in by value, so sorting them leaves the order inside the groups alone.
  sortByTimeThenMz(reference);
  sortByTimeThenMz(compare);
  ChromatographicIonSet unmatched;
  std::size_t cursor = 0;  // moves forward only: the reference times ascend
  for (const std::shared_ptr<ChromatographicIon>& ion : reference) {
    const double time = ion->retentionTime();
    const double mz = ion->mz();
    while (cursor + 1 < compare.size() && compare[cursor]->retentionTime() < time - timeTolerance) ++cursor;
    bool matched = false;
    // The scan starts at the cursor without moving it, which lets one compare ion match several
    // reference ions. With time 10.0 and tolerance 0.5, an ion at 9.4 is passed by the cursor, one
    // at 9.5 is tested and one at 10.5 ends the scan.
    for (std::size_t k = cursor; k < compare.size() && !matched; ++k) {
      const double compareTime = compare[k]->retentionTime();
      if (compareTime >= time + timeTolerance) break;
      // The lower time bound is tested again because the cursor stops at the last compare ion even
      // when that one is too early. The m/z bounds are strict, so a tolerance of 0 matches
      // nothing.
      matched = compareTime >= time - timeTolerance && compare[k]->mz() > mz - mzTolerance &&
                compare[k]->mz() < mz + mzTolerance;
    }
    if (!matched) unmatched.push_back(ion);
  }
  return unmatched;
}

std::string IonGroupComparisonTask::differentialLine(const ChromatographicIon& ion) {
  return formattedXValue(ion.mz(), 3) + "\t" + formattedXValue(ion.retentionTime(), 2) + "\r";
}

}  // namespace tessivane
