// ChromatographicIon - one ion an ion group quantifies.
#include "stored/ions/ChromatographicIon.h"

#include <array>

#include <fmt/format.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/NumberTexts.h"
#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/text/NumberParsing.h"
#include "stored/Chromatogram.h"
#include "stored/IonGroup.h"
#include "stored/IonVolumeGroup.h"
#include "stored/LogCategory.h"
#include "stored/Peptide.h"
#include "stored/groups/ArchivedObjectURIs.h"
#include "stored/groups/IonVolume.h"
#include "stored/ions/ChromatographicIonArchive.h"
#include "stored/ions/IonTextLine.h"

namespace tessivane {
namespace {

// Holds an ion's numbers and the IDs of its group and peptide, and carries them to stored
// quantities, the pasteboard and archives. Relations are looked up by ID in a context at each
// call. A quantity is reached from the chromatogram's context through the ion group and its
// IonVolumeGroup to the volume filed under id_. Encoding and decoding share the keys below, so a
// changed key no longer matches archives already written. A pasted archive is decoded into a
// temporary ion, from which the new ion takes the numbers and IDs but not the id.
constexpr std::string_view idKey = "id";
constexpr std::string_view chargeStateKey = "chargeState";
constexpr std::string_view elutionTimeKey = "elutionTime";
constexpr std::string_view elutionTimeMeasuredKey = "elutionTimeMeasured";
constexpr std::string_view mzValueKey = "mzValue";
constexpr std::string_view mzMeasuredKey = "mzMeasured";
constexpr std::string_view ionGroupObjectURIKey = "ionGroupObjectURI";
constexpr std::string_view peptideObjectURIKey = "peptideObjectURI";

// The names attributesKeys() hands out as a view of this static array. attributeTypes() has to
// name the same five; the id and the two object URIs are left out of both.
constexpr std::array<std::string_view, 5> ionAttributesKeys{chargeStateKey, elutionTimeKey, elutionTimeMeasuredKey,
                                                            mzValueKey, mzMeasuredKey};

// An absent key reads as 0, while a key that is present but cannot be decoded passes its error on.
Expected<double> decodeDoubleOrZero(KeyedUnarchiver& unarchiver, std::string_view key) {
  if (!unarchiver.containsValueForKey(key)) return 0.0;
  return unarchiver.decodeDouble(key);
}

// An archived URI that cannot be read leaves the ID empty rather than losing the ion.
std::optional<ManagedObjectID> lenientObjectID(KeyedUnarchiver& unarchiver, std::string_view key) {
  // A decoding error and an archived empty value both come out as nullopt, so callers cannot tell
  // them apart.
  Expected<std::optional<ManagedObjectID>> id = decodeArchivedObjectID(unarchiver, key);
  return id ? *id : std::nullopt;
}

}  // namespace

ChromatographicIon::ChromatographicIon() : id_(Uuid::random()) {}

// The measured values stay 0, so mz() and retentionTime() answer the nominal ones until a
// measurement is set.
ChromatographicIon::ChromatographicIon(double mzValue, std::int64_t chargeState, double elutionTime)
    : id_(Uuid::random()), chargeState_(chargeState), elutionTime_(elutionTime), mzValue_(mzValue) {}

ManagedObjectContext* ChromatographicIon::managedObjectContext() const {
  if (context_ != nullptr) return context_;
  if (ProcessDelegateProtocol* delegate = ProcessAlias::delegate()) return &delegate->managedObjectContext();
  return nullptr;
}

// The measurement has to go because mz() prefers it: with 500.3 measured, setting 501 and keeping
// the measurement would still answer 500.3.
void ChromatographicIon::setMz(double mz) {
  mzValue_ = mz;
  mzMeasured_ = 0;
}

void ChromatographicIon::setRetentionTime(double time) {
  elutionTime_ = time;
  elutionTimeMeasured_ = 0;
}

// Relations

IonGroup* ChromatographicIon::ionGroupIn(ManagedObjectContext& context) const {
  if (!ionGroupID_) return nullptr;
  // The lookup uses the context passed in, not context_, so the ion can be resolved in a context
  // other than its own.
  Expected<ManagedObject*> object = context.existingObjectWithID(*ionGroupID_);
  if (!object) {
    logWarning(storedLogCategory,
               fmt::format("ChromatographicIon's ion group could not be retrieved. Reason: {}\n Ion group objectID: "
                           "{}, is temporary: false",
                           object.error().description(), ionGroupID_->uriRepresentation()));
    return nullptr;
  }
  // An object of another class gives nullptr here without a log line; only a failed lookup is
  // logged.
  return dynamic_cast<IonGroup*>(*object);
}

// Works like ionGroupIn, but a failed lookup stays silent.
Peptide* ChromatographicIon::peptideIn(ManagedObjectContext& context) const {
  if (!peptideID_) return nullptr;
  Expected<ManagedObject*> object = context.existingObjectWithID(*peptideID_);
  return object ? dynamic_cast<Peptide*>(*object) : nullptr;
}

// Object IDs are permanent from insert on, so a group can always be named; a group outside any
// context, or deleted, is not one the ion can belong to.
Expected<void> ChromatographicIon::assignTo(IonGroup* group) {
  if (group == nullptr) {
    ionGroupID_.reset();
    return {};
  }
  if (group->managedObjectContext() == nullptr || group->isDeleted())
    return unexpected(customErrorWithDomainCodeErrorMessage(
        std::string(tessivaneErrorDomain), groupNotEmbeddedErrorCode,
        "Tried to assign a chromatographic ion to an ion group which is not properly embedded into the "
        "application context. Restart the application."));
  // Only the ion's side of the relation is recorded; the group's set of ions is not touched here.
  ionGroupID_ = group->objectID();
  context_ = group->managedObjectContext();
  return {};
}

// Copies and numbers

void ChromatographicIon::takeNumbersOf(const ChromatographicIon& other) {
  chargeState_ = other.chargeState_;
  elutionTime_ = other.elutionTime_;
  elutionTimeMeasured_ = other.elutionTimeMeasured_;
  mzValue_ = other.mzValue_;
  mzMeasured_ = other.mzMeasured_;
}

// The constructor takes only the nominal numbers, so the measured ones follow separately. Volumes
// are found by id, so the copy's new id leaves it without quantities. A subclass has to override
// this to keep its own class.
std::shared_ptr<ChromatographicIon> ChromatographicIon::copy() const {
  auto copied = std::make_shared<ChromatographicIon>(mzValue_, chargeState_, elutionTime_);
  copied->elutionTimeMeasured_ = elutionTimeMeasured_;
  copied->mzMeasured_ = mzMeasured_;
  return copied;
}

// Quantities

std::shared_ptr<IonVolume> ChromatographicIon::ionVolumeFor(Chromatogram* chromatogram) const {
  // The chromatogram's context is used rather than the ion's, so the group and its volumes come
  // from the same context as the chromatogram.
  if (chromatogram == nullptr || chromatogram->managedObjectContext() == nullptr) return nullptr;
  IonGroup* group = ionGroupIn(*chromatogram->managedObjectContext());
  if (group == nullptr) return nullptr;
  IonVolumeGroup* volumes = group->ionVolumeGroupForChromatogram(chromatogram);
  return volumes != nullptr ? volumes->ionVolumeFor(id_) : nullptr;
}

Expected<void> ChromatographicIon::setIonVolumeWithValue(double value, std::uint64_t typeOfQuantification,
                                                         Chromatogram& chromatogram) const {
  // An existing volume keeps the m/z and retention time recorded when it was made; only its value
  // and, if not 0, its type change.
  if (std::shared_ptr<IonVolume> existing = ionVolumeFor(&chromatogram)) {
    existing->setValue(value);
    if (typeOfQuantification != 0) existing->setTypeOfQuantification(typeOfQuantification);
    return {};
  }
  ManagedObjectContext* context = chromatogram.managedObjectContext();
  // ionVolumeFor answers nullptr for a missing context or group as well as for a missing volume,
  // so both are checked again. Either case returns success with nothing stored.
  if (context == nullptr) return {};
  IonGroup* group = ionGroupIn(*context);
  if (group == nullptr) return {};
  IonVolumeGroup* volumes = group->ionVolumeGroupForChromatogram(&chromatogram);
  if (volumes == nullptr) {
    Expected<IonVolumeGroup*> inserted = context->insertNewObject<IonVolumeGroup>("IonVolumeGroup");
    if (!inserted) return unexpected(inserted.error());
    volumes = *inserted;
    // The new group is tied to both the ion group and the chromatogram, the pair by which
    // ionVolumeGroupForChromatogram is asked for it.
    volumes->setIonGroup(group);
    volumes->setChromatogram(&chromatogram);
  }
  // The IonVolumeGroup has to exist by now, since the volume is built with its object ID.
  auto volume = std::make_shared<IonVolume>(value, volumes->objectID(), context);
  // The reference carries id_, the key by which ionVolumeFor looks for the volume later.
  volume->setObjectInfo(IonReference{group->objectID(), id_});
  // Records the values in effect now: with 500.2 nominal and 500.3 measured, "mz" becomes 500.3;
  // with nothing measured, 500.2.
  volume->setQuantificationInfo({{"mz", ArchiveValue(mz())}, {"retentionTime", ArchiveValue(retentionTime())}});
  volume->setTypeOfQuantification(typeOfQuantification);
  volumes->addIonVolumes({volume});
  return {};
}

// Pasteboard

std::vector<std::string_view> ChromatographicIon::writableTypesForPasteboard(std::string_view pasteboardName) {
  if (pasteboardName == generalPasteboardName) return {fileContentsType, stringType};
  // A drag offers the archive alone, without the text line.
  if (pasteboardName == dragPasteboardName) return {fileContentsType};
  return {};
}

std::vector<std::string_view> ChromatographicIon::readableTypesForPasteboard() {
  return {fileContentsType, stringType};
}

// Writes the measured values where there are any, so text does not keep nominal and measured
// apart: an ion of nominal 500 measured at 500.5 pastes back with 500.5 as its nominal m/z and no
// measurement.
std::string ChromatographicIon::textLine() const {
  return fmt::format("{}\t{}\t{}\r", plainNumberString(mz()), plainNumberString(retentionTime()), chargeState_);
}

std::optional<Data> ChromatographicIon::pasteboardPropertyListForType(std::string_view type) const {
  if (type == fileContentsType) return KeyedArchiver::archivedDataWithRootObject(*this);
  if (type == stringType) {
    const std::string line = textLine();
    return Data(line.begin(), line.end());
  }
  return std::nullopt;
}

void ChromatographicIon::takePastedValues(const Data& propertyList, std::string_view type) {
  if (type == fileContentsType) {
    // An archive that cannot be read leaves this ion as it was.
    if (std::shared_ptr<ChromatographicIon> archived = pastedIonArchive(propertyList)) {
      takeNumbersOf(*archived);
      // takeNumbersOf leaves the relations out, so they are taken here. id_ stays the new one, so
      // the pasted ion does not share the volumes of the ion it came from.
      ionGroupID_ = archived->ionGroupID_;
      peptideID_ = archived->peptideID_;
    }
  } else if (type == stringType) {
    std::optional<std::vector<std::string>> fields = ionTextLineFields(propertyList);
    if (!fields) return;
    // A field that is present but unreadable becomes 0, while an absent one leaves its member
    // alone: two fields set m/z and elution time and do not touch the charge.
    if (fields->size() > 0) mzValue_ = numberFromPlainText((*fields)[0]).value_or(0.0);
    if (fields->size() > 1) elutionTime_ = numberFromPlainText((*fields)[1]).value_or(0.0);
    if (fields->size() > 2) {
      Expected<std::int64_t> charge = parseInteger((*fields)[2]);
      chargeState_ = charge ? *charge : 0;
    }
  }
}

std::shared_ptr<ChromatographicIon> ChromatographicIon::initWithPasteboardPropertyList(const Data& propertyList,
                                                                                     std::string_view type) {
  // The empty constructor is protected, out of reach of make_shared, hence the plain new.
  std::shared_ptr<ChromatographicIon> ion(new ChromatographicIon());
  ion->takePastedValues(propertyList, type);
  return ion;
}

// Attribute lists

std::span<const std::string_view> ChromatographicIon::attributesKeys() { return ionAttributesKeys; }

std::map<std::string, std::int64_t> ChromatographicIon::attributeTypes() {
  // The map sorts by name, so mzMeasured comes before mzValue here, unlike in ionAttributesKeys.
  return {{std::string(chargeStateKey), integerAttributeType},
          {std::string(elutionTimeKey), doubleAttributeType},
          {std::string(elutionTimeMeasuredKey), doubleAttributeType},
          {std::string(mzValueKey), doubleAttributeType},
          {std::string(mzMeasuredKey), doubleAttributeType}};
}

// Archive

void ChromatographicIon::encodeWithCoder(KeyedArchiver& archiver) const {
  archiver.encodeString(idKey, id_.string());
  archiver.encodeInteger(chargeStateKey, chargeState_);
  archiver.encodeDouble(elutionTimeKey, elutionTime_);
  archiver.encodeDouble(elutionTimeMeasuredKey, elutionTimeMeasured_);
  archiver.encodeDouble(mzValueKey, mzValue_);
  archiver.encodeDouble(mzMeasuredKey, mzMeasured_);
  // A missing relation is written as an explicit empty value, so the key is present either way.
  // The context is not archived.
  if (ionGroupID_) archiver.encodeUrl(ionGroupObjectURIKey, archivedObjectURI(*ionGroupID_));
  else archiver.encodeValue(ionGroupObjectURIKey, ArchiveValue());
  if (peptideID_) archiver.encodeUrl(peptideObjectURIKey, archivedObjectURI(*peptideID_));
  else archiver.encodeValue(peptideObjectURIKey, ArchiveValue());
}

// Fills the ion in place, so an error can leave it partly read; decodeWithCoder then drops it.
Expected<void> ChromatographicIon::decodeIonFields(KeyedUnarchiver& unarchiver) {
  // The id is required because volumes are found by it; a freshly drawn one would cut the ion off
  // from its stored quantities.
  if (!unarchiver.containsValueForKey(idKey))
    return unexpected(Error::malformedInput(fmt::format("{}: the ion has no \"id\"", unarchiver.currentPath())));
  Expected<std::string> idText = unarchiver.decodeString(idKey);
  if (!idText) return unexpected(idText.error());
  std::optional<Uuid> id = Uuid::fromString(*idText);
  if (!id) return unexpected(Error::malformedInput(fmt::format("{}: \"id\" is not a UUID", unarchiver.currentPath())));
  id_ = *id;
  // Without the key the charge keeps its current value, which is 0 in an ion just made for
  // decoding.
  if (unarchiver.containsValueForKey(chargeStateKey)) {
    Expected<std::int64_t> charge = unarchiver.decodeInteger(chargeStateKey);
    if (!charge) return unexpected(charge.error());
    chargeState_ = *charge;
  }
  // Pairs each key with the member it fills, so one loop reads all four and stops at the first
  // error.
  std::pair<std::string_view, double*> doubles[] = {{elutionTimeKey, &elutionTime_},
                                                   {elutionTimeMeasuredKey, &elutionTimeMeasured_},
                                                   {mzValueKey, &mzValue_},
                                                   {mzMeasuredKey, &mzMeasured_}};
  for (auto [key, field] : doubles) {
    Expected<double> value = decodeDoubleOrZero(unarchiver, key);
    if (!value) return unexpected(value.error());
    *field = *value;
  }
  ionGroupID_ = lenientObjectID(unarchiver, ionGroupObjectURIKey);
  peptideID_ = lenientObjectID(unarchiver, peptideObjectURIKey);
  return {};
}

Expected<std::shared_ptr<Archivable>> ChromatographicIon::decodeWithCoder(KeyedUnarchiver& unarchiver) {
  // The id starts without a random value because decodeIonFields either sets it or fails, and on
  // failure no ion is handed out.
  std::shared_ptr<ChromatographicIon> ion(new ChromatographicIon(IdReadNext{}));
  if (Expected<void> read = ion->decodeIonFields(unarchiver); !read) return unexpected(read.error());
  return std::static_pointer_cast<Archivable>(ion);
}

}  // namespace tessivane
