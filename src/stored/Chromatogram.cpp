// Chromatogram - one acquired LC-MS run with its spectra, precursor selections, data folder and spectrum models.
#include "stored/Chromatogram.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "foundations/DataLibrary.h"
#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessServices.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/SetterRules.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramMap.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/ErrorCodes.h"
#include "stored/IonGroup.h"
#include "stored/IonVolumeGroup.h"
#include "stored/LogCategory.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/NormIonGroup.h"
#include "stored/PrecursorListGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "stored/SpectrumSingle.h"
#include "stored/runs/ChromatogramDataFolderRemoval.h"
#include "stored/runs/ChromatogramInfoText.h"
#include "stored/runs/ProcessValueFormatters.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "stored/runs/StoredChromatogramContext.h"
#include "stored/runs/StoredValueValidation.h"

namespace tessivane {
namespace {

// Implements the stored object of one run: attributes and relationships kept in the row, and
// beside them values held only in memory, such as decoded models, the folder location, the date
// and the spectrum caches. The lifecycle hooks clear or mark the memory side when the row is
// refreshed, merged or related anew. Deletion reaches the data folder either directly through
// willBeDeleted() or through prepareForDeletion() followed by didSave(), and
// dataFolderRemovalDone_ keeps the second way from repeating the first. The normalisation setters
// keep a reference group and normalizations from standing side by side.
constexpr std::int64_t folderRemovalErrorCode = StoredErrorCodes::code("chromatogramFolderNotRemoved");

}  // namespace

Chromatogram::~Chromatogram() = default;

// Names the entity and nothing else; a caller that wants fewer rows or an order adds that to the
// returned request.
FetchRequest Chromatogram::fetchRequest() {
  FetchRequest request;
  request.entityName = entityName;
  return request;
}

// ---- lifecycle

void Chromatogram::awakeFromInsert() {
  StoredObject::awakeFromInsert();
  // A new run starts with an info text made of the heading alone, already in the archived form the
  // attribute stores.
  setInfo(archivedInfoText(infoTextWithHeading(infoHeading)));
  date_.reset();
  caches_.lastAccessedSpectrumIndex = 0;
  caches_.lastAccessedFragmentSpectrumIndex = 0;
  // The tag is drawn once, at insertion. awakeFromFetch() leaves it alone, so a run keeps its tag
  // each time it is read back.
  setIdTag(Uuid::random());
}

// Resets only what is held in memory beside the row; stored values such as the tag and the info
// text stay as they were fetched.
void Chromatogram::awakeFromFetch() {
  StoredObject::awakeFromFetch();
  date_.reset();
  caches_.lastAccessedSpectrumIndex = 0;
  caches_.lastAccessedFragmentSpectrumIndex = 0;
}

// A refresh drops the row's values: the models are read again from their archives at the next
// access (a model without archive stays as it is), the folder location from its relative path.
void Chromatogram::didTurnIntoFault() {
  StoredObject::didTurnIntoFault();
  // The flag only marks the model as outdated. The old model stays in place until heldModel() has
  // decoded a new one, which is how a model without an archive survives the refresh.
  spectrumModel_.decodeAgain = true;
  fragmentSpectrumModel_.decodeAgain = true;
  dataFolderURL_.reset();
  // A folder noted by prepareForDeletion() is forgotten with the row's values, so a didSave() that
  // comes after this finds nothing to remove.
  pendingFolderRemoval_.reset();
  caches_.spectrumIndex.reset();
  caches_.traceSpectra.reset();
  caches_.traceSpectraFetched.reset();
  caches_.traceSpectraIndex.reset();
  caches_.fragmentSpectrumIndex.reset();
}

void Chromatogram::didChangeRelationship(std::string_view key) {
  StoredObject::didChangeRelationship(key);
  // The key tells which side changed: the spectrum index and the three trace caches go together,
  // while the fragment index is kept, and the other way round below. A change to any other
  // relationship costs no cache.
  if (key == Keys::spectrum) {
    caches_.spectrumIndex.reset();
    caches_.traceSpectra.reset();
    caches_.traceSpectraFetched.reset();
    caches_.traceSpectraIndex.reset();
  }
  if (key == Keys::fragmentSpectrum) caches_.fragmentSpectrumIndex.reset();
}

void Chromatogram::didMergeChanges(const ObjectIDChanges& changes) {
  StoredObject::didMergeChanges(changes);
  // Changes that name no spectra leave the caches alone, which spares rebuilding them after
  // unrelated merges. Otherwise both sides are dropped, because no relationship key is at hand
  // here to tell spectra from fragment spectra.
  if (!namesSpectra(changes)) return;
  caches_.spectrumIndex.reset();
  caches_.traceSpectra.reset();
  caches_.traceSpectraFetched.reset();
  caches_.traceSpectraIndex.reset();
  caches_.fragmentSpectrumIndex.reset();
}

void Chromatogram::prepareForDeletion() {
  StoredObject::prepareForDeletion();
  std::optional<std::string> folder = dataFolderRelativePath();
  // The path is noted now, while the row can still be read, and didSave() works from the note.
  // Nothing is noted when willBeDeleted() has already dealt with the folder, or when the path is
  // absent or empty.
  pendingFolderRemoval_ = !dataFolderRemovalDone_ && folder && !folder->empty() ? folder : std::nullopt;
}

namespace {

// Removes a run's data folder from the data library of the services lent to its store.
Expected<void> removeDataFolderFromLibrary(const std::optional<ProcessServices>& services, const std::string& folder) {
  // Missing services and services without a library end in the same unsupported error, so callers
  // treat both like a removal that failed.
  DataLibrary* library = services ? services->dataLibrary() : nullptr;
  if (library == nullptr) return unexpected(Error::unsupported("No data library is available to this process"));
  return removeChromatogramDataFolder(*library, folder);
}

}  // namespace

// Only a save that reached the store makes the deletion final; a child's save leaves the folder to
// the save of the root context.
void Chromatogram::didSave() {
  StoredObject::didSave();
  // The exchange empties the note before any check, so one prepareForDeletion() leads to at most
  // one attempt. A save that did not delete the object, or that only reached a parent context,
  // uses the note up as well.
  std::optional<std::string> folder = std::exchange(pendingFolderRemoval_, std::nullopt);
  ManagedObjectContext* context = managedObjectContext();
  if (!isDeleted() || !folder || context == nullptr || context->parentContext() != nullptr) return;
  const std::optional<ProcessServices> services = ProcessServices::of(context);
  Expected<void> removed = removeDataFolderFromLibrary(services, *folder);
  if (removed) return;
  // The underlying failure is wrapped in a message that names the run and its folder, since the
  // row is gone by now and the user could not look the folder up there.
  Error error = customErrorWithDomainCodeErrorMessage(
      removed.error(), std::string(tessivaneErrorDomain), folderRemovalErrorCode,
      fmt::format("The data of the chromatogram \"{}\" could not be removed from the data library. Please remove "
                  "the folder \"{}\" manually.",
                  name(), *folder));
  logError(storedLogCategory, error.message());
  // Without services there is no sink to present through. That case arrives here too, as the
  // unsupported error from removeDataFolderFromLibrary(), and is then only logged.
  if (services) presentErrorWithMessage(error, std::nullopt, services->reportSink());
}

// ---- deletion

// The rows go first, each slice committed, and the folder only once they are all gone: a deletion
// that stops half-way leaves no spectrum whose file is gone.
BatchDeletionResult Chromatogram::willBeDeleted(ProgressManager* progress) {
  if (progress != nullptr) progress->setInfoText("Deleting a chromatogram: removing store entries");
  BatchDeletionResult deleted = batchDeleteCascadingRelationshipObjects(progress);
  // Returning here leaves dataFolderRemovalDone_ false, so if the object is deleted later,
  // prepareForDeletion() can still note the folder for didSave().
  if (!deleted.succeeded()) return deleted;
  // The indicator is read before the maximum is replaced for the folder step and put back
  // afterwards, so a caller that deletes several runs under one progress keeps its count. With 40
  // of 100 done before the step, 40 of 100 stands again after it.
  const std::int64_t value = progress != nullptr ? progress->indicatorValue() : 0;
  const std::int64_t maximum = progress != nullptr ? progress->maximumIndicatorValue() : 0;
  if (progress != nullptr) {
    progress->setMaximumIndicatorValue(-1.0);
    progress->setInfoText("Deleting a chromatogram: removing data files");
  }
  // A folder that cannot be removed is reported inside this call and does not alter the result,
  // which speaks for the rows alone.
  removeDataFolderOnDeletion();
  if (progress != nullptr) {
    progress->setMaximumIndicatorValue(static_cast<double>(maximum));
    progress->setIndicatorValue(static_cast<double>(value));
  }
  return deleted;
}

void Chromatogram::removeDataFolderOnDeletion() {
  // Set before the path is read and before the removal can fail, so prepareForDeletion() notes no
  // folder from here on. A failed removal is thus reported once and not tried a second time at the
  // save.
  dataFolderRemovalDone_ = true;
  std::optional<std::string> folder = dataFolderRelativePath();
  if (!folder || folder->empty()) return;
  const std::optional<ProcessServices> services = ProcessServices::of(managedObjectContext());
  Expected<void> removed = removeDataFolderFromLibrary(services, *folder);
  if (removed) return;
  Error error = customErrorWithDomainCodeErrorMessage(
      removed.error(), std::string(tessivaneErrorDomain), folderRemovalErrorCode,
      fmt::format("Error when deleting chromatographic data of chromatogram: \"{}\". \rUse the command \"File -> Show "
                  "in Finder\" to remove the data manually.",
                  chromatogramName().value_or("unnamed")));
  logError(storedLogCategory, error.message());
  presentErrorWithMessage(error, std::nullopt);
}

// The spectra of a run hang on it by three relationships to SpectrumSingle; the line names them by
// the kind they hold.
void Chromatogram::logCascadeFailure(const RelationshipDescription& relationship, const Error& error) const {
  // The destination entity is SpectrumSingle for all three spectrum relationships, so the inverse
  // has to tell them apart: chromatogramNative is logged as "Spectrum" and precursorChromatogram
  // as "FragmentSpectrum". The remaining one, like any other entity, keeps its entity name.
  std::string entities = relationship.destinationEntity().name();
  if (entities == SpectrumSingle::entityName) {
    const std::string& inverse = relationship.inverseRelationship().name();
    if (inverse == SpectrumSingle::Keys::chromatogramNative) entities = "Spectrum";
    if (inverse == SpectrumSingle::Keys::precursorChromatogram) entities = "FragmentSpectrum";
  }
  logError(storedLogCategory,
           fmt::format("An error occurred when cleaning out relationships in course of a batch delete.\nPrimary "
                       "object: chromatogram - entities: {}\nError:{}",
                       entities, error.message()));
}

// Treats an empty path as no folder, as the deletion methods do. It answers from the stored path
// alone and consults neither the disk nor dataFolderRemovalDone_.
std::optional<std::string> Chromatogram::dataFolderRemovedWithObject() const {
  std::optional<std::string> folder = dataFolderRelativePath();
  return folder && !folder->empty() ? folder : std::nullopt;
}

// The arrays are static because a span does not own its elements: the returned one must still be
// valid after the call. Through this table a change to either spectrum relationship also counts as
// a change to both descriptions, and a new chromatogramName as a change to objectName. Keys not
// listed go to the base class.
std::span<const std::string_view> Chromatogram::keysAffectingValueForKey(std::string_view key) const {
  static constexpr std::array<std::string_view, 2> spectra{Keys::spectrum, Keys::fragmentSpectrum};
  static constexpr std::array<std::string_view, 1> name{Keys::chromatogramName};
  if (key == "shortObjectDescription" || key == "objectDescription") return spectra;
  if (key == "objectName") return name;
  return StoredObject::keysAffectingValueForKey(key);
}

// The failure is logged here and still returned unchanged, so the caller decides what becomes of
// the value.
Expected<void> Chromatogram::validateValue(std::string_view key, const PropertyValue& value) const {
  Expected<void> valid = validateStoredValue(*this, key, value);
  if (!valid) logError(storedLogCategory, fmt::format("Validation error in chromatogram, {}", valid.error().message()));
  return valid;
}

// ---- spectrum models

std::shared_ptr<const SpectrumModel> Chromatogram::heldModel(HeldModel& held, std::string_view dataKey) const {
  // Decodes at most once for each time the model was marked. The flag is cleared before the
  // archive is read, so an unreadable archive is logged once and not at every access. When the
  // archive is absent, empty or unreadable, the model held so far is returned, which may be null.
  if (!held.decodeAgain) return held.model;
  held.decodeAgain = false;
  std::optional<Data> data = primitiveValue<std::optional<Data>>(dataKey);
  if (!data || data->empty()) return held.model;
  Expected<SpectrumModel> decoded = SpectrumModel::modelWithArchivedData(*data);
  if (!decoded) {
    logError(storedLogCategory, fmt::format("{}: the archived spectrum model in \"{}\" cannot be read: {}",
                                            objectID().uriRepresentation(), dataKey, decoded.error().message()));
    return held.model;
  }
  held.model = std::make_shared<SpectrumModel>(std::move(*decoded));
  return held.model;
}

void Chromatogram::holdAndArchiveModel(HeldModel& held, std::string_view modelKey, std::string_view dataKey,
                                       std::shared_ptr<const SpectrumModel> model) {
  // The notices enclose the assignment, so an observer of modelKey can read the old model before
  // it and the new one after it.
  willChangeValueForKey(modelKey);
  held.model = std::move(model);
  // If the mark were left standing, the next read would decode the archive over a model that was
  // just set.
  held.decodeAgain = false;
  didChangeValueForKey(modelKey);
  // Takes the pointer from held because the parameter has been moved from. The archive follows the
  // model at once, so a later refresh decodes the same model again.
  archiveModel(dataKey, held.model.get());
}

// A null model stores an empty value instead of leaving the old bytes, so a model that was taken
// away does not come back from its archive after a refresh.
void Chromatogram::archiveModel(std::string_view dataKey, const SpectrumModel* model) {
  std::optional<Data> data;
  if (model != nullptr) data = model->archivedData();
  setPrimitiveValue(dataKey, std::move(data));
}

std::shared_ptr<const SpectrumModel> Chromatogram::spectrumModel() const {
  return heldModel(spectrumModel_, Keys::spectrumModelData);
}

void Chromatogram::setSpectrumModel(std::shared_ptr<const SpectrumModel> value) {
  holdAndArchiveModel(spectrumModel_, Keys::spectrumModel, Keys::spectrumModelData, std::move(value));
}

std::shared_ptr<const SpectrumModel> Chromatogram::fragmentSpectrumModel() const {
  return heldModel(fragmentSpectrumModel_, Keys::fragmentSpectrumModelData);
}

void Chromatogram::setFragmentSpectrumModel(std::shared_ptr<const SpectrumModel> value) {
  holdAndArchiveModel(fragmentSpectrumModel_, Keys::fragmentSpectrumModel, Keys::fragmentSpectrumModelData,
                      std::move(value));
}

// Gives an object whose row is not loaded yet models that are already decoded, which spares
// reading the archives. Once the row is loaded the call does nothing, so models set or decoded
// since then are not replaced. The mark is cleared with each model, and awakeFromFetch() does not
// touch them, so they outlast the loading of the row. No notice is sent and no archive is written,
// as the stored values do not change.
void Chromatogram::holdSavedModels(std::shared_ptr<const SpectrumModel> spectrumModel,
                                   std::shared_ptr<const SpectrumModel> fragmentSpectrumModel) {
  if (!isFault()) return;
  spectrumModel_ = HeldModel{std::move(spectrumModel), false};
  fragmentSpectrumModel_ = HeldModel{std::move(fragmentSpectrumModel), false};
}

std::shared_ptr<ChromatogramPeakModel> Chromatogram::chromatographicPeakModel() {
  // Made at the first request and then shared. Without a context nothing is made and null is
  // returned; a later call made with a context can still build it.
  if (chromatographicPeakModel_ != nullptr || managedObjectContext() == nullptr) return chromatographicPeakModel_;
  std::shared_ptr<const SpectrumModel> model = spectrumModel();
  // A run without a spectrum model gets an empty width table, so the peak model can be made all
  // the same.
  ChromatographicPeakWidthTable widths = model != nullptr ? model->chromatographicPeakWidthParameters()
                                                          : ChromatographicPeakWidthTable{};
  chromatographicPeakModel_ = std::make_shared<ChromatogramPeakModel>(
      std::make_shared<StoredChromatogramContext>(*managedObjectContext()), objectID().uriRepresentation(),
      std::move(widths));
  return chromatographicPeakModel_;
}

// ---- data folder, time, names

std::optional<std::filesystem::path> Chromatogram::dataFolderURL() const {
  // A location already held wins over the stored path, whether it was resolved below or given to
  // setDataFolderURL(). Only a successful lookup is kept: when the library is missing or refuses
  // the path, the next call tries again.
  if (dataFolderURL_) return dataFolderURL_;
  std::optional<std::string> relativePath = dataFolderRelativePath();
  if (!relativePath || relativePath->empty()) return std::nullopt;
  const std::optional<ProcessServices> services = ProcessServices::of(managedObjectContext());
  DataLibrary* library = services ? services->dataLibrary() : nullptr;
  if (library == nullptr) {
    logError(storedLogCategory, "The data folder of a chromatogram cannot be found without a data library");
    return std::nullopt;
  }
  Expected<std::filesystem::path> url = library->URLForRelativePath(*relativePath);
  if (!url) {
    logError(storedLogCategory, fmt::format("{}: {}", objectID().uriRepresentation(), url.error().message()));
    return std::nullopt;
  }
  dataFolderURL_ = std::move(*url);
  return dataFolderURL_;
}

// Changes the location held in memory only; the stored relative path stays as it is.
// didTurnIntoFault() drops the location, and so does passing nothing, after which dataFolderURL()
// resolves the path anew.
void Chromatogram::setDataFolderURL(std::optional<std::filesystem::path> value) {
  willChangeValueForKey(Keys::dataFolderURL);
  dataFolderURL_ = std::move(value);
  didChangeValueForKey(Keys::dataFolderURL);
}

// The span begins at zero. A run without a duration gets an empty span from 0 to 0, so callers
// need no case of their own for it.
Interval Chromatogram::timeSpan() const { return Interval{0.0, duration().value_or(0.0)}; }

std::string Chromatogram::timeRange() const {
  NumberFormatter formatter = currentXValueFormatter();
  // At least one integer digit keeps the zero in front of the decimal separator for values below
  // one.
  formatter.setMinimumIntegerDigits(1);
  formatter.setMaximumFractionDigits(2);
  Interval span = timeSpan();
  std::string text = formatter.stringFromNumber(static_cast<float>(span.location));
  std::string end = formatter.stringFromNumber(static_cast<float>(span.end()));
  // The ends are compared as formatted text, not as numbers, so a span too short to show at two
  // decimals reads as one number, as does a run without a duration.
  if (end != text) text += " - " + end;
  return text;
}

std::optional<bool> Chromatogram::spectrumPolarity() const {
  std::vector<SpectrumSingle*> spectra = spectrum();
  // A run without spectra answers true rather than nothing. Otherwise the first spectrum speaks
  // for the whole run, and the others are not looked at.
  if (spectra.empty()) return true;
  return spectra.front()->polarity();
}

std::string Chromatogram::name() const { return chromatogramName().value_or(std::string(defaultName)); }

std::optional<Date> Chromatogram::date() const {
  // Loading the row calls awakeFromFetch(), which clears date_. Firing the fault first makes the
  // answer the one that holds after loading, not one left from before. The time read here is not
  // used.
  if (isFault()) ignoreResult(time(), "fires the fault; a fault that cannot be fired is noted as the context's read error");
  return date_;
}

void Chromatogram::setDate(std::optional<Date> value) {
  // The order matters: if date_ were assigned while the row was not loaded, the next attribute
  // read would load it, and awakeFromFetch() would wipe the new date.
  if (isFault()) ignoreResult(time(), "fires the fault; a fault that cannot be fired is noted as the context's read error");
  date_ = value;
}

// ---- alignments and normalisations

std::vector<ChromatogramAlignment*> Chromatogram::alignmentsWithinGroup(const ChromatogramGroup* group) const {
  // The list is this run's own copy, so erasing from it leaves the relationship as it is. Groups
  // are compared by pointer, and a null group picks the alignments that belong to none.
  std::vector<ChromatogramAlignment*> alignments = myChromatogramAlignments();
  std::erase_if(alignments, [group](const ChromatogramAlignment* alignment) {
    return alignment->chromatogramGroup() != group;
  });
  return alignments;
}

ChromatogramNormalization* Chromatogram::chromatogramNormalization() const {
  std::vector<ChromatogramNormalization*> normalizations = chromatogramNormalizations();
  // None gives null, and a single normalization is returned without asking about groups. Only with
  // several must a group decide, and that works when the run is in exactly one: with two groups
  // the choice would be ambiguous, so the answer is null. chromatogramNormalizationInGroup() is
  // the one to ask then.
  if (normalizations.size() <= 1) return normalizations.empty() ? nullptr : normalizations.front();
  std::vector<ChromatogramGroup*> groups = chromatogramGroup();
  if (groups.size() != 1) return nullptr;
  NormIonGroup* norm = groups.front()->normIonGroup();
  return norm != nullptr ? norm->chromatogramNormalizationForChromatogram(this, groups.front()) : nullptr;
}

ChromatogramNormalization* Chromatogram::chromatogramNormalizationInGroup(const ChromatogramGroup* group) const {
  std::vector<ChromatogramNormalization*> normalizations = chromatogramNormalizations();
  // A single normalization is returned even when group is null or is not one of the run's groups;
  // the group matters only from two upwards.
  if (normalizations.size() <= 1) return normalizations.empty() ? nullptr : normalizations.front();
  if (group == nullptr) return nullptr;
  std::vector<ChromatogramGroup*> groups = chromatogramGroup();
  // With several normalizations the run must belong to the group asked about. A run in two groups
  // can therefore be answered for each of them, where chromatogramNormalization() gives null.
  if (std::find(groups.begin(), groups.end(), group) == groups.end()) return nullptr;
  NormIonGroup* norm = group->normIonGroup();
  return norm != nullptr ? norm->chromatogramNormalizationForChromatogram(this, group) : nullptr;
}

// ---- normalisation links: a run is normalised one way only

void Chromatogram::setMolecularReferenceGroup(MolecularReferenceGroup* value) {
  // Only a real group drives out the normalizations. Passing null just clears the link, and the
  // two methods below rely on this to let go of the group without losing normalizations already
  // there. The loop runs over a returned vector, so deletions that alter the relationship do not
  // disturb it. A deletion that fails is logged, and the group is set all the same.
  if (value != nullptr)
    for (ChromatogramNormalization* normalization : chromatogramNormalizations())
      if (Expected<void> deleted = managedObjectContext()->deleteObject(normalization); !deleted)
        logError(storedLogCategory, fmt::format("A normalization could not be deleted: {}", deleted.error().message()));
  setToOneValue(Keys::molecularReferenceGroup, value);
}

void Chromatogram::setChromatogramNormalizations(const std::vector<ChromatogramNormalization*>& normalizations) {
  // An empty list leaves the reference group in place: taking the normalizations away does not by
  // itself choose the other way, and a run may have neither.
  if (!normalizations.empty()) setMolecularReferenceGroup(nullptr);
  ObjectList members(normalizations.begin(), normalizations.end());
  if (Expected<void> set = setModeledValueForKey(Keys::chromatogramNormalizations, std::move(members)); !set)
    logError(storedLogCategory, fmt::format("The normalizations could not be set: {}", set.error().message()));
}

void Chromatogram::addChromatogramNormalizationsObject(ChromatogramNormalization* normalization) {
  if (normalization == nullptr) return;
  // The group is let go before the insertion, so the two links do not stand together even for a
  // moment. A null normalization has returned above and leaves the group untouched.
  setMolecularReferenceGroup(nullptr);
  if (Expected<void> added = mutableChromatogramNormalizations().insert(normalization); !added)
    logError(storedLogCategory, fmt::format("A normalization could not be added: {}", added.error().message()));
}

// ---- typed accessors

std::optional<std::string> Chromatogram::chromatogramName() const {
  // An attribute that is not set comes back as an empty optional here and in the accessors like
  // it. Defaults are put in one level up, for instance by name() and timeSpan().
  return primitiveValue<std::optional<std::string>>(Keys::chromatogramName);
}
void Chromatogram::setChromatogramName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::chromatogramName, std::move(value));
}
std::optional<std::string> Chromatogram::rawFileName() const {
  return primitiveValue<std::optional<std::string>>(Keys::rawFileName);
}
void Chromatogram::setRawFileName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::rawFileName, std::move(value));
}
std::optional<std::string> Chromatogram::dataFolderRelativePath() const {
  // The path is relative to the data library; dataFolderURL() resolves it to a location. The
  // methods that use it treat an empty string like a missing one.
  return primitiveValue<std::optional<std::string>>(Keys::dataFolderRelativePath);
}
void Chromatogram::setDataFolderRelativePath(std::optional<std::string> value) {
  setPrimitiveValue(Keys::dataFolderRelativePath, std::move(value));
}
std::optional<std::int64_t> Chromatogram::numberOfSpectra() const {
  return primitiveValue<std::optional<std::int64_t>>(Keys::numberOfSpectra);
}
void Chromatogram::setNumberOfSpectra(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::numberOfSpectra, value);
}
std::optional<std::int64_t> Chromatogram::numberOfFragmentSpectra() const {
  return primitiveValue<std::optional<std::int64_t>>(Keys::numberOfFragmentSpectra);
}
void Chromatogram::setNumberOfFragmentSpectra(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::numberOfFragmentSpectra, value);
}
std::optional<double> Chromatogram::duration() const {
  return primitiveValue<std::optional<double>>(Keys::duration);
}
void Chromatogram::setDuration(std::optional<double> value) {
  setPrimitiveValue(Keys::duration, value);
}
std::optional<double> Chromatogram::deltaTimeMin() const {
  return primitiveValue<std::optional<double>>(Keys::deltaTimeMin);
}
void Chromatogram::setDeltaTimeMin(std::optional<double> value) {
  setPrimitiveValue(Keys::deltaTimeMin, value);
}
std::optional<double> Chromatogram::integratedIonCount() const {
  return primitiveValue<std::optional<double>>(Keys::integratedIonCount);
}
void Chromatogram::setIntegratedIonCount(std::optional<double> value) {
  setPrimitiveValue(Keys::integratedIonCount, value);
}
std::optional<bool> Chromatogram::parallelFragmentation() const {
  return primitiveValue<std::optional<bool>>(Keys::parallelFragmentation);
}
void Chromatogram::setParallelFragmentation(std::optional<bool> value) {
  setPrimitiveValue(Keys::parallelFragmentation, value);
}
std::optional<double> Chromatogram::time() const {
  // Besides giving the time, this read is what date() and setDate() use to load the row.
  return primitiveValue<std::optional<double>>(Keys::time);
}
void Chromatogram::setTime(std::optional<double> value) {
  setPrimitiveValue(Keys::time, value);
}
std::optional<Uuid> Chromatogram::idTag() const {
  return primitiveValue<std::optional<Uuid>>(Keys::idTag);
}
void Chromatogram::setIdTag(std::optional<Uuid> value) {
  setPrimitiveValue(Keys::idTag, std::move(value));
}
std::optional<ArchivedBytes> Chromatogram::info() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::info);
}
void Chromatogram::setInfo(std::optional<ArchivedBytes> value) {
  setPrimitiveValue(Keys::info, std::move(value));
}
std::optional<ChromatogramMapDataDictionary> Chromatogram::mapData() const {
  return primitiveValue<std::optional<ChromatogramMapDataDictionary>>(Keys::mapData);
}
void Chromatogram::setMapData(std::optional<ChromatogramMapDataDictionary> value) {
  setPrimitiveValue(Keys::mapData, std::move(value));
}
std::optional<Data> Chromatogram::spectrumModelData() const {
  return primitiveValue<std::optional<Data>>(Keys::spectrumModelData);
}
void Chromatogram::setSpectrumModelData(std::optional<Data> value) {
  // Writes the archive alone. The held model and its mark stay as they are, so spectrumModel()
  // goes on answering with the model it holds until a refresh marks it; setSpectrumModel() changes
  // both together.
  setPrimitiveValue(Keys::spectrumModelData, std::move(value));
}
std::optional<Data> Chromatogram::fragmentSpectrumModelData() const {
  return primitiveValue<std::optional<Data>>(Keys::fragmentSpectrumModelData);
}
void Chromatogram::setFragmentSpectrumModelData(std::optional<Data> value) {
  setPrimitiveValue(Keys::fragmentSpectrumModelData, std::move(value));
}
bool Chromatogram::destinedForDeletion() const {
  // Read as a plain bool, unlike the optional attributes above, so callers have no unset state to
  // handle.
  return primitiveValue<bool>(Keys::destinedForDeletion);
}
void Chromatogram::setDestinedForDeletion(bool value) {
  setPrimitiveValue(Keys::destinedForDeletion, value);
}

std::vector<SpectrumSingle*> Chromatogram::spectrum() const {
  // The to-many getters return a vector of their own, and changing that vector does not change the
  // relationship. Members are added or removed through the set that the matching mutable accessor
  // gives.
  return toManyValue<SpectrumSingle>(Keys::spectrum);
}
RelationshipSet Chromatogram::mutableSpectrum() {
  return mutableSetValue(Keys::spectrum);
}
std::vector<SpectrumSingle*> Chromatogram::fragmentSpectrum() const {
  return toManyValue<SpectrumSingle>(Keys::fragmentSpectrum);
}
RelationshipSet Chromatogram::mutableFragmentSpectrum() {
  return mutableSetValue(Keys::fragmentSpectrum);
}
std::vector<SpectrumSingle*> Chromatogram::spectrumDerived() const {
  // A third relationship to SpectrumSingle, beside spectrum and fragmentSpectrum.
  // didChangeRelationship() drops no cache for its key.
  return toManyValue<SpectrumSingle>(Keys::spectrumDerived);
}
RelationshipSet Chromatogram::mutableSpectrumDerived() {
  return mutableSetValue(Keys::spectrumDerived);
}
std::vector<PrecursorSelection*> Chromatogram::precursorSelections() const {
  return toManyValue<PrecursorSelection>(Keys::precursorSelections);
}
RelationshipSet Chromatogram::mutablePrecursorSelections() {
  return mutableSetValue(Keys::precursorSelections);
}
std::vector<ChromatogramGroup*> Chromatogram::chromatogramGroup() const {
  return toManyValue<ChromatogramGroup>(Keys::chromatogramGroup);
}
RelationshipSet Chromatogram::mutableChromatogramGroup() {
  return mutableSetValue(Keys::chromatogramGroup);
}
std::vector<ChromatogramAlignment*> Chromatogram::myChromatogramAlignments() const {
  return toManyValue<ChromatogramAlignment>(Keys::myChromatogramAlignments);
}
RelationshipSet Chromatogram::mutableMyChromatogramAlignments() {
  return mutableSetValue(Keys::myChromatogramAlignments);
}
std::vector<ChromatogramAlignment*> Chromatogram::referenceChromatogramAlignments() const {
  return toManyValue<ChromatogramAlignment>(Keys::referenceChromatogramAlignments);
}
RelationshipSet Chromatogram::mutableReferenceChromatogramAlignments() {
  return mutableSetValue(Keys::referenceChromatogramAlignments);
}
std::vector<ChromatogramNormalization*> Chromatogram::chromatogramNormalizations() const {
  return toManyValue<ChromatogramNormalization>(Keys::chromatogramNormalizations);
}
RelationshipSet Chromatogram::mutableChromatogramNormalizations() {
  // addChromatogramNormalizationsObject() clears the reference group before it inserts into this
  // set, so new normalizations are best added through that method.
  return mutableSetValue(Keys::chromatogramNormalizations);
}
std::vector<ChromatogramMap*> Chromatogram::chromatogramMaps() const {
  return toManyValue<ChromatogramMap>(Keys::chromatogramMaps);
}
RelationshipSet Chromatogram::mutableChromatogramMaps() {
  return mutableSetValue(Keys::chromatogramMaps);
}
DatabaseSearchResult* Chromatogram::databaseSearchResult() const {
  return toOneValue<DatabaseSearchResult>(Keys::databaseSearchResult);
}
void Chromatogram::setDatabaseSearchResult(DatabaseSearchResult* value) {
  setToOneValue(Keys::databaseSearchResult, value);
}
std::vector<DataCollection*> Chromatogram::dataCollections() const {
  return toManyValue<DataCollection>(Keys::dataCollections);
}
RelationshipSet Chromatogram::mutableDataCollections() {
  return mutableSetValue(Keys::dataCollections);
}
std::vector<IonGroup*> Chromatogram::ionGroup() const {
  return toManyValue<IonGroup>(Keys::ionGroup);
}
RelationshipSet Chromatogram::mutableIonGroup() {
  return mutableSetValue(Keys::ionGroup);
}
std::vector<IonVolumeGroup*> Chromatogram::ionVolumeGroups() const {
  return toManyValue<IonVolumeGroup>(Keys::ionVolumeGroups);
}
RelationshipSet Chromatogram::mutableIonVolumeGroups() {
  return mutableSetValue(Keys::ionVolumeGroups);
}
std::vector<MolecularMarkerGroup*> Chromatogram::molecularMarkerGroups() const {
  return toManyValue<MolecularMarkerGroup>(Keys::molecularMarkerGroups);
}
RelationshipSet Chromatogram::mutableMolecularMarkerGroups() {
  return mutableSetValue(Keys::molecularMarkerGroups);
}
MolecularReferenceGroup* Chromatogram::molecularReferenceGroup() const {
  // The matching setter stands apart from these accessors, with the normalisation links, because
  // it also deletes normalizations.
  return toOneValue<MolecularReferenceGroup>(Keys::molecularReferenceGroup);
}
Protein* Chromatogram::normProtein() const {
  return toOneValue<Protein>(Keys::normProtein);
}
void Chromatogram::setNormProtein(Protein* value) {
  setToOneValue(Keys::normProtein, value);
}
ProteinID* Chromatogram::normProteinID() const {
  return toOneValue<ProteinID>(Keys::normProteinID);
}
void Chromatogram::setNormProteinID(ProteinID* value) {
  setToOneValue(Keys::normProteinID, value);
}
ProteinGroup* Chromatogram::referenceProteinGroup() const {
  return toOneValue<ProteinGroup>(Keys::referenceProteinGroup);
}
void Chromatogram::setReferenceProteinGroup(ProteinGroup* value) {
  setToOneValue(Keys::referenceProteinGroup, value);
}
std::vector<ProteinGroup*> Chromatogram::proteinGroups() const {
  return toManyValue<ProteinGroup>(Keys::proteinGroups);
}
RelationshipSet Chromatogram::mutableProteinGroups() {
  return mutableSetValue(Keys::proteinGroups);
}
std::vector<Protein*> Chromatogram::proteins() const {
  return toManyValue<Protein>(Keys::proteins);
}
RelationshipSet Chromatogram::mutableProteins() {
  return mutableSetValue(Keys::proteins);
}
std::vector<PrecursorListGroup*> Chromatogram::precursorListGroups() const {
  return toManyValue<PrecursorListGroup>(Keys::precursorListGroups);
}
RelationshipSet Chromatogram::mutablePrecursorListGroups() {
  return mutableSetValue(Keys::precursorListGroups);
}

const SetterRules* Chromatogram::setterRules() const {
  // Adds the setters of the two exclusive links to the inherited rules, so that a write by key
  // which follows the rules also keeps the run normalised one way only. The table is built at the
  // first call and is static, so the returned pointer stays valid.
  static const SetterRules rules = SetterRules(StoredObject::setterRules())
      .addToOne(Keys::molecularReferenceGroup, &Chromatogram::setMolecularReferenceGroup)
      .addToMany(Keys::chromatogramNormalizations, &Chromatogram::setChromatogramNormalizations);
  return &rules;
}

}  // namespace tessivane
