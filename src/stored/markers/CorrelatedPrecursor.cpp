// CorrelatedPrecursor - one precursor candidate: values, score, description, archive and JSON form.
#include "stored/markers/CorrelatedPrecursor.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/InstalledFunction.h"
#include "foundations/NumberTexts.h"
#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "foundations/ReadOnlyStoreReader.h"
#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/LogCategory.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/groups/ArchivedObjectURIs.h"
#include "stored/markers/CorrelatedPrecursorIntensities.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "stored/markers/MarkerFragment.h"

namespace tessivane {
namespace {

// Keeps one precursor candidate: its numbers, its intensities and the IDs that tie it to a
// selection, a list and fragments. The links are resolved in a context when they are used, so a
// list that cannot be found gives a score of 0 and no fragments. Intensities are measured in
// batches, one per working context, on a scratch context that is never saved, and are written back
// once the reads are over. The archive and the JSON form share the keys below, but the archive
// reader replaces damaged entries other than the id by defaults, while the JSON reader refuses
// them.
constexpr std::string_view candidateIdKey = "id";
constexpr std::string_view candidateMZKey = "precursorMZ";
constexpr std::string_view candidateDistanceKey = "curveDistance";
constexpr std::string_view candidateFragmentsIntensityKey = "fragmentsIntensity";
constexpr std::string_view candidatePrecursorIntensityKey = "precursorIntensity";
constexpr std::string_view candidateSelectionURIKey = "selectionPrecursorURI";
constexpr std::string_view candidateListURIKey = "precursorListURI";
constexpr std::string_view candidateFragmentIDsKey = "correlatedFragmentIDs";
// Written only while the intensities are still to be measured, so that every reader of the saved
// candidate measures them (an archive without it needs no update).
constexpr std::string_view candidateAwaitsIntensitiesKey = "requiresIntensitiesUpdate";

// Needs no definition, as it serves only as a template argument that sets this installed function
// apart from others.
struct IntensityMeasureTag;
using InstalledIntensityMeasure = InstalledFunction<IntensityMeasureTag, CorrelatedPrecursor::IntensityMeasure>;

// The measure installed in the services lent to working's store; the one that reads the spectra
// where none is.
CorrelatedPrecursor::IntensityMeasure intensityMeasureFor(const ManagedObjectContext& working) {
  const std::optional<ProcessServices> services = ProcessServices::of(working);
  CorrelatedPrecursor::IntensityMeasure measure = services ? InstalledIntensityMeasure::of(*services) : nullptr;
  // An empty function tests as false, so missing services and services without a measure take the
  // same fallback.
  return measure ? measure : CorrelatedPrecursor::IntensityMeasure(measuredCandidateIntensities);
}

// ---- archive reading: every entry but the id falls back to its default

double archivedCandidateDouble(KeyedUnarchiver& unarchiver, std::string_view key) {
  // A missing number and one that cannot be decoded both become 0, so damage to one value does not
  // cost the whole candidate.
  if (!unarchiver.containsValueForKey(key)) return 0;
  Expected<double> value = unarchiver.decodeDouble(key);
  return value ? *value : 0;
}

std::optional<ManagedObjectID> archivedCandidateObjectID(KeyedUnarchiver& unarchiver, std::string_view key) {
  Expected<std::optional<ManagedObjectID>> id = decodeArchivedObjectID(unarchiver, key);
  // A decoding error and an entry that holds no ID end alike, as an unresolved link.
  return id ? *id : std::nullopt;
}

std::set<Uuid> uuidsOfArchivedSet(const ArchiveValue& value) {
  std::set<Uuid> ids;
  // A value that is no set gives the empty result, just as a set without elements does.
  const ArchiveSet* set = value.setValue();
  if (set == nullptr) return ids;
  for (const ArchiveValue& element : set->elements) {
    const std::string* text = element.stringValue();
    std::optional<Uuid> id = text != nullptr ? Uuid::fromString(*text) : std::nullopt;
    // One element that is no UUID text drops the whole set, including the IDs already read, so a
    // partly read set is never returned.
    if (!id) return {};
    ids.insert(*id);
  }
  return ids;
}

// ---- JSON reading: every member required, of its type

Error candidateMemberError(std::string_view key, std::string_view problem) {
  return Error::malformedInput(fmt::format("correlated precursor: the member \"{}\" {}", key, problem));
}

// The result points into members and is valid only as long as that dictionary is alive and
// unchanged.
Expected<const Value*> candidateMember(const Value::Dictionary& members, std::string_view key) {
  auto found = members.find(key);
  if (found == members.end()) return unexpected(candidateMemberError(key, "is missing"));
  return &found->second;
}

Expected<double> candidateNumberMember(const Value::Dictionary& members, std::string_view key) {
  Expected<const Value*> member = candidateMember(members, key);
  if (!member) return unexpected(member.error());
  std::optional<double> number = (*member)->doubleValue();
  // A boolean is refused by its type, whatever number doubleValue would make of it.
  if (!number || (*member)->type() == Value::Type::boolean) return unexpected(candidateMemberError(key, "is no number"));
  return *number;
}

Expected<std::string> candidateTextMember(const Value::Dictionary& members, std::string_view key) {
  Expected<const Value*> member = candidateMember(members, key);
  if (!member) return unexpected(member.error());
  const std::string* text = (*member)->stringValue();
  if (text == nullptr) return unexpected(candidateMemberError(key, "is no text"));
  return *text;
}

Expected<Uuid> candidateUuid(std::string_view text, std::string_view key) {
  std::optional<Uuid> id = Uuid::fromString(text);
  if (!id) return unexpected(candidateMemberError(key, "holds no UUID"));
  return *id;
}

// Carries a code of its own, so that callers can tell trouble with the store from malformed JSON.
Error candidateStoreError(std::string message) {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), CorrelatedPrecursor::jsonStoreErrorCode,
                                               std::move(message));
}

// Whether an unsaved change of context is one the measure could read: anything but candidates
// archived again in their lists, which is what the lists' own measuring leaves behind.
bool isChangeTheMeasureCouldRead(const ManagedObjectContext& context) {
  // An inserted or deleted object counts whatever its class; only updates are looked at more
  // closely.
  if (!context.insertedObjects().empty() || !context.deletedObjects().empty()) return true;
  static constexpr std::string_view candidatesKey = PrecursorList::Keys::correlatedPrecursors;
  // A list whose only changed property is its candidates does not count. The same list with a
  // second changed property does, and so does an updated object of another class.
  return std::ranges::any_of(context.updatedObjects(), [](const ManagedObject* object) {
    return dynamic_cast<const PrecursorList*>(object) == nullptr ||
           object->hasChangedPropertiesBesides(std::span(&candidatesKey, 1));
  });
}

// Whether context or one of its ancestors holds changes that are not in the store yet and that the
// measure could read.
bool holdsUnsavedChanges(ManagedObjectContext& context) {
  // Goes from the context up through its parents, because a change saved in a child may still wait
  // in a parent. Each level is examined through its own performAndWait.
  for (ManagedObjectContext* level = &context; level != nullptr; level = level->parentContext()) {
    // Starts as true, so that a level whose block never runs counts as unsaved.
    bool unsaved = true;
    ignoreResult(level->performAndWait([&] { unsaved = level->hasChanges() && isChangeTheMeasureCouldRead(*level); }), "a context that cannot be reached counts as holding unsaved changes");
    if (unsaved) return true;
  }
  return false;
}

// The private context in which the candidates of working are measured, never saved: a child of
// working, which sees its unsaved changes; or, when the store already holds everything working
// sees, a context on a read-only coordinator of the program's pool, so that the reads neither wait
// for working's queue nor queue behind the writers' connection to the store.
class CandidateScratchContext {
public:
  explicit CandidateScratchContext(ManagedObjectContext& working) {
    const std::optional<ProcessServices> services = ProcessServices::of(working);
    // The check has to come before the reader is opened: a separate coordinator sees only what is
    // in the store, so unsaved changes would be missing from the measure.
    if (services && !holdsUnsavedChanges(working)) {
      reader_.emplace(*services);
      if (reader_->context() != nullptr) {
        context_ = reader_->context();
        return;
      }
      // A reader that got no context is of no use; it is dropped and the child context below is
      // used instead.
      reader_.reset();
    }
    own_ = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
    // As a child, the scratch context reads through working and so sees the changes that are not
    // saved yet.
    own_->setParentContext(&working);
    context_ = own_.get();
  }

  ManagedObjectContext& context() { return *context_; }

private:
  // Once constructed, exactly one of reader_ and own_ is set. It keeps the context alive to which
  // context_ points, so context() is valid only during the life of this object.
  std::optional<ReadOnlyStoreReader> reader_;
  std::unique_ptr<ManagedObjectContext> own_;
  ManagedObjectContext* context_ = nullptr;
};

// Holds one of the program's candidate measure slots (ProcessServices::candidateMeasureSlots) for
// a measure in the working context's store; a store the program lent nothing to bounds nothing.
class CandidateMeasureSlot {
public:
  explicit CandidateMeasureSlot(const ManagedObjectContext& working) {
    // The main thread never waits here: the measures in progress may need it to serve their reads.
    if (MainQueue::shared().isMainThread()) return;
    if (std::optional<ProcessServices> services = ProcessServices::of(working)) {
      // The stored services also record that a slot was taken. The destructor releases only when
      // they are set, so the main thread and stores without services, which acquire nothing, give
      // nothing back.
      services_ = std::move(services);
      services_->candidateMeasureSlots().acquire();
    }
  }
  ~CandidateMeasureSlot() {
    if (services_) services_->candidateMeasureSlots().release();
  }
  // A copy would release the same slot a second time.
  CandidateMeasureSlot(const CandidateMeasureSlot&) = delete;
  CandidateMeasureSlot& operator=(const CandidateMeasureSlot&) = delete;

private:
  std::optional<ProcessServices> services_;
};

}  // namespace

void CorrelatedPrecursor::setIntensityMeasure(const ProcessServices& services, IntensityMeasure measure) {
  InstalledIntensityMeasure::install(services, std::move(measure));
}

// A candidate with a list starts out waiting for its intensities; one without a list cannot be
// measured, as updateIntensitiesOf passes it over. The flag is set from the member, because the
// parameter has been moved from by then, so precursorListID_ must stay declared before
// requiresIntensitiesUpdate_.
CorrelatedPrecursor::CorrelatedPrecursor(double precursorMZ, double curveDistance,
                                         std::optional<ManagedObjectID> precursorSelectionID,
                                         std::optional<ManagedObjectID> precursorListID, ManagedObjectContext* context)
    : context_(context),
      precursorMZ_(precursorMZ),
      curveDistance_(curveDistance),
      precursorSelectionID_(std::move(precursorSelectionID)),
      precursorListID_(std::move(precursorListID)),
      requiresIntensitiesUpdate_(precursorListID_.has_value()) {}

std::shared_ptr<CorrelatedPrecursor> CorrelatedPrecursor::exactCopy() const {
  return std::shared_ptr<CorrelatedPrecursor>(new CorrelatedPrecursor(*this));
}

ManagedObjectContext* CorrelatedPrecursor::managedObjectContext() const {
  // The candidate's own context wins. Neither decodeWithCoder nor fromJsonValue sets one, so
  // candidates read back rely on the application's context. The result is null when there is no
  // delegate either, and callers have to check for that.
  if (context_ != nullptr) return context_;
  if (ProcessDelegateProtocol* delegate = ProcessAlias::delegate()) return &delegate->managedObjectContext();
  return nullptr;
}

// Fragments

void CorrelatedPrecursor::addCorrelatedFragmentIDs(const std::set<Uuid>& ids) {
  // Adds to the IDs already held; the set drops duplicates.
  correlatedFragmentIDs_.insert(ids.begin(), ids.end());
}

std::optional<std::vector<std::shared_ptr<MarkerFragment>>> CorrelatedPrecursor::correlatedFragments(
    ManagedObjectContext& context) const {
  // Follows list, list group and fragment group in the given context. A break in this chain gives
  // nullopt, whereas an empty vector means that the chain held but no fragment was found. IDs
  // without a fragment are left out, so the result can be shorter than the set of IDs.
  const PrecursorList* list = existingPrecursorList(context, precursorListID_);
  const PrecursorListGroup* group = list != nullptr ? list->precursorListGroup() : nullptr;
  const MarkerFragmentGroup* fragmentGroup = group != nullptr ? group->markerFragmentGroup() : nullptr;
  if (fragmentGroup == nullptr) return std::nullopt;
  std::vector<std::shared_ptr<MarkerFragment>> fragments;
  for (const Uuid& id : correlatedFragmentIDs_)
    if (std::shared_ptr<MarkerFragment> fragment = fragmentGroup->markerFragmentWith(id))
      fragments.push_back(std::move(fragment));
  return fragments;
}

// Score and texts

double CorrelatedPrecursor::score() const {
  ManagedObjectContext* context = managedObjectContext();
  if (context == nullptr) return 0;
  const PrecursorList* list = existingPrecursorList(*context, precursorListID_);
  if (list == nullptr) return 0;
  // A perfect match is the best of its list whatever the list's factor: the factor is 100 times
  // the list's smallest positive distance.
  if (curveDistance_ == 0) return 100;
  const double factor = list->scoreNormFactor();
  // The negated comparison also catches NaN, which a test for <= 0 would let through. With a
  // smallest positive distance of 0.5 in the list the factor is 50, so a candidate at 0.5 scores
  // 100 and one at 2 scores 25.
  if (factor == 0 || !(curveDistance_ > 0)) return 0;
  return factor / curveDistance_;
}

std::string CorrelatedPrecursor::description() const {
  std::string text =
      fmt::format("\nPrecursor MZ: {}, Curve Distance: {}, Correlated fragment spectra: {}",
                  groupedNumberString(precursorMZ_, 3), groupedNumberString(curveDistance_, 2),
                  correlatedFragmentIDs_.size());
  // The main context may only be used on its own thread.
  ProcessDelegateProtocol* delegate = ProcessAlias::delegate();
  // Off the main thread the text ends here, so the same candidate can be described with or without
  // its selection.
  if (delegate == nullptr || !MainQueue::shared().isMainThread()) return text;
  const PrecursorSelection* selection = existingPrecursorSelection(delegate->managedObjectContext(), precursorSelectionID_);
  const std::optional<double> mz = selection != nullptr ? selection->mz() : std::nullopt;
  text += ", Precursor Selection: ";
  // A selection that cannot be found and one without a value both show as "0".
  text += mz ? groupedNumberString(*mz, 2) : std::string("0");
  return text;
}

void CorrelatedPrecursor::updateIntensities() {
  // This shared pointer owns nothing: it is built from an empty owner and merely points at this
  // object, so it deletes nothing at its end. It lets a single candidate take the batch path, and
  // it must not be kept beyond the call.
  const std::shared_ptr<CorrelatedPrecursor> self(std::shared_ptr<CorrelatedPrecursor>(), this);
  updateIntensitiesOf(std::span(&self, 1));
}

void CorrelatedPrecursor::updateIntensitiesOf(std::span<const std::shared_ptr<CorrelatedPrecursor>> candidates) {
  // Null entries and candidates without a list are left out here, as the spectra are reached only
  // through the list.
  std::vector<CorrelatedPrecursor*> pending;
  for (const std::shared_ptr<CorrelatedPrecursor>& candidate : candidates)
    if (candidate != nullptr && candidate->precursorListID_) pending.push_back(candidate.get());
  // Candidates of one working context share a scratch context, and with it the run's loaded
  // spectra, indexes and models.
  while (!pending.empty()) {
    // Each round takes the first candidate's context and removes every candidate that shares it.
    // At least that first one leaves pending, so the loop ends.
    ManagedObjectContext* working = pending.front()->managedObjectContext();
    auto sharesContext = [working](const CorrelatedPrecursor* candidate) {
      return candidate->managedObjectContext() == working;
    };
    std::vector<CorrelatedPrecursor*> batch;
    std::ranges::copy_if(pending, std::back_inserter(batch), sharesContext);
    std::erase_if(pending, sharesContext);
    // A batch without a context has already left pending; its candidates keep the intensities they
    // had.
    if (working != nullptr) measureInScratchContext(batch, *working, intensityMeasureFor(*working));
  }
}

void CorrelatedPrecursor::measureInScratchContext(std::span<CorrelatedPrecursor* const> batch,
                                                  ManagedObjectContext& working, const IntensityMeasure& measure) {
  // Taken before the scratch context is made, so that waiting for a slot holds no reader open.
  // Destruction runs in reverse order, which releases the slot after the scratch context is gone.
  CandidateMeasureSlot slot(working);
  CandidateScratchContext scratchContext(working);
  ManagedObjectContext& scratch = scratchContext.context();
  // One entry per candidate, at the same index as in batch. An entry stays empty when its
  // candidate's chromatogram is not reached.
  std::vector<Intensities> measured(batch.size());
  // The caller waits while the block runs, which is why the block may use the local variables by
  // reference.
  Expected<void> ran = scratch.performAndWait([&] {
    for (std::size_t i = 0; i < batch.size(); ++i) {
      // The list is looked up by ID in the scratch context, since managed objects may be used only
      // with the context they belong to.
      PrecursorList* list = existingPrecursorList(scratch, batch[i]->precursorListID_);
      PrecursorListGroup* group = list != nullptr ? list->precursorListGroup() : nullptr;
      Chromatogram* chromatogram = group != nullptr ? group->chromatogram() : nullptr;
      if (chromatogram != nullptr) measured[i] = measure(*batch[i], *list, *chromatogram);
    }
    // Drops the loaded objects while still on the context's own queue; the measured numbers are
    // plain values and outlive them.
    scratch.reset();
  });
  // On failure the entries not yet filled stay empty, so the loop below leaves those candidates as
  // they were.
  if (!ran)
    logWarning(storedLogCategory,
               "The intensities of precursor candidates could not be measured: " + ran.error().message());
  // The results are stored after the block, on the calling thread. Each intensity is taken over on
  // its own, so a missing one keeps its earlier value. The flag requiresIntensitiesUpdate_ is not
  // changed here.
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (measured[i].precursorIntensity) batch[i]->precursorIntensity_ = *measured[i].precursorIntensity;
    if (measured[i].fragmentsIntensity) batch[i]->fragmentsIntensity_ = *measured[i].fragmentsIntensity;
  }
}

// Keyed archive

void CorrelatedPrecursor::encodeWithCoder(KeyedArchiver& archiver) const {
  archiver.encodeString(candidateIdKey, id_.string());
  archiver.encodeDouble(candidateMZKey, precursorMZ_);
  archiver.encodeDouble(candidateDistanceKey, curveDistance_);
  archiver.encodeDouble(candidateFragmentsIntensityKey, fragmentsIntensity_);
  archiver.encodeDouble(candidatePrecursorIntensityKey, precursorIntensity_);
  // A selection that was never resolved is written as nothing, so that it stays unresolved.
  if (precursorSelectionID_) archiver.encodeUrl(candidateSelectionURIKey, archivedObjectURI(*precursorSelectionID_));
  else archiver.encodeValue(candidateSelectionURIKey, ArchiveValue());
  // Unlike the selection, a missing list leaves no entry at all; the reader treats an absent key
  // as no list.
  if (precursorListID_) archiver.encodeUrl(candidateListURIKey, archivedObjectURI(*precursorListID_));
  ArchiveSet fragmentIDs;
  fragmentIDs.elements.reserve(correlatedFragmentIDs_.size());
  // The IDs are written as texts, the form uuidsOfArchivedSet expects when it reads them back.
  for (const Uuid& id : correlatedFragmentIDs_) fragmentIDs.elements.emplace_back(id.string());
  archiver.encodeValue(candidateFragmentIDsKey, ArchiveValue(std::move(fragmentIDs)));
  if (requiresIntensitiesUpdate_) archiver.encodeBool(candidateAwaitsIntensitiesKey, true);
}

Expected<std::shared_ptr<Archivable>> CorrelatedPrecursor::decodeWithCoder(KeyedUnarchiver& unarchiver) {
  std::optional<Uuid> id;
  if (unarchiver.containsValueForKey(candidateIdKey))
    if (Expected<std::string> text = unarchiver.decodeString(candidateIdKey)) id = Uuid::fromString(*text);
  // A missing id, one that cannot be decoded and a text that is no UUID all end here. It is the
  // one entry without a default, as a made-up id would turn the candidate into a different one.
  if (!id)
    return unexpected(
        Error::malformedInput(fmt::format("{}: the correlated precursor has no id", unarchiver.currentPath())));
  std::shared_ptr<CorrelatedPrecursor> candidate(new CorrelatedPrecursor());
  candidate->id_ = *id;
  candidate->precursorMZ_ = archivedCandidateDouble(unarchiver, candidateMZKey);
  candidate->curveDistance_ = archivedCandidateDouble(unarchiver, candidateDistanceKey);
  candidate->fragmentsIntensity_ = archivedCandidateDouble(unarchiver, candidateFragmentsIntensityKey);
  candidate->precursorIntensity_ = archivedCandidateDouble(unarchiver, candidatePrecursorIntensityKey);
  candidate->precursorSelectionID_ = archivedCandidateObjectID(unarchiver, candidateSelectionURIKey);
  candidate->precursorListID_ = archivedCandidateObjectID(unarchiver, candidateListURIKey);
  // The set stays empty when the entry is missing or cannot be decoded.
  if (unarchiver.containsValueForKey(candidateFragmentIDsKey))
    if (Expected<ArchiveValue> ids = unarchiver.decodeValue(candidateFragmentIDsKey, {}))
      candidate->correlatedFragmentIDs_ = uuidsOfArchivedSet(*ids);
  // An absent key means false, matching encodeWithCoder, which writes the flag only when it is
  // true.
  if (unarchiver.containsValueForKey(candidateAwaitsIntensitiesKey))
    candidate->requiresIntensitiesUpdate_ = unarchiver.decodeBool(candidateAwaitsIntensitiesKey).value_or(false);
  return std::static_pointer_cast<Archivable>(candidate);
}

// JSON form

Value CorrelatedPrecursor::jsonValue() const {
  Value::Dictionary members;
  members.emplace(candidateIdKey, id_.string());
  members.emplace(candidateMZKey, precursorMZ_);
  members.emplace(candidateDistanceKey, curveDistance_);
  members.emplace(candidateFragmentsIntensityKey, fragmentsIntensity_);
  members.emplace(candidatePrecursorIntensityKey, precursorIntensity_);
  // The selection member is always written, with empty text when unresolved, because the reader
  // requires it to be present. The list member is optional and is left out instead.
  members.emplace(candidateSelectionURIKey,
                  precursorSelectionID_ ? Value(precursorSelectionID_->uriRepresentation()) : Value(std::string()));
  if (precursorListID_) members.emplace(candidateListURIKey, precursorListID_->uriRepresentation());
  Value::Array fragmentIDs;
  fragmentIDs.reserve(correlatedFragmentIDs_.size());
  for (const Uuid& id : correlatedFragmentIDs_) fragmentIDs.emplace_back(id.string());
  members.emplace(candidateFragmentIDsKey, std::move(fragmentIDs));
  return Value(std::move(members));
}

Expected<std::shared_ptr<CorrelatedPrecursor>> CorrelatedPrecursor::fromJsonValue(const Value& value) {
  // Asked for first, because the URIs below can be turned into object IDs only by a coordinator;
  // without one nothing is parsed.
  const PersistentStoreCoordinator* coordinator = coordinatorForArchivedObjectURIs();
  if (coordinator == nullptr)
    return unexpected(candidateStoreError("Error when trying to retrieve the store coordinator of the application."));
  const Value::Dictionary* members = value.dictionaryValue();
  if (members == nullptr) return unexpected(Error::malformedInput("correlated precursor: the value is no object"));

  std::shared_ptr<CorrelatedPrecursor> candidate(new CorrelatedPrecursor());
  Expected<std::string> idText = candidateTextMember(*members, candidateIdKey);
  if (!idText) return unexpected(idText.error());
  Expected<Uuid> id = candidateUuid(*idText, candidateIdKey);
  if (!id) return unexpected(id.error());
  candidate->id_ = *id;
  // Pairs a key with the field it fills, so that the four numbers go through the same check.
  // Another required number needs one more row in the list below.
  struct NumberMember {
    std::string_view key;
    double CorrelatedPrecursor::*field;
  };
  for (const NumberMember& number :
       {NumberMember{candidateMZKey, &CorrelatedPrecursor::precursorMZ_},
        NumberMember{candidateDistanceKey, &CorrelatedPrecursor::curveDistance_},
        NumberMember{candidateFragmentsIntensityKey, &CorrelatedPrecursor::fragmentsIntensity_},
        NumberMember{candidatePrecursorIntensityKey, &CorrelatedPrecursor::precursorIntensity_}}) {
    Expected<double> read = candidateNumberMember(*members, number.key);
    if (!read) return unexpected(read.error());
    (*candidate).*number.field = *read;
  }
  Expected<std::string> selectionURI = candidateTextMember(*members, candidateSelectionURIKey);
  if (!selectionURI) return unexpected(selectionURI.error());
  candidate->precursorSelectionID_ = coordinator->managedObjectIDForURIRepresentation(*selectionURI);
  // Stricter than the archive reader: a selection URI that the coordinator cannot resolve refuses
  // the candidate.
  if (!candidate->precursorSelectionID_)
    return unexpected(candidateStoreError("Error when trying to retrieve the precursor selection from the store."));
  // The list may be absent, but once the member is there it must be text and must resolve.
  if (members->contains(candidateListURIKey)) {
    Expected<std::string> listURI = candidateTextMember(*members, candidateListURIKey);
    if (!listURI) return unexpected(listURI.error());
    candidate->precursorListID_ = coordinator->managedObjectIDForURIRepresentation(*listURI);
    if (!candidate->precursorListID_)
      return unexpected(candidateStoreError("Error when trying to retrieve the precursor list from the store."));
  }
  Expected<const Value*> fragmentIDs = candidateMember(*members, candidateFragmentIDsKey);
  if (!fragmentIDs) return unexpected(fragmentIDs.error());
  const Value::Array* idTexts = (*fragmentIDs)->arrayValue();
  if (idTexts == nullptr) return unexpected(candidateMemberError(candidateFragmentIDsKey, "is no array"));
  // One element that is no text or no UUID refuses the whole candidate; repeated IDs merge in the
  // set.
  for (const Value& element : *idTexts) {
    const std::string* text = element.stringValue();
    if (text == nullptr) return unexpected(candidateMemberError(candidateFragmentIDsKey, "holds a value that is no text"));
    Expected<Uuid> fragmentID = candidateUuid(*text, candidateFragmentIDsKey);
    if (!fragmentID) return unexpected(fragmentID.error());
    candidate->correlatedFragmentIDs_.insert(*fragmentID);
  }
  // The JSON form does not carry the flag, so it is derived: two zero intensities count as not
  // measured yet. Values of 0 and 0 set it, while 0 and 12.5 leave it false.
  candidate->requiresIntensitiesUpdate_ = candidate->precursorIntensity_ == 0 && candidate->fragmentsIntensity_ == 0;
  return candidate;
}

}  // namespace tessivane
