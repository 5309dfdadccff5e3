// SpectrumSingle - the base of every spectrum: point summary, spectrum model and data points file.
#include "stored/SpectrumSingle.h"

#include <fmt/format.h>

#include "foundations/DataLibrary.h"
#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/SetterRules.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/LogCategory.h"
#include "stored/SpectrumView.h"
#include "stored/spectra/SpectrumDataFileRemoval.h"
#include "stored/spectra/SpectrumSingleAccess.h"
#include "stored/spectra/SpectrumSingleDataFile.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {
namespace {

// The process's data library; nullptr without one.
DataLibrary* dataLibraryOfProcess() {
  // Holds a spectrum's stored values and manages what hangs on them: the spectrum model, the
  // decoded points and the data points file. Model and points are loaded on first use, kept in
  // memory, and dropped when the object turns into a fault. A model that was set reaches the store
  // only in willSave, except that setting null clears the archive at once. File removal is spread
  // over the lifecycle: prepareForDeletion notes the file, and didSave removes it once the
  // deletion has been saved in a context without a parent.
  ProcessDelegateProtocol* delegate = ProcessAlias::delegate();
  return delegate != nullptr ? delegate->dataLibrary() : nullptr;
}

void removeDataFiles(std::span<const std::string> relativePaths, bool keepFolder) {
  DataLibrary* library = dataLibraryOfProcess();
  // Relative paths mean nothing without a library to resolve them, so the files are then left in
  // place.
  if (library == nullptr) return;
  for (const std::string& path : relativePaths) removeSpectrumDataFile(*library, path, keepFolder);
}

}  // namespace

// The access object is bound to this very spectrum and is owned by it, so it must not be used
// after the spectrum is gone.
SpectrumSingle::SpectrumSingle(const ManagedObjectInit& init)
    : StoredObject(init), access_(std::make_unique<Access>(*this)) {}

// Defined in this file, where the Access type is complete, as destroying an owned object requires.
SpectrumSingle::~SpectrumSingle() = default;

// ---- stored attributes and relationships

std::optional<std::string> SpectrumSingle::spectrumName() const {
  return primitiveValue<std::optional<std::string>>(Keys::spectrumName);
}
void SpectrumSingle::setSpectrumName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::spectrumName, std::move(value));
}
std::optional<double> SpectrumSingle::startX() const {
  return primitiveValue<std::optional<double>>(Keys::startX);
}
void SpectrumSingle::setStartX(std::optional<double> value) {
  setPrimitiveValue(Keys::startX, value);
}
std::optional<double> SpectrumSingle::endX() const {
  return primitiveValue<std::optional<double>>(Keys::endX);
}
void SpectrumSingle::setEndX(std::optional<double> value) {
  setPrimitiveValue(Keys::endX, value);
}
std::optional<double> SpectrumSingle::yMin() const {
  return primitiveValue<std::optional<double>>(Keys::yMin);
}
void SpectrumSingle::setYMin(std::optional<double> value) {
  setPrimitiveValue(Keys::yMin, value);
}
std::optional<double> SpectrumSingle::yMax() const {
  return primitiveValue<std::optional<double>>(Keys::yMax);
}
void SpectrumSingle::setYMax(std::optional<double> value) {
  setPrimitiveValue(Keys::yMax, value);
}
std::optional<double> SpectrumSingle::ySum() const {
  return primitiveValue<std::optional<double>>(Keys::ySum);
}
void SpectrumSingle::setYSum(std::optional<double> value) {
  setPrimitiveValue(Keys::ySum, value);
}
// Stored as a float under its own key, apart from the double yMax; setting one does not change the
// other.
std::optional<float> SpectrumSingle::storedYMax() const {
  return primitiveValue<std::optional<float>>(Keys::storedYMax);
}
void SpectrumSingle::setStoredYMax(std::optional<float> value) {
  setPrimitiveValue(Keys::storedYMax, value);
}
std::optional<bool> SpectrumSingle::centroided() const {
  return primitiveValue<std::optional<bool>>(Keys::centroided);
}
void SpectrumSingle::setCentroided(std::optional<bool> value) {
  setPrimitiveValue(Keys::centroided, value);
}
std::optional<bool> SpectrumSingle::polarity() const {
  return primitiveValue<std::optional<bool>>(Keys::polarity);
}
void SpectrumSingle::setPolarity(std::optional<bool> value) {
  setPrimitiveValue(Keys::polarity, value);
}
bool SpectrumSingle::isPermanent() const {
  return primitiveValue<bool>(Keys::isPermanent);
}
void SpectrumSingle::setIsPermanent(bool value) {
  setPrimitiveValue(Keys::isPermanent, value);
}
std::optional<std::string> SpectrumSingle::dataFileRelativePath() const {
  return primitiveValue<std::optional<std::string>>(Keys::dataFileRelativePath);
}
void SpectrumSingle::setDataFileRelativePath(std::optional<std::string> value) {
  // Leading slashes are cut so that the stored path stays relative: "//run/a.dat" becomes
  // "run/a.dat". A path of slashes only becomes empty, which later code treats like a missing one.
  if (value)
    value->erase(0, value->find_first_not_of('/') == std::string::npos ? value->size() : value->find_first_not_of('/'));
  setPrimitiveValue(Keys::dataFileRelativePath, std::move(value));
}
std::optional<Data> SpectrumSingle::mySpectrumModelData() const {
  return primitiveValue<std::optional<Data>>(Keys::mySpectrumModelData);
}
void SpectrumSingle::setMySpectrumModelData(std::optional<Data> value) {
  setPrimitiveValue(Keys::mySpectrumModelData, std::move(value));
}
Chromatogram* SpectrumSingle::chromatogramNative() const {
  return toOneValue<Chromatogram>(Keys::chromatogramNative);
}
void SpectrumSingle::setChromatogramNative(Chromatogram* value) {
  setToOneValue(Keys::chromatogramNative, value);
}
Chromatogram* SpectrumSingle::chromatogramDerived() const {
  return toOneValue<Chromatogram>(Keys::chromatogramDerived);
}
void SpectrumSingle::setChromatogramDerived(Chromatogram* value) {
  setToOneValue(Keys::chromatogramDerived, value);
}
Chromatogram* SpectrumSingle::precursorChromatogram() const {
  return toOneValue<Chromatogram>(Keys::precursorChromatogram);
}
void SpectrumSingle::setPrecursorChromatogram(Chromatogram* value) {
  setToOneValue(Keys::precursorChromatogram, value);
}
std::vector<DataCollection*> SpectrumSingle::dataCollections() const {
  return toManyValue<DataCollection>(Keys::dataCollections);
}
RelationshipSet SpectrumSingle::mutableDataCollections() {
  return mutableSetValue(Keys::dataCollections);
}
std::vector<SpectrumView*> SpectrumSingle::spectrumViews() const {
  return toManyValue<SpectrumView>(Keys::spectrumViews);
}
RelationshipSet SpectrumSingle::mutableSpectrumViews() {
  return mutableSetValue(Keys::spectrumViews);
}

// ---- spectrum model

std::shared_ptr<const SpectrumModel> SpectrumSingle::mySpectrumModel() const {
  // Once a model is held in memory the archive is not read again until the object turns into a
  // fault.
  if (mySpectrumModel_) return mySpectrumModel_;
  const std::optional<Data> archived = mySpectrumModelData();
  if (!archived || archived->empty()) return nullptr;
  Expected<SpectrumModel> decoded = SpectrumModel::modelWithArchivedData(*archived);
  if (!decoded) {
    // A failed decode is not remembered, so each later call tries again and logs again.
    logWarning(storedLogCategory, fmt::format("{}: the spectrum model cannot be read: {}",
                                              objectID().uriRepresentation(), decoded.error().message()));
    return nullptr;
  }
  mySpectrumModel_ = std::make_shared<SpectrumModel>(std::move(*decoded));
  return mySpectrumModel_;
}

// The new model lives in memory until willSave archives it. Observers are told around the change
// of the member, since that is not a stored value that the setters announce.
void SpectrumSingle::setMySpectrumModel(std::shared_ptr<const SpectrumModel> model) {
  willChangeValueForKey(Keys::mySpectrumModel);
  mySpectrumModel_ = std::move(model);
  didChangeValueForKey(Keys::mySpectrumModel);
  // Without this the next call of mySpectrumModel would decode the old archive and bring the
  // removed model back.
  if (!mySpectrumModel_) setMySpectrumModelData(std::nullopt);
}

// The base knows just its own model; Spectrum overrides this to prefer the model of its run.
std::shared_ptr<const SpectrumModel> SpectrumSingle::describingSpectrumModel() const {
  return mySpectrumModel();
}

std::shared_ptr<const SpectrumModel> SpectrumSingle::spectrumModel() const {
  // Callers dereference the result unchecked, so this never answers null. Without a describing
  // model they get a new, empty one, which is not stored on the spectrum.
  if (std::shared_ptr<const SpectrumModel> model = describingSpectrumModel()) return model;
  logError(storedLogCategory, "Fatal error. A spectrum requires a spectrum model describing it.");
  return std::make_shared<SpectrumModel>();
}

Expected<void> SpectrumSingle::analyzePeaks() {
  // Models are shared as const, so the analysis works on a copy. On failure the copy is dropped
  // and the spectrum keeps the model it had.
  auto characterized = std::make_shared<SpectrumModel>(*spectrumModel());
  const SpectrumAccess* spectra[] = {&spectrumAccess()};
  if (Expected<void> outcome = characterized->characterizePeakShapeOfSpectra(spectra); !outcome) return outcome;
  setMySpectrumModel(std::move(characterized));
  return {};
}

Expected<void> SpectrumSingle::checkSpectrumModelIntegrity() {
  std::shared_ptr<const SpectrumModel> model = spectrumModel();
  // The x axis comes first because the peak shape analysis reads its starting model through
  // spectrumModel.
  if (model->xAxisModelCoefficients().empty()) {
    const XYValues values = xYValues(*this);
    auto fitted = std::make_shared<SpectrumModel>(*model);
    fitted->modelXAxisForXValues(values.xValues, values.yValues, typeOfSpectrum());
    // The fitted model has to be set before analyzePeaks, which fetches the model afresh and would
    // otherwise miss the new axis.
    setMySpectrumModel(fitted);
    model = std::move(fitted);
  }
  // The call is virtual, so a spectrum that belongs to a run analyses the run here. A model that
  // already has an eigen peak is left as it is.
  if (!model->peakDescription().hasEigenPeak()) return analyzePeaks();
  return {};
}

double SpectrumSingle::xUncertaintyAtX(double x) const {
  return xUncertaintyOfModelAtX(*spectrumModel(), x);
}

TypeOfSpectrum SpectrumSingle::typeOfSpectrum() const {
  return TypeOfSpectrum::massSpectrum;
}

const SpectrumAccess& SpectrumSingle::spectrumAccess() const {
  return *access_;
}

std::shared_ptr<const SpectrumAccess> SpectrumSingle::sharedSpectrumAccess() const {
  // This pointer shares no ownership: it is built on an empty owner, so its use count is 0 and
  // holding it does not keep the access object alive. It is valid only as long as the spectrum
  // exists.
  return std::shared_ptr<const SpectrumAccess>(std::shared_ptr<const SpectrumAccess>(), access_.get());
}

// ---- cached points and file location

const std::vector<XYPoint>& SpectrumSingle::dataArray() const {
  // Empty stands for not decoded, so a spectrum that really has no points is decoded again on each
  // call. The returned reference points into the cache, and its contents change when the points
  // are set or the object turns into a fault.
  if (caches_.dataArray.empty()) caches_.dataArray = decompressedStoredData(*this);
  return caches_.dataArray;
}

// Replaces the points in memory only; no file is written. An empty vector makes the next dataArray
// call decode the stored data again.
void SpectrumSingle::setDataArray(std::vector<XYPoint> points) {
  caches_.dataArray = std::move(points);
}

std::optional<std::filesystem::path> SpectrumSingle::dataFileURL() const {
  std::error_code error;
  std::optional<std::filesystem::path>& cached = caches_.dataFileURL;
  // A cached location counts only while its file exists; otherwise the relative path is resolved
  // again. The error code overload keeps a file system error from throwing.
  if (cached && std::filesystem::exists(*cached, error)) return cached;
  const std::optional<std::string> relative = dataFileRelativePath();
  // With no stored path there is nothing to resolve, so the answer is the location given to
  // setDataFileURL, if there was one.
  if (!relative || relative->empty()) return cached;
  DataLibrary* library = dataLibraryOfProcess();
  if (library == nullptr) return std::nullopt;
  Expected<std::filesystem::path> location = library->URLForRelativePath(*relative);
  if (!location) {
    logWarning(storedLogCategory, fmt::format("{}: {}", objectID().uriRepresentation(), location.error().message()));
    return std::nullopt;
  }
  cached = *location;
  return cached;
}

void SpectrumSingle::setDataFileURL(std::optional<std::filesystem::path> url) {
  caches_.dataFileURL = std::move(url);
}

// Paths noted here are files written since the last save. They are removed if the insert is
// discarded or the object's deletion is saved, and simply forgotten after a normal save.
void SpectrumSingle::noteUnsavedDataFile(std::string relativePath) {
  unsavedFiles_.push_back(std::move(relativePath));
}

void SpectrumSingle::forgetUnsavedDataFile(const std::string& relativePath) {
  // Removes every entry equal to the path, so it has to be spelled exactly as it was noted.
  std::erase(unsavedFiles_, relativePath);
}

// ---- lifecycle

void SpectrumSingle::awakeFromInsert() {
  caches_.lastAccessedPointIndex = 0;
}

void SpectrumSingle::awakeFromFetch() {
  caches_.lastAccessedPointIndex = 0;
}

void SpectrumSingle::willSave() {
  // A model that was never decoded is not touched, which leaves its archive as stored. A deleted
  // object is skipped, as writing to it would serve nothing.
  if (mySpectrumModel_ && !isDeleted()) setMySpectrumModelData(mySpectrumModel_->archivedData());
}

void SpectrumSingle::prepareForDeletion() {
  // A request left from an earlier deletion is cleared first, so the early return cannot leave it
  // standing.
  pendingFileRemoval_.reset();
  if (keepsDataFileOnDeletion()) return;
  const std::optional<std::string> path = dataFileRelativePath();
  // Path and permanence are copied now because the removal happens in didSave, after the object
  // has been deleted.
  if (path && !path->empty()) pendingFileRemoval_ = FileRemoval{*path, isPermanent()};
}

void SpectrumSingle::didTurnIntoFault() {
  caches_.dataArray = std::vector<XYPoint>();
  caches_.modeledDataArray = std::vector<XYPoint>();
  caches_.dataFileURL.reset();
  // A model set since the last save is lost here, because its archive is written only in willSave.
  mySpectrumModel_.reset();
  pendingFileRemoval_.reset();
}

void SpectrumSingle::didSave() {
  // After a normal save the noted files belong to a saved spectrum, so they are dropped from the
  // list but stay on disk.
  if (!isDeleted()) {
    unsavedFiles_.clear();
    return;
  }
  // Files of a spectrum that never reached the parent or the store go now; a stored spectrum's
  // file once the deletion has reached the store.
  removeDataFiles(unsavedFiles_, isPermanent());
  unsavedFiles_.clear();
  ManagedObjectContext* context = managedObjectContext();
  // Saving a child context only passes the deletion to its parent, which can still be discarded;
  // the stored file goes only when the saving context has no parent.
  if (pendingFileRemoval_ && context != nullptr && context->parentContext() == nullptr) {
    const std::string paths[] = {pendingFileRemoval_->relativePath};
    removeDataFiles(paths, pendingFileRemoval_->isPermanent);
    caches_.dataArray = std::vector<XYPoint>();
    caches_.dataFileURL.reset();
  }
  pendingFileRemoval_.reset();
}

void SpectrumSingle::didDiscardUnsavedInsert() {
  // The insert never got saved, so nothing stored refers to these files; their folder need not be
  // kept either.
  removeDataFiles(unsavedFiles_, false);
  unsavedFiles_.clear();
}

bool SpectrumSingle::keepsDataFileOnDeletion() const {
  // Either relationship marks a spectrum acquired by a run, whose file stays when the spectrum is
  // deleted. A link through chromatogramDerived does not count.
  return chromatogramNative() != nullptr || precursorChromatogram() != nullptr;
}

FetchRequest SpectrumSingle::fetchRequest() {
  FetchRequest request;
  request.entityName = std::string(entityName);
  return request;
}

const SetterRules* SpectrumSingle::setterRules() const {
  // Built once from a copy of the base class's rules and shared by all spectra. The entry ties the
  // path key to the setter that strips leading slashes.
  static const SetterRules rules = SetterRules(StoredObject::setterRules())
      .addAttribute(Keys::dataFileRelativePath, &SpectrumSingle::setDataFileRelativePath);
  return &rules;
}

}  // namespace tessivane
