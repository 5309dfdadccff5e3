// ChromatogramGroup - chromatograms compared together, with their alignments and normalisations.
#include "stored/ChromatogramGroup.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/Sorting.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"

#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramMap.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/LogCategory.h"
#include "stored/NormIonGroup.h"
#include "stored/ProteinGroup.h"

namespace tessivane {

// Holds chromatograms that are compared together and converts times between them through a shared
// norm time. Each conversion looks up a member's alignment and uses its stored transformation, or
// the plain time when there is none. One alignment can link a chromatogram to itself, and that
// marks the reference; choosing a new reference clears or deletes the earlier alignments. Removing
// members also takes their alignments out of the group, before the members themselves. The script
// commands go through the same add and remove methods.
std::optional<std::string> ChromatogramGroup::chromatogramGroupName() const {
  return primitiveValue<std::optional<std::string>>(Keys::chromatogramGroupName);
}
void ChromatogramGroup::setChromatogramGroupName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::chromatogramGroupName, std::move(value));
}
std::optional<ArchivedBytes> ChromatogramGroup::info() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::info);
}
void ChromatogramGroup::setInfo(std::optional<ArchivedBytes> value) {
  setPrimitiveValue(Keys::info, std::move(value));
}

std::vector<Chromatogram*> ChromatogramGroup::chromatograms() const {
  return toManyValue<Chromatogram>(Keys::chromatograms);
}
// Readers get a plain vector, while changes go through this set, whose insert and erase report
// failures that callers here log.
RelationshipSet ChromatogramGroup::mutableChromatograms() {
  return mutableSetValue(Keys::chromatograms);
}
std::vector<ChromatogramAlignment*> ChromatogramGroup::chromatogramAlignments() const {
  return toManyValue<ChromatogramAlignment>(Keys::chromatogramAlignments);
}
RelationshipSet ChromatogramGroup::mutableChromatogramAlignments() {
  return mutableSetValue(Keys::chromatogramAlignments);
}
std::vector<ChromatogramNormalization*> ChromatogramGroup::chromatogramNormalizations() const {
  return toManyValue<ChromatogramNormalization>(Keys::chromatogramNormalizations);
}
RelationshipSet ChromatogramGroup::mutableChromatogramNormalizations() {
  return mutableSetValue(Keys::chromatogramNormalizations);
}
std::vector<ChromatogramMap*> ChromatogramGroup::chromatogramMaps() const {
  return toManyValue<ChromatogramMap>(Keys::chromatogramMaps);
}
RelationshipSet ChromatogramGroup::mutableChromatogramMaps() {
  return mutableSetValue(Keys::chromatogramMaps);
}
NormIonGroup* ChromatogramGroup::normIonGroup() const {
  return toOneValue<NormIonGroup>(Keys::normIonGroup);
}
void ChromatogramGroup::setNormIonGroup(NormIonGroup* value) {
  setToOneValue(Keys::normIonGroup, value);
}
std::vector<IonGroup*> ChromatogramGroup::ionGroups() const {
  return toManyValue<IonGroup>(Keys::ionGroups);
}
RelationshipSet ChromatogramGroup::mutableIonGroups() {
  return mutableSetValue(Keys::ionGroups);
}
std::vector<DatabaseSearchResult*> ChromatogramGroup::databaseSearchResults() const {
  return toManyValue<DatabaseSearchResult>(Keys::databaseSearchResults);
}
RelationshipSet ChromatogramGroup::mutableDatabaseSearchResults() {
  return mutableSetValue(Keys::databaseSearchResults);
}
std::vector<DatabaseSearchJoin*> ChromatogramGroup::databaseSearchJoins() const {
  return toManyValue<DatabaseSearchJoin>(Keys::databaseSearchJoins);
}
RelationshipSet ChromatogramGroup::mutableDatabaseSearchJoins() {
  return mutableSetValue(Keys::databaseSearchJoins);
}
std::vector<ProteinGroup*> ChromatogramGroup::proteinGroups() const {
  return toManyValue<ProteinGroup>(Keys::proteinGroups);
}
RelationshipSet ChromatogramGroup::mutableProteinGroups() {
  return mutableSetValue(Keys::proteinGroups);
}
DataCollection* ChromatogramGroup::dataCollection() const {
  return toOneValue<DataCollection>(Keys::dataCollection);
}
void ChromatogramGroup::setDataCollection(DataCollection* value) {
  setToOneValue(Keys::dataCollection, value);
}

// Time conversion

ChromatogramAlignment* ChromatogramGroup::alignmentOfChromatogram(const Chromatogram* chromatogram) const {
  // Without this check a null argument would match an alignment whose aligned chromatogram is not
  // set. If several alignments fit, the first one in relationship order wins.
  if (chromatogram == nullptr) return nullptr;
  for (ChromatogramAlignment* alignment : chromatogramAlignments())
    if (alignment->alignedChromatogram() == chromatogram) return alignment;
  return nullptr;
}

double ChromatogramGroup::normTimeForEigenTimeOfChromatogram(double eigenTime, Chromatogram* chromatogram) const {
  std::optional<ChromatogramAxisTransformation> transformation;
  if (ChromatogramAlignment* alignment = alignmentOfChromatogram(chromatogram))
    transformation = alignment->axisTransformation();
  // A chromatogram without an alignment, or with one whose transformation is missing or
  // unreadable, is taken to run on norm time already. Only this fallback raises negative times to
  // 0; a transformation's result is returned as it comes.
  if (!transformation) return eigenTime < 0 ? 0 : eigenTime;
  return transformation->normTimeForEigenTime(eigenTime);
}

double ChromatogramGroup::eigenTimeForNormTimeOfChromatogram(double normTime, Chromatogram* chromatogram) const {
  std::optional<ChromatogramAxisTransformation> transformation;
  if (ChromatogramAlignment* alignment = alignmentOfChromatogram(chromatogram))
    transformation = alignment->axisTransformation();
  // Mirrors the fallback of the opposite direction, so for times from 0 up the two cancel out when
  // there is no transformation.
  if (!transformation) return normTime < 0 ? 0 : normTime;
  return transformation->eigenTimeForNormTime(normTime);
}

double ChromatogramGroup::convertTimeFromChromatogramToChromatogram(double time, Chromatogram* source,
                                                                    Chromatogram* target) const {
  // Equal chromatograms skip the detour, so the time comes back exactly, even a negative one: -1
  // stays -1 here, but becomes 0 between two different chromatograms without transformations.
  if (source == target) return time;
  // Norm time is the common middle step, so each chromatogram needs only its own transformation
  // and no pair of chromatograms needs one for the two of them.
  return eigenTimeForNormTimeOfChromatogram(normTimeForEigenTimeOfChromatogram(time, source), target);
}

// Members

void ChromatogramGroup::addChromatogramsObject(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  addChromatograms({chromatogram});
}

void ChromatogramGroup::addChromatograms(const std::vector<Chromatogram*>& chromatograms) {
  RelationshipSet members = mutableChromatograms();
  for (Chromatogram* chromatogram : chromatograms) {
    if (chromatogram == nullptr) continue;
    // A failed insert is logged and the loop goes on, so some chromatograms may join while others
    // do not. Callers get no sign of it and must check membership if they depend on it.
    if (Expected<void> added = members.insert(chromatogram); !added)
      logError(storedLogCategory, fmt::format("A chromatogram could not join the group: {}", added.error().message()));
  }
}

void ChromatogramGroup::removeAlignmentsOfChromatograms(const std::vector<Chromatogram*>& chromatograms) {
  // Matches are collected first and erased afterwards, so the set is not changed while its
  // alignments are being searched. The match is on the aligned side; being named as an alignment's
  // reference does not select it.
  std::vector<ChromatogramAlignment*> alignments;
  for (ChromatogramAlignment* alignment : chromatogramAlignments())
    if (std::ranges::find(chromatograms, alignment->alignedChromatogram()) != chromatograms.end())
      alignments.push_back(alignment);
  // This takes the alignments out of the group's relationship. Nothing in this method deletes the
  // alignment objects.
  RelationshipSet groupAlignments = mutableChromatogramAlignments();
  for (ChromatogramAlignment* alignment : alignments)
    if (Expected<void> removed = groupAlignments.erase(alignment); !removed)
      logError(storedLogCategory, removed.error().message());
}

void ChromatogramGroup::removeChromatogramsObject(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  removeChromatograms({chromatogram});
}

void ChromatogramGroup::removeChromatograms(const std::vector<Chromatogram*>& chromatograms) {
  // Alignments go first, so no member leaves while the group still holds the alignment that
  // converts its times.
  removeAlignmentsOfChromatograms(chromatograms);
  RelationshipSet members = mutableChromatograms();
  for (Chromatogram* chromatogram : chromatograms) {
    if (chromatogram == nullptr) continue;
    if (Expected<void> removed = members.erase(chromatogram); !removed)
      logError(storedLogCategory, removed.error().message());
  }
}

std::vector<Chromatogram*> ChromatogramGroup::sortedChromatograms() const {
  std::vector<Chromatogram*> members = chromatograms();
  // The relationship itself promises no order, so the object ID is used as the sort key to give a
  // repeatable sequence.
  std::ranges::sort(members, [](Chromatogram* a, Chromatogram* b) { return compareObjectID(*a, *b) < 0; });
  return members;
}

std::int64_t ChromatogramGroup::numberOfChromatograms() const {
  return static_cast<std::int64_t>(chromatograms().size());
}

// Alignment state

bool ChromatogramGroup::isAligned() const { return chromatogramAlignments().size() > 1; }

Chromatogram* ChromatogramGroup::referenceChromatogram() const {
  for (ChromatogramAlignment* alignment : chromatogramAlignments()) {
    Chromatogram* reference = alignment->referenceChromatogram();
    // An alignment of a chromatogram to itself marks the reference. The null check matters because
    // an alignment with neither side set would otherwise count as a match.
    if (reference != nullptr && reference == alignment->alignedChromatogram()) return reference;
  }
  return nullptr;
}

std::vector<Chromatogram*> ChromatogramGroup::alignedChromatograms() const {
  std::vector<Chromatogram*> aligned;
  for (ChromatogramAlignment* alignment : chromatogramAlignments()) {
    Chromatogram* chromatogram = alignment->alignedChromatogram();
    // Only the presence of the stored archive is tested, without decoding it. An archive that
    // axisTransformation() cannot read therefore still counts as aligned here.
    if (chromatogram == nullptr || !alignment->chromatogramAxisTransformation()) continue;
    // A chromatogram with several alignments is listed once, at the place of its first one.
    if (std::ranges::find(aligned, chromatogram) == aligned.end()) aligned.push_back(chromatogram);
  }
  return aligned;
}

std::vector<ChromatogramAlignment*> ChromatogramGroup::alignmentsForChromatogram(const Chromatogram* chromatogram) const {
  // Unlike alignmentOfChromatogram(), this returns all matches and accepts null, which selects the
  // alignments with no aligned chromatogram.
  std::vector<ChromatogramAlignment*> alignments;
  for (ChromatogramAlignment* alignment : chromatogramAlignments())
    if (alignment->alignedChromatogram() == chromatogram) alignments.push_back(alignment);
  return alignments;
}

// Reference

ChromatogramAlignment* ChromatogramGroup::insertAlignment(Chromatogram* reference, Chromatogram* aligned) {
  // Creation can fail, in which case callers get nullptr and the reason is in the log. The new
  // alignment has its group and both chromatograms set, but neither anchors nor a transformation.
  Expected<ChromatogramAlignment*> alignment =
      managedObjectContext()->insertNewObject<ChromatogramAlignment>("ChromatogramAlignment");
  if (!alignment) {
    logError(storedLogCategory, fmt::format("An alignment could not be created: {}", alignment.error().message()));
    return nullptr;
  }
  (*alignment)->setChromatogramGroup(this);
  (*alignment)->setReferenceChromatogram(reference);
  (*alignment)->setAlignedChromatogram(aligned);
  return *alignment;
}

Expected<void> ChromatogramGroup::createReferenceAlignmentWithChromatogram(Chromatogram* chromatogram,
                                                                           const ChromatogramRunData& runData) {
  // Both argument checks come before the first change, so a rejected call leaves all existing
  // alignments alone.
  if (chromatogram == nullptr)
    return unexpected(customErrorWithDomainCodeErrorMessage(
        std::string(tessivaneErrorDomain), noChromatogramErrorCode,
        "Creating of a reference alignment chromatogram for a chromatogram group failed because no chromatogram "
        "was submitted."));
  if (!mutableChromatograms().contains(chromatogram))
    return unexpected(customErrorWithDomainCodeErrorMessage(
        std::string(tessivaneErrorDomain), chromatogramNotMemberErrorCode,
        "Creating of a reference alignment chromatogram for a chromatogram group failed because the submitted "
        "chromatogram is not a member of the group."));
  // Naming the current reference again is a success without effect. Going on would clear the
  // anchors of the other alignments for nothing.
  if (referenceChromatogram() == chromatogram) return {};

  // Anchors and fits refer to the previous reference, so they lose their meaning when it changes.
  // The loop runs over a vector returned by value, so deleting alignments does not disturb the
  // iteration.
  for (ChromatogramAlignment* alignment : chromatogramAlignments()) {
    std::optional<ChromatogramAxisTransformation> transformation = alignment->axisTransformation();
    alignment->setAlignmentPoints({});
    // Alignments that had a usable transformation are deleted. Those without one stay in the group
    // with their anchors cleared.
    if (transformation && !transformation->isEmpty()) {
      DataCollection* collection = alignment->dataCollection();
      // Views are removed while the alignment still exists, since the call needs the object. Both
      // the display services and the data collection may be absent, and then this step is skipped.
      if (GroupDisplayServices* services = GroupDisplayServices::installed(); services != nullptr && collection != nullptr)
        services->removeAllViewsForDataObject(*collection, *alignment);
      // A failed deletion is logged and does not stop the change of reference.
      if (Expected<void> deleted = managedObjectContext()->deleteObject(alignment); !deleted)
        logError(storedLogCategory, deleted.error().message());
    }
  }

  ChromatogramAlignment* reference = insertAlignment(chromatogram, chromatogram);
  // By now the old alignments have already been cleared or deleted, so this error does not mean
  // that the group is unchanged.
  if (reference == nullptr) return unexpected(Error::internal("the reference alignment could not be inserted"));
  const Interval span = runData.timeSpan(*chromatogram);
  const Interval mzRange = runData.firstSpectrumMZRange(*chromatogram).value_or(Interval{});
  // The middle of the first spectrum's m/z range is used for both anchors: a range from 400 to
  // 1600 gives 1000.
  const double middleMZ = (mzRange.location + mzRange.end()) / 2;
  // The two anchors pin the start and the end of the run to themselves. A run from 0 to 60 gets
  // the time pairs 0/0 and 60/60, in line with the identity transformation stored next.
  reference->setAlignmentPoints({{middleMZ, span.location, middleMZ, span.location},
                                 {middleMZ, span.end(), middleMZ, span.end()}});
  reference->setAxisTransformation(ChromatogramAxisTransformation::identity(span.location));
  return {};
}

Chromatogram* ChromatogramGroup::findReferenceChromatogram(const ChromatogramRunData& runData) {
  // An existing reference is kept whatever its intensity, so the search below runs only for a
  // group without one.
  if (Chromatogram* reference = referenceChromatogram()) return reference;
  // Chromatograms that already have a transformation are preferred. All members compete only if
  // there are none.
  std::vector<Chromatogram*> candidates = alignedChromatograms();
  if (candidates.empty()) candidates = chromatograms();
  Chromatogram* winner = nullptr;
  double bestMean = 0;
  for (Chromatogram* candidate : candidates) {
    const double mean = meanMiddleIntensity(runData.spectrumIntensities(*candidate));
    // The comparison is strict and starts from 0, so a mean must be positive to win and a tie goes
    // to the earlier candidate: means of 5, 8 and 8 select the second. If no mean is above 0,
    // there is no reference.
    if (mean > bestMean) {
      bestMean = mean;
      winner = candidate;
    }
  }
  if (winner == nullptr) return nullptr;
  // A failure is logged and the winner is returned all the same, so a non-null result does not
  // prove that referenceChromatogram() will find it afterwards.
  if (Expected<void> created = createReferenceAlignmentWithChromatogram(winner, runData); !created)
    logError(storedLogCategory,
             fmt::format("Failure to create a reference chromatogram during chromatogram alignment. Reason: {}",
                         created.error().message()));
  return winner;
}

ChromatogramAlignment* ChromatogramGroup::alignmentForNewAlignmentDisplayConsideringChromatograms(
    const std::vector<Chromatogram*>& chromatograms, const ChromatogramRunData& runData) {
  Chromatogram* reference = referenceChromatogram();
  // This can change the group: finding a reference creates its alignment and may delete earlier
  // ones. It has to happen before the search for existing alignments below.
  if (reference == nullptr) reference = findReferenceChromatogram(runData);
  // The reference is left out because it needs no alignment to itself beyond the one that marks
  // it.
  std::vector<Chromatogram*> considered;
  for (Chromatogram* chromatogram : chromatograms)
    if (chromatogram != nullptr && chromatogram != reference) considered.push_back(chromatogram);
  std::vector<Chromatogram*> others;
  // The parameter hides the member function of the same name, so this-> is needed to reach the
  // group's own members.
  for (Chromatogram* member : this->chromatograms())
    if (member != reference) others.push_back(member);

  // The loops do not stop at the first match, so the last one wins. With B and C given and both
  // aligned in this group, C's alignment is returned. Alignments belonging to other groups are
  // ignored.
  ChromatogramAlignment* candidate = nullptr;
  for (Chromatogram* chromatogram : considered)
    for (ChromatogramAlignment* alignment : chromatogram->myChromatogramAlignments())
      if (alignment->chromatogramGroup() == this) candidate = alignment;
  if (candidate != nullptr) return candidate;

  Chromatogram* toAlign = nullptr;
  // The caller's first chromatogram takes precedence. If the caller gave nothing but the reference
  // or nulls, the first other member is used.
  if (!considered.empty()) {
    toAlign = considered.front();
  } else if (!others.empty()) {
    toAlign = others.front();
    // The given chromatograms were searched above, but this member was not, so an existing
    // alignment is looked up here to avoid a second one.
    if (ChromatogramAlignment* existing = alignmentOfChromatogram(toAlign)) return existing;
  }
  // A missing reference is tolerated up to this point, since an existing alignment can be shown
  // without one. Creating a new alignment needs both sides.
  if (reference == nullptr || toAlign == nullptr) return nullptr;
  return insertAlignment(reference, toAlign);
}

// Texts

std::string ChromatogramGroup::objectName() const { return chromatogramGroupName().value_or(""); }

void ChromatogramGroup::setObjectName(std::string name) { setChromatogramGroupName(std::move(name)); }

std::string ChromatogramGroup::objectDescription() const {
  return fmt::format("{} Chromatograms", numberOfChromatograms());
}

std::string ChromatogramGroup::shortObjectDescription() const {
  return fmt::format("({})", numberOfChromatograms());
}

std::span<const std::string_view> ChromatogramGroup::keysAffectingValueForKey(std::string_view key) const {
  // These arrays are static because the returned span refers to them after the call.
  static constexpr std::string_view members[] = {Keys::chromatograms};
  static constexpr std::string_view name[] = {Keys::chromatogramGroupName};
  // Both descriptions are built from the member count, so adding or removing chromatograms
  // announces a change of them.
  if (key == "objectDescription" || key == "shortObjectDescription") return members;
  if (key == "objectName") return name;
  return StoredObject::keysAffectingValueForKey(key);
}

namespace {

// The group while it is still registered in its context, else nullptr.
ChromatogramGroup* registeredGroup(ManagedObjectContext* context, const ManagedObjectID& id) {
  // The cast also gives nullptr when the ID is not registered or belongs to an object of another
  // type.
  return context != nullptr ? dynamic_cast<ChromatogramGroup*>(context->objectRegisteredForID(id)) : nullptr;
}

}  // namespace

std::vector<PropertyDescriptor> ChromatogramGroup::propertiesDescription() {
  // The generators below keep the context and ID and look the group up when they run, so they give
  // an empty value once the group is no longer registered.
  ManagedObjectContext* context = managedObjectContext();
  const ManagedObjectID id = objectID();
  std::vector<PropertyDescriptor> descriptors;

  PropertyDescriptor name{static_cast<ManagedObject*>(this)};
  name.setPropertyName("Name: ");
  // The name is the one row with an attribute key, which ties it to the stored attribute; the
  // other rows only supply content.
  name.setAttributeKey(std::string(Keys::chromatogramGroupName));
  name.setAttributeContentGenerator([context, id]() -> std::any {
    ChromatogramGroup* group = registeredGroup(context, id);
    return group != nullptr ? std::any(group->chromatogramGroupName().value_or("")) : std::any();
  });
  descriptors.push_back(std::move(name));

  // Whether this row exists is settled now, but its content is produced later. The generator
  // checks again because the ion group may have been removed in the meantime.
  if (normIonGroup() != nullptr) {
    PropertyDescriptor normalisation{static_cast<ManagedObject*>(this)};
    normalisation.setPropertyName("Normalisation Ion Group: ");
    normalisation.setAttributeContentGenerator([context, id]() -> std::any {
      ChromatogramGroup* group = registeredGroup(context, id);
      if (group == nullptr || group->normIonGroup() == nullptr) return {};
      return std::any(group->normIonGroup()->ionGroupName().value_or(""));
    });
    descriptors.push_back(std::move(normalisation));
  }

  if (!chromatograms().empty()) {
    PropertyDescriptor members{static_cast<ManagedObject*>(this)};
    members.setPropertyName("Chromatograms: ");
    members.setRelationshipContentGenerator([context, id]() -> std::any {
      ChromatogramGroup* group = registeredGroup(context, id);
      if (group == nullptr) return {};
      std::vector<std::string> names;
      // Unnamed chromatograms are skipped, so the list can be shorter than the member count.
      for (Chromatogram* chromatogram : group->chromatograms())
        if (std::string name = chromatogram->chromatogramName().value_or(""); !name.empty()) names.push_back(name);
      // Names are sorted because the relationship's order is not meaningful to a reader.
      std::ranges::sort(names);
      return std::any(names);
    });
    descriptors.push_back(std::move(members));
  }
  return descriptors;
}

// Scripting

namespace {

std::vector<Chromatogram*> chromatogramsAmong(const std::vector<ManagedObject*>& objects, bool& allChromatograms) {
  std::vector<Chromatogram*> found;
  // Starts true, so an empty list counts as fully accepted. A null entry fails the cast and is
  // treated like an object of the wrong type.
  allChromatograms = true;
  for (ManagedObject* object : objects) {
    if (auto* chromatogram = dynamic_cast<Chromatogram*>(object)) found.push_back(chromatogram);
    else allChromatograms = false;
  }
  return found;
}

constexpr std::int64_t scriptCommandErrorNumber = -10000;

}  // namespace

ChromatogramGroup::ScriptMembershipResult ChromatogramGroup::addInObjects(const std::vector<ManagedObject*>& objects) {
  ScriptMembershipResult result;
  bool allChromatograms = true;
  result.handled = chromatogramsAmong(objects, allChromatograms);
  // Suitable objects are added even when others are not, so a mixed list gives both a non-empty
  // handled list and an error. Two chromatograms and one other object mean two handled and the
  // error set.
  if (!result.handled.empty()) addChromatograms(result.handled);
  if (!allChromatograms) {
    result.scriptErrorNumber = scriptCommandErrorNumber;
    result.scriptErrorString =
        "Error when trying to add objects to a chromatogram group. At least one object could not be added.";
  }
  return result;
}

ChromatogramGroup::ScriptMembershipResult ChromatogramGroup::moveOutObjects(const std::vector<ManagedObject*>& objects) {
  ScriptMembershipResult result;
  bool allChromatograms = true;
  result.handled = chromatogramsAmong(objects, allChromatograms);
  // handled lists the chromatograms passed on for removal, not those confirmed as removed: a
  // failed erase shows up only in the log.
  if (!result.handled.empty()) removeChromatograms(result.handled);
  if (!allChromatograms) {
    result.scriptErrorNumber = scriptCommandErrorNumber;
    result.scriptErrorString =
        "Error when trying to remove objects from a chromatogram group. At least one object could not be removed "
        "from the group.";
  }
  return result;
}

}  // namespace tessivane
