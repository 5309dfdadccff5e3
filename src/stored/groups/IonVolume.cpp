// IonVolume - one quantity of one quantified object in one chromatogram.
#include "stored/groups/IonVolume.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <fmt/format.h>

#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/IonVolumeGroup.h"
#include "stored/LogCategory.h"
#include "stored/NormIonGroup.h"
#include "stored/groups/ArchivedObjectURIs.h"

namespace tessivane {
namespace {

// Holds a measured quantity and derives from it the figures displays show, using a norm volume in
// the same group and the normalisation of the group's chromatogram. Links to the group, the norm
// and the quantified object are kept as object IDs and resolved through the volume's context when
// needed, so a volume without its own context finds no norm or normalisation. Changes to archived
// state go through setters that notify the owning group if it is registered in that context.
// Related volumes form a tree inside their main volume: context and group ID are handed down it,
// and encoding nests each level as an archive within an archive. A pass over many volumes can
// share one cache of groups and normalisations instead of looking them up for each volume.
constexpr std::string_view acceptableQualityKey = "acceptableQuality";
// Encoder and decoder share these key texts, which are part of the stored format: with a changed
// text, the field is no longer found in archives already written.
constexpr std::string_view valueKey = "value";
constexpr std::string_view normIonVolumeObjectURIKey = "normIonVolumeObjectURI";
constexpr std::string_view quantificationInfoKey = "quantificationInfo";
constexpr std::string_view typeOfQuantificationKey = "typeOfQuantification";
constexpr std::string_view objectURIKey = "objectURI";
constexpr std::string_view groupURIKey = "groupURI";
constexpr std::string_view objectUUIDKey = "objectUUID";
constexpr std::string_view ionVolumeGroupURIKey = "ionVolumeGroupURI";
constexpr std::string_view referenceObjectURIKey = "referenceObjectURI";
constexpr std::string_view relatedIonVolumesDataKey = "relatedIonVolumesData";

Url uriOf(const ManagedObjectID& id) { return archivedObjectURI(id); }

Expected<std::optional<ManagedObjectID>> decodeObjectID(const KeyedUnarchiver& unarchiver, std::string_view key) {
  return decodeArchivedObjectID(const_cast<KeyedUnarchiver&>(unarchiver), key);
}

// Gives the text by which keys are hashed and hash ties are broken: the URI of an object ID, the
// string of a UUID, nothing for a volume without an object.
std::string keyText(const IonVolumeObjectKey& key) {
  if (const auto* id = std::get_if<ManagedObjectID>(&key)) return id->uriRepresentation();
  if (const auto* uuid = std::get_if<Uuid>(&key)) return uuid->string();
  return {};
}

// The cast gives nullptr when the ID names an object of another type, so callers need only one
// null check for a missing context, a missing ID and a wrong type.
IonVolumeGroup* owningGroup(ManagedObjectContext* context, const std::optional<ManagedObjectID>& groupID) {
  if (context == nullptr || !groupID) return nullptr;
  return dynamic_cast<IonVolumeGroup*>(context->objectWithID(*groupID));
}

bool referenceQuantityDisplayIsRelative() {
  // The stored value is fetched first because an unset default must count as relative; only a
  // stored value that reads as false selects absolute display.
  std::optional<Value> value = UserDefaults::standard().objectForKey(IonVolume::referenceQuantityDisplayIsRelativeKey);
  return !value || UserDefaults::standard().boolForKey(IonVolume::referenceQuantityDisplayIsRelativeKey);
}

// The normalisation that the group's norm ion group gives for chromatogram within group.
ChromatogramNormalization* normalizationInGroup(Chromatogram* chromatogram, ChromatogramGroup* group) {
  if (group == nullptr) return nullptr;
  std::vector<Chromatogram*> members = group->chromatograms();
  // A norm ion group is asked only about chromatograms that belong to its chromatogram group; for
  // others there is no normalisation here.
  if (std::ranges::find(members, chromatogram) == members.end()) return nullptr;
  NormIonGroup* norm = group->normIonGroup();
  return norm != nullptr ? norm->chromatogramNormalizationForChromatogram(chromatogram, group) : nullptr;
}

// The normalisation that the volumes of group read: the only one of its chromatogram, else that of
// the chromatogram group of its ion group or of its search result.
ChromatogramNormalization* normalizationOfGroup(IonVolumeGroup* group) {
  if (group == nullptr) return nullptr;
  Chromatogram* chromatogram = group->chromatogram();
  if (chromatogram == nullptr) return nullptr;
  std::vector<ChromatogramNormalization*> normalizations = chromatogram->chromatogramNormalizations();
  // With no normalisation, or with two or more, the chromatogram alone does not settle which one
  // applies, so the candidate starts as nullptr.
  ChromatogramNormalization* candidate = normalizations.size() == 1 ? normalizations.front() : nullptr;
  // Later finds replace earlier ones. If the chromatogram's single normalisation is A, the ion
  // group leads to B and the search result to C, the result is C; without a search result it is B,
  // and without either it is A.
  if (IonGroup* ionGroup = group->ionGroup())
    if (ChromatogramNormalization* n = normalizationInGroup(chromatogram, ionGroup->chromatogramGroup())) candidate = n;
  if (DatabaseSearchResult* result = group->databaseSearchResult())
    if (ChromatogramNormalization* n = normalizationInGroup(chromatogram, result->chromatogramGroup())) candidate = n;
  return candidate;
}

}  // namespace

// Creation and plain state

IonVolume::IonVolume(double value, std::optional<ManagedObjectID> ionVolumeGroupID, ManagedObjectContext* context)
    : context_(context), acceptableQuality_(true), value_(value), ionVolumeGroupID_(std::move(ionVolumeGroupID)) {}

// An ion is identified by its UUID alone, without its ion group, so references to the same ion
// UUID in different groups give equal keys. An ion reference without a UUID counts as no object.
IonVolumeObjectKey IonVolume::objectID() const {
  if (const auto* id = std::get_if<ManagedObjectID>(&objectInfo_)) return *id;
  if (const auto* uuid = std::get_if<Uuid>(&objectInfo_)) return *uuid;
  if (const auto* ion = std::get_if<IonReference>(&objectInfo_); ion != nullptr && ion->objectID) return *ion->objectID;
  return std::monostate{};
}

// The fallback to the process's context serves the callers of this method only. Change signals,
// the norm lookup and the normalisation lookup read context_ directly and do nothing when it is
// null.
ManagedObjectContext* IonVolume::managedObjectContext() const {
  if (context_ != nullptr) return context_;
  if (ProcessDelegateProtocol* delegate = ProcessAlias::delegate()) return &delegate->managedObjectContext();
  return nullptr;
}

IonVolumeGroup* IonVolume::ionVolumeGroup() const {
  if (!ionVolumeGroupID_) return nullptr;
  ManagedObjectContext* context = managedObjectContext();
  if (context == nullptr) return nullptr;
  IonVolumeGroup* group = nullptr;
  bool found = false;
  // The lambda may capture locals by reference because performAndWait returns only after it has
  // run. The two results stay apart so that a missing object is logged, while an object of another
  // type gives nullptr without a warning.
  Expected<void> ran = context->performAndWait([&] {
    Expected<ManagedObject*> object = context->existingObjectWithID(*ionVolumeGroupID_);
    found = object.has_value();
    if (found) group = dynamic_cast<IonVolumeGroup*>(*object);
  });
  if (!ran || !found) {
    logWarning(storedLogCategory, "Internal error. The ion volume group of an ion volume could not be retrieved.");
    return nullptr;
  }
  return group;
}

void IonVolume::setIonVolumeGroup(const IonVolumeGroup* group) {
  if (group == nullptr) return;
  setIonVolumeGroupID(group->objectID());
}

// A member's change marks the group's set changed; the group keeps the member objects and
// archives them when it is saved. Only a group in memory can hold this volume in its set.
void IonVolume::signalInternalChange() const {
  // Only a group already registered in the context is notified; none is fetched for this. A volume
  // without its own context or group ID changes silently.
  if (context_ == nullptr || !ionVolumeGroupID_) return;
  if (auto* group = dynamic_cast<IonVolumeGroup*>(context_->objectRegisteredForID(*ionVolumeGroupID_)))
    group->memberIonVolumeDidChange();
}

void IonVolume::setAcceptableQuality(std::optional<bool> quality) {
  acceptableQuality_ = quality;
  signalInternalChange();
}

// The signal is sent even when the new value equals the old one; nothing is compared first.
void IonVolume::setValue(std::optional<double> value) {
  value_ = value;
  signalInternalChange();
}

void IonVolume::setTypeOfQuantification(std::uint64_t type) {
  typeOfQuantification_ = type;
  signalInternalChange();
}

void IonVolume::setReferenceObjectID(std::optional<ManagedObjectID> id) {
  referenceObjectID_ = std::move(id);
  signalInternalChange();
}

void IonVolume::setRelatedIonVolumes(IonVolumeSet volumes) {
  // Null members are dropped here because the methods that walk the related volumes dereference
  // each one without a check.
  std::erase(volumes, nullptr);
  relatedIonVolumes_ = std::move(volumes);
  signalInternalChange();
}

// The norm is held weakly, so this link does not keep it alive, and its object ID is kept beside
// it to find it again in the group. Passing nullptr clears both.
void IonVolume::setNormIonVolume(const std::shared_ptr<IonVolume>& norm) {
  normIonVolume_ = norm;
  if (norm && !std::holds_alternative<std::monostate>(norm->objectID())) {
    IonVolumeObjectKey key = norm->objectID();
    if (const auto* id = std::get_if<ManagedObjectID>(&key)) normIonVolumeObjectID_ = *id;
    else normIonVolumeObjectID_.reset();  // a norm named by a UUID cannot be stored by object ID
  } else {
    normIonVolumeObjectID_.reset();
  }
  signalInternalChange();
}

// Hands the context down through every level of related volumes. The walk keeps no record of
// visited volumes, so they must not form a cycle. No change is signalled, as the context is not
// part of the archive.
void IonVolume::setManagedObjectContext(ManagedObjectContext* context) {
  context_ = context;
  for (const std::shared_ptr<IonVolume>& related : relatedIonVolumes_) related->setManagedObjectContext(context);
}

void IonVolume::detachFromContext() { setManagedObjectContext(nullptr); }

void IonVolume::setIonVolumeGroupID(const std::optional<ManagedObjectID>& id) {
  // Each related volume passes the ID on to its own related volumes before this one takes it. As
  // with the context, the group is not told of the change.
  for (const std::shared_ptr<IonVolume>& related : relatedIonVolumes_) related->setIonVolumeGroupID(id);
  ionVolumeGroupID_ = id;
}

// Related volumes

void IonVolume::addRelatedIonVolume(const std::shared_ptr<IonVolume>& volume) {
  if (!volume) return;
  addRelatedIonVolumes({volume});
}

void IonVolume::addRelatedIonVolumes(const IonVolumeSet& volumes) {
  bool added = false;
  for (const std::shared_ptr<IonVolume>& volume : volumes) {
    // A volume must not be related to itself: the recursive setters would never end, and its own
    // shared pointer would keep it alive.
    if (!volume || volume.get() == this) continue;
    if (ionVolumeGroupID_) volume->setIonVolumeGroupID(ionVolumeGroupID_);
    // Duplicates are recognised by pointer, not by content. A volume already present is not added
    // again but still causes the signal, since its group ID may just have been set.
    if (std::ranges::find(relatedIonVolumes_, volume) == relatedIonVolumes_.end()) relatedIonVolumes_.push_back(volume);
    added = true;
  }
  if (added) signalInternalChange();
}

// All set attributes must match, and the first match in stored order is returned. Asking for
// reference R and acceptable quality true skips a volume for R whose quality is false or unset.
// Values are compared exactly, without tolerance.
std::shared_ptr<IonVolume> IonVolume::relatedIonVolumeWithAttributes(const RelatedIonVolumeQuery& query) const {
  if (query.isEmpty()) return nullptr;
  for (const std::shared_ptr<IonVolume>& related : relatedIonVolumes_) {
    if (query.referenceObjectID && related->referenceObjectID_ != query.referenceObjectID) continue;
    if (query.objectID && related->objectID() != *query.objectID) continue;
    if (query.value && related->value_ != query.value) continue;
    if (query.acceptableQuality && related->acceptableQuality_ != query.acceptableQuality) continue;
    return related;
  }
  return nullptr;
}

// Derived values

ManagedObject* IonVolume::objectInObjectContext(ManagedObjectContext& context) const {
  // Markers and ions known by UUID have no stored object of their own, so only an object ID leads
  // further. A failed fetch is also reported as nullptr.
  IonVolumeObjectKey key = objectID();
  const auto* id = std::get_if<ManagedObjectID>(&key);
  if (id == nullptr) return nullptr;
  Expected<ManagedObject*> object = context.existingObjectWithID(*id);
  return object ? *object : nullptr;
}

std::shared_ptr<IonVolume> IonVolume::normIonVolume() const {
  // While some owner keeps the norm alive, the cached link answers directly. Once it has expired,
  // the group is searched by ID and the cache renewed; a search that finds nothing is repeated on
  // the next call.
  if (std::shared_ptr<IonVolume> cached = normIonVolume_.lock()) return cached;
  if (!normIonVolumeObjectID_ || !ionVolumeGroupID_) return nullptr;
  IonVolumeGroup* group = owningGroup(context_, ionVolumeGroupID_);
  if (group == nullptr) return nullptr;
  std::shared_ptr<IonVolume> norm = group->ionVolumeFor(*normIonVolumeObjectID_);
  normIonVolume_ = norm;
  return norm;
}

double IonVolume::ratioToNormIon() const {
  std::shared_ptr<IonVolume> norm = normIonVolume();
  const double normValue = norm ? norm->value_.value_or(0) : 0;
  // Guards the division: a missing norm, a norm without a value and a norm of 0 all give 0. A
  // value of 50 with a norm of 200 gives 0.25.
  if (normValue == 0) return 0;
  return value_.value_or(0) / normValue;
}

std::optional<ManagedObjectID> IonVolume::chromatogramNormalizationID() const {
  ChromatogramNormalization* normalization = normalizationOfGroup(owningGroup(context_, ionVolumeGroupID_));
  if (normalization == nullptr) return std::nullopt;
  return normalization->objectID();
}

// Builds the factor in two independent steps: one from the chromatogram's normalisation at the
// object's time, then a division by the norm's value when display is relative. Whatever cannot be
// determined leaves the factor unchanged, starting from 1. A time factor of 2 and a norm value of
// 400 give 0.005.
double IonVolume::normalizationFactor(IonVolumeGroupNormalizations* groups) const {
  double factor = 1.0;
  const QuantifiedObjectTimes* times = QuantifiedObjectTimes::installed();
  if (times != nullptr && context_ != nullptr) {
    ChromatogramNormalization* normalization = nullptr;
    IonVolumeGroup* group = nullptr;
    if (groups != nullptr) {
      // The shared cache supplies both pointers at once; the branch below finds the same pair for
      // this volume alone.
      const IonVolumeGroupNormalizations::Entry& entry = groups->entryFor(*this);
      normalization = entry.normalization;
      group = entry.group;
    } else if (std::optional<ManagedObjectID> normalizationID = chromatogramNormalizationID()) {
      normalization = dynamic_cast<ChromatogramNormalization*>(context_->objectWithID(*normalizationID));
      group = owningGroup(context_, ionVolumeGroupID_);
    }
    if (normalization != nullptr && group != nullptr) {
      std::optional<QuantifiedObjectTime> when = times->timeOfQuantifiedObject(*this, *context_);
      // A time of 0 is treated as unknown, so no time-dependent factor is applied.
      if (when && when->time != 0) {
        double time = when->time;
        // A time that comes with a group is a norm time shared by the group's chromatograms. It
        // must be converted to this chromatogram's own time before the normalisation is asked, or
        // the factor would be taken at the wrong point.
        if (when->group != nullptr) time = when->group->eigenTimeForNormTimeOfChromatogram(time, group->chromatogram());
        factor = normalization->quantityNormalizationFactorForTime(time);
      }
    }
  }
  if (groups != nullptr ? groups->displaysReferenceQuantitiesRelative() : referenceQuantityDisplayIsRelative()) {
    // A norm without a value leaves the factor as it is rather than make it infinite.
    if (std::shared_ptr<IonVolume> norm = normIonVolume(); norm && norm->value_.value_or(0) != 0)
      factor /= *norm->value_;
  }
  return factor;
}

// Runs from the cheapest test to the dearest: the type, then the norm volume, then the
// chromatogram's normalisation. The last counts only if it holds a positive ion count
// normalisation or function parameters; its mere existence is not enough.
bool IonVolume::isNormalized() const {
  if (typeOfQuantification_ == relativeQuantificationType) return true;
  if (std::shared_ptr<IonVolume> norm = normIonVolume(); norm && norm->value_.value_or(0) > 0) return true;
  std::optional<ManagedObjectID> normalizationID = chromatogramNormalizationID();
  if (!normalizationID || context_ == nullptr) return false;
  auto* normalization = dynamic_cast<ChromatogramNormalization*>(context_->objectWithID(*normalizationID));
  if (normalization == nullptr) return false;
  if (static_cast<float>(normalization->chromatogramIonCountNormalization().value_or(0)) > 0) return true;
  return normalization->normalizationFunctionParameters().has_value();
}

double IonVolume::normalizedValue(IonVolumeGroupNormalizations* groups) const {
  const bool relative =
      groups != nullptr ? groups->displaysReferenceQuantitiesRelative() : referenceQuantityDisplayIsRelative();
  std::shared_ptr<IonVolume> norm = normIonVolume();
  double result = 0;
  // The value is a measured amount here. With value 50, norm value 200 and a norm factor of 1.5,
  // relative display gives 50 / 200 = 0.25 and absolute display gives 0.25 * (1.5 * 200) = 75.
  // Without a norm, the value is multiplied by its own factor in either mode.
  if (typeOfQuantification_ != relativeQuantificationType) {
    if (!norm) result = value_.value_or(0) * normalizationFactor(groups);
    else if (relative) result = ratioToNormIon();
    else result = norm->value_ ? ratioToNormIon() * (norm->normalizationFactor(groups) * *norm->value_) : 0;
  } else {
    // For this type the value is already a ratio, so relative display shows it as it is. Absolute
    // display scales it by the norm: a ratio of 0.25 with a normalised norm of 300 gives 75. The
    // norm may itself depend on a norm, so the chain of norms must end.
    if (relative) result = value_.value_or(0);
    else result = norm ? norm->normalizedValue(groups) * value_.value_or(0) : 0;
  }
  // Only NaN becomes 0, such as from 0 times infinity; an infinite result is returned as it is.
  return std::isnan(result) ? 0 : result;
}

// The display default is read once here, so a later change to it does not affect a pass already
// using this object.
IonVolumeGroupNormalizations::IonVolumeGroupNormalizations() : relative_(referenceQuantityDisplayIsRelative()) {}

// Returned references stay valid as long as this object lives: they point to none_ or to a map
// element, and elements are never erased.
const IonVolumeGroupNormalizations::Entry& IonVolumeGroupNormalizations::entryFor(const IonVolume& volume) {
  const std::optional<ManagedObjectID>& id = volume.ionVolumeGroupID();
  if (!id) return none_;
  if (last_ != nullptr && lastID_ == id) return *last_;
  auto found = entries_.find(*id);
  if (found == entries_.end()) {
    IonVolumeGroup* group = owningGroup(volume.managedObjectContext(), id);
    // A group that cannot be found is remembered too, with null pointers, so the search is not
    // repeated. The context of the first volume seen for a group decides where it is looked up.
    found = entries_.emplace(*id, Entry{group, normalizationOfGroup(group)}).first;
  }
  lastID_ = id;
  // Keeping a pointer into the map is sound because std::unordered_map does not move its elements
  // when it grows.
  last_ = &found->second;
  return *last_;
}

// Copies

std::shared_ptr<IonVolume> IonVolume::copy() const {
  auto copied = std::make_shared<IonVolume>();
  copied->acceptableQuality_ = acceptableQuality_;
  copied->value_ = value_;
  copied->objectInfo_ = objectInfo_;
  copied->referenceObjectID_ = referenceObjectID_;
  copied->typeOfQuantification_ = typeOfQuantification_;
  // Fields are assigned directly throughout, so copying signals no change to any group. The norm
  // is locked once so that it can be compared with each related volume.
  std::shared_ptr<IonVolume> norm = normIonVolume_.lock();
  for (const std::shared_ptr<IonVolume>& related : relatedIonVolumes_) {
    std::shared_ptr<IonVolume> relatedCopy = related->exactCopy();
    // exactCopy gave the related copy its original's group and context; both are removed again
    // here, at every depth, so the new tree belongs to no group.
    relatedCopy->setIonVolumeGroupID(std::nullopt);
    relatedCopy->setManagedObjectContext(nullptr);
    copied->relatedIonVolumes_.push_back(relatedCopy);
    // When the norm is one of the related volumes, the link must point to its copy, or the new
    // volume would depend on the old tree.
    if (norm == related) copied->normIonVolume_ = relatedCopy;
  }
  return copied;
}

std::shared_ptr<IonVolume> IonVolume::exactCopy() const {
  std::shared_ptr<IonVolume> copied = copy();
  // copy() left the whole tree without context and group. These two setters reach the related
  // copies as well, so all of them take this volume's context and group ID.
  copied->setManagedObjectContext(context_);
  copied->setIonVolumeGroupID(ionVolumeGroupID_);
  copied->quantificationInfo_ = quantificationInfo_;
  copied->referenceObjectID_ = referenceObjectID_;
  copied->normIonVolumeObjectID_ = normIonVolumeObjectID_;
  // An expired link means the norm was not among the related volumes. It then lies outside the
  // copied tree, and both volumes refer to the same norm.
  if (copied->normIonVolume_.expired()) copied->normIonVolume_ = normIonVolume_;
  return copied;
}

void IonVolume::mutateToIonVolume(const IonVolume* other) {
  if (other == nullptr) return;
  setAcceptableQuality(other->acceptableQuality_);
  setValue(other->value_);
  setNormIonVolume(other->normIonVolume());
  // This must follow setNormIonVolume, which clears the stored ID when given nullptr. A norm that
  // is named but cannot be found at the moment thus keeps its ID for a later lookup.
  if (!other->normIonVolume()) normIonVolumeObjectID_ = other->normIonVolumeObjectID_;
  setTypeOfQuantification(other->typeOfQuantification_);
  setObjectInfo(other->objectInfo_);
  setIonVolumeGroupID(other->ionVolumeGroupID_);
  setReferenceObjectID(other->referenceObjectID_);
  // Comes after the group ID is set, because that ID is handed to each volume added. The related
  // volumes are shared with other rather than copied, and those already here remain.
  addRelatedIonVolumes(other->relatedIonVolumes_);
}

// Archive

void IonVolume::encodeWithCoder(KeyedArchiver& archiver) const {
  // The archive has no unset state for these two fields: an unset quality is written as false and
  // an unset value as 0, and they are read back as such.
  archiver.encodeBool(acceptableQualityKey, acceptableQuality_.value_or(false));
  archiver.encodeDouble(valueKey, value_.value_or(0.0));
  if (normIonVolumeObjectID_) archiver.encodeUrl(normIonVolumeObjectURIKey, uriOf(*normIonVolumeObjectID_));
  else archiver.encodeValue(normIonVolumeObjectURIKey, ArchiveValue());
  if (quantificationInfo_.empty()) archiver.encodeValue(quantificationInfoKey, ArchiveValue());
  else archiver.encodeValue(quantificationInfoKey, ArchiveValue(quantificationInfo_));
  // Only the low 32 bits are stored, as a signed number, and decoding extends the sign. Type 3
  // comes back as 3, while 0xffffffff is stored as -1 and comes back with all 64 bits set.
  archiver.encodeInteger(typeOfQuantificationKey,
                         static_cast<std::int32_t>(static_cast<std::uint32_t>(typeOfQuantification_ & 0xffffffffu)));
  // The keys present tell the kinds of object apart: objectURI for a stored object, groupURI with
  // objectUUID for an ion, objectUUID alone for a bare UUID. The group key is therefore written as
  // null even when an ion has no group.
  if (const auto* id = std::get_if<ManagedObjectID>(&objectInfo_)) {
    archiver.encodeUrl(objectURIKey, uriOf(*id));
  } else if (const auto* ion = std::get_if<IonReference>(&objectInfo_)) {
    if (ion->groupID) archiver.encodeUrl(groupURIKey, uriOf(*ion->groupID));
    else archiver.encodeValue(groupURIKey, ArchiveValue());
    if (ion->objectID) archiver.encodeString(objectUUIDKey, ion->objectID->string());
  } else if (const auto* uuid = std::get_if<Uuid>(&objectInfo_)) {
    archiver.encodeString(objectUUIDKey, uuid->string());
  }
  if (ionVolumeGroupID_) archiver.encodeUrl(ionVolumeGroupURIKey, uriOf(*ionVolumeGroupID_));
  if (referenceObjectID_) archiver.encodeUrl(referenceObjectURIKey, uriOf(*referenceObjectID_));
  archiver.encodeData(relatedIonVolumesDataKey, archivedSet(relatedIonVolumes_));
}

// Absent quality, value and type keep the empty state of a new volume, while a field that is
// present but unreadable fails the decoding. Fields are set directly, so reading signals no
// change.
Expected<std::shared_ptr<Archivable>> IonVolume::decodeWithCoder(KeyedUnarchiver& unarchiver) {
  auto volume = std::make_shared<IonVolume>();
  if (unarchiver.containsValueForKey(acceptableQualityKey)) {
    Expected<bool> quality = unarchiver.decodeBool(acceptableQualityKey);
    if (!quality) return unexpected(quality.error());
    volume->acceptableQuality_ = *quality;
  }
  if (unarchiver.containsValueForKey(valueKey)) {
    Expected<double> value = unarchiver.decodeDouble(valueKey);
    if (!value) return unexpected(value.error());
    volume->value_ = *value;
  }
  if (unarchiver.containsValueForKey(typeOfQuantificationKey)) {
    Expected<std::int64_t> type = unarchiver.decodeInteger(typeOfQuantificationKey);
    if (!type) return unexpected(type.error());
    volume->typeOfQuantification_ = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(*type)));
  }
  if (unarchiver.containsValueForKey(quantificationInfoKey)) {
    Expected<ArchiveValue> info = unarchiver.decodeValue(quantificationInfoKey, AllowedTypes{});
    if (!info) return unexpected(info.error());
    if (const ArchiveValue::Dictionary* dictionary = info->dictionaryValue()) volume->quantificationInfo_ = *dictionary;
    else if (!info->isNull())
      return unexpected(Error::malformedInput(fmt::format("{}: \"quantificationInfo\" is not a dictionary",
                                                          unarchiver.currentPath())));
  }
  Expected<std::optional<ManagedObjectID>> object = decodeObjectID(unarchiver, objectURIKey);
  if (!object) return unexpected(object.error());
  if (*object) volume->objectInfo_ = **object;
  if (unarchiver.containsValueForKey(objectUUIDKey)) {
    Expected<std::string> text = unarchiver.decodeString(objectUUIDKey);
    if (!text) return unexpected(text.error());
    std::optional<Uuid> uuid = Uuid::fromString(*text);
    if (!uuid) return unexpected(Error::malformedInput(fmt::format("{}: \"objectUUID\" is not a UUID", unarchiver.currentPath())));
    // The presence of the group key, not its content, makes this an ion reference. An ion whose
    // group is null or cannot be resolved remains an ion, with an empty group ID.
    if (unarchiver.containsValueForKey(groupURIKey)) {
      Expected<std::optional<ManagedObjectID>> group = decodeObjectID(unarchiver, groupURIKey);
      if (!group) return unexpected(group.error());
      volume->objectInfo_ = IonReference{*group, *uuid};
    } else {
      volume->objectInfo_ = *uuid;
    }
  }
  std::pair<std::string_view, std::optional<ManagedObjectID>*> ids[] = {
      {ionVolumeGroupURIKey, &volume->ionVolumeGroupID_},
      {normIonVolumeObjectURIKey, &volume->normIonVolumeObjectID_},
      {referenceObjectURIKey, &volume->referenceObjectID_}};
  for (auto [key, field] : ids) {
    Expected<std::optional<ManagedObjectID>> id = decodeObjectID(unarchiver, key);
    if (!id) return unexpected(id.error());
    *field = std::move(*id);
  }
  if (unarchiver.containsValueForKey(relatedIonVolumesDataKey)) {
    Expected<Data> bytes = unarchiver.decodeData(relatedIonVolumesDataKey);
    // Unlike the other fields, related volumes that cannot be read do not fail their main volume;
    // it is returned without them. This includes a set refused by the nesting limit.
    if (bytes) {
      Expected<IonVolumeSet> related = unarchivedSet(*bytes);
      if (related) volume->relatedIonVolumes_ = std::move(*related);
    }
  }
  return std::static_pointer_cast<Archivable>(volume);
}

Data IonVolume::archivedSet(const IonVolumeSet& volumes) {
  ArchiveSet set;
  // Null members are left out because reading the set back rejects it when a member is not an ion
  // volume.
  for (const std::shared_ptr<IonVolume>& volume : volumes)
    if (volume) set.elements.emplace_back(volume);
  return KeyedArchiver::archivedData(ArchiveValue(std::move(set)));
}

// Ion volume archives are read with a registry of their own, so that nothing but ion volumes can
// be decoded from them, whatever else the process registered.
static const ArchiveRegistry& ionVolumeRegistry() {
  struct IonVolumeRegistry {
    ArchiveRegistry registry;
    IonVolumeRegistry() { registry.registerType(std::string(IonVolume::typeName), &IonVolume::decodeWithCoder); }
  };
  // A function-local static is built once, on first use, even when several threads arrive
  // together; afterwards the registry is only read.
  static const IonVolumeRegistry instance;
  return instance.registry;
}

// Related volumes nest archives inside archives; each level is bounded on its own, so the depth is
// bounded here.
constexpr int maximumRelatedNesting = 16;
// Counted for each thread separately, so decoding on one thread does not use up the depth allowed
// on another.
thread_local int relatedNesting = 0;

Expected<IonVolumeSet> IonVolume::unarchivedSet(std::span<const std::uint8_t> bytes) {
  // Tested before the count is raised, so a refused call leaves it unchanged. The outermost set
  // sees 0 and the sixteenth level sees 15; a seventeenth sees 16 and is refused.
  if (relatedNesting >= maximumRelatedNesting)
    return unexpected(Error::limitExceeded("ion volumes: related volumes nest too deeply"));
  ++relatedNesting;
  // The destructor lowers the count on every way out, including the early error returns. Without
  // that, failed archives would gradually use up the thread's limit.
  struct NestingExit {
    ~NestingExit() { --relatedNesting; }
  } nestingExit;
  Expected<ArchiveValue> root = KeyedUnarchiver::unarchivedValue(bytes, AllowedTypes{typeName}, ionVolumeRegistry());
  if (!root) return unexpected(root.error());
  const ArchiveSet* set = root->setValue();
  if (set == nullptr) return unexpected(Error::malformedInput("ion volumes: the archive's root is not a set"));
  IonVolumeSet volumes;
  for (const ArchiveValue& element : set->elements) {
    std::shared_ptr<IonVolume> volume = element.objectAs<IonVolume>();
    // One unsuitable member rejects the whole set, so a caller never receives a partial one.
    if (!volume) return unexpected(Error::malformedInput("ion volumes: a member is not an ion volume"));
    volumes.push_back(std::move(volume));
  }
  return volumes;
}

// Order

std::size_t ionVolumeObjectHash(const IonVolume& volume) {
  // Only the quantified object enters the hash, not the value or the group. Volumes of the same
  // object in different chromatograms therefore hash alike.
  IonVolumeObjectKey key = volume.objectID();
  if (const auto* id = std::get_if<ManagedObjectID>(&key)) return std::hash<ManagedObjectID>{}(*id);
  return std::hash<std::string>{}(keyText(key));
}

// Hash first and key text second give a consistent order for sorting: hashes 5 and 9 give -1
// without comparing texts. Volumes without an object compare equal to one another. std::hash need
// not give the same results in another run, so this order should not be stored.
int ionVolumeObjectComparator(const IonVolume& a, const IonVolume& b) {
  const std::size_t ha = ionVolumeObjectHash(a);
  const std::size_t hb = ionVolumeObjectHash(b);
  if (ha < hb) return -1;
  if (ha > hb) return 1;
  // Distinct objects whose hashes collide must not stand for one another.
  return keyText(a.objectID()).compare(keyText(b.objectID())) < 0 ? -1 : (keyText(a.objectID()) == keyText(b.objectID()) ? 0 : 1);
}

}  // namespace tessivane
