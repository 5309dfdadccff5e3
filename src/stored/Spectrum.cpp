// Spectrum - an MS1 spectrum of a chromatogram with its acquisition time and its place in time order.
#include "stored/Spectrum.h"

#include <fmt/format.h>

#include <array>
#include <filesystem>

#include "foundations/AttributesCopyDelete.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "stored/Chromatogram.h"
#include "stored/LogCategory.h"
#include "stored/datafiles/DataPointsFile.h"
#include "stored/runs/ChromatogramPeakShapeSample.h"
#include "stored/runs/StoredValueValidation.h"
#include "stored/spectra/SpectrumSingleCopies.h"
#include "stored/spectra/SpectrumSingleDataFile.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// Places a spectrum in its run and in time, chooses the model that describes it, and makes whole
// or partial copies. The run is looked up through chromatogram, and model choice, peak analysis
// and copying all build on that answer. Both full copies start from attributesCopyWithName, then
// set a data file path, and only then copy the file, since the target location is derived from
// that path. File copy failures are logged here and do not fail the copy of the object.
void logCopyFailure(const Error& error) {
  logError(storedLogCategory, fmt::format("Failure to store a spectrum during copy. Reason: {}", error.message()));
}

// Copies the bytes of one data points file to another; both locations are fixed by the caller.
Expected<void> copyDataPointsFile(const std::optional<fs::path>& source, const std::optional<fs::path>& target) {
  if (!source) return unexpected(Error::notFound("The spectrum has no data points file"));
  if (!target) return unexpected(Error::invalidArgument("The copy has no data points file location"));
  Expected<Data> bytes = DataPointsFile::read(*source);
  if (!bytes) return unexpected(bytes.error());
  // An empty source is refused before the write, so no empty file is put at the target.
  if (bytes->empty()) return unexpected(Error::malformedInput(fmt::format("\"{}\" is empty", source->string())));
  return DataPointsFile::write(*target, *bytes);
}

// The error ends here as a log entry, which lets this run inside a queued operation that has no
// caller to answer to.
void copyDataPointsFileOrLog(const std::optional<fs::path>& source, const std::optional<fs::path>& target) {
  if (Expected<void> copied = copyDataPointsFile(source, target); !copied) logCopyFailure(copied.error());
}

}  // namespace

FetchRequest Spectrum::fetchRequest() {
  FetchRequest request;
  request.entityName = std::string(entityName);
  return request;
}

std::span<const std::string_view> Spectrum::keysAffectingValueForKey(std::string_view key) const {
  // The run is computed from two relationships, so a change to either one has to notify observers
  // of the derived key.
  static constexpr std::array<std::string_view, 2> chromatogramSources{Keys::chromatogramNative,
                                                                       Keys::chromatogramDerived};
  if (key == chromatogramKey) return chromatogramSources;
  return SpectrumSingle::keysAffectingValueForKey(key);
}

Chromatogram* Spectrum::chromatogram() const {
  if (Chromatogram* native = chromatogramNative()) return native;
  return chromatogramDerived();
}

// Bounds of 12.0 and 12.5 give 12.25. A missing bound counts as 0, so a spectrum with neither
// bound lies at time 0.
double Spectrum::time() const { return (startX2().value_or(0.0) + endX2().value_or(0.0)) / 2.0; }

Interval Spectrum::timeRange() const {
  const double start = startX2().value_or(0.0);
  // The second member is a length, not an end: 12.0 to 12.5 becomes {12.0, 0.5}.
  return Interval{start, endX2().value_or(0.0) - start};
}

// The run's model wins only when it has x axis coefficients. Otherwise the own model is taken, and
// failing that the run's model even without an axis. The result is null when neither exists, which
// spectrumModel of the base class turns into an empty model.
std::shared_ptr<const SpectrumModel> Spectrum::describingSpectrumModel() const {
  std::shared_ptr<const SpectrumModel> runModel;
  if (const Chromatogram* run = chromatogram()) runModel = run->spectrumModel();
  if (runModel != nullptr && !runModel->xAxisModelCoefficients().empty()) return runModel;
  if (std::shared_ptr<const SpectrumModel> own = mySpectrumModel()) return own;
  return runModel;
}

Expected<void> Spectrum::analyzePeaks() {
  // Within a run the work covers the run's spectra, so calling this on one spectrum affects more
  // than that spectrum.
  if (Chromatogram* run = chromatogram()) return analyzeSpectrumPeaksOfChromatogram(*run);
  return SpectrumSingle::analyzePeaks();
}

Expected<void> Spectrum::validateValue(std::string_view key, const PropertyValue& value) const {
  return validateStoredValue(*this, key, value);
}

// ---- copies

Expected<SpectrumSingle*> Spectrum::partialSpectrumFromXToX(double a, double b) {
  Expected<SpectrumSingle*> partial = tessivane::partialSpectrumFromXToX(*this, a, b);
  if (!partial) return partial;
  if (Chromatogram* run = chromatogram()) {
    // The run's model describes the partial spectrum from now on, unless it has no grid to read
    // points on: then the partial keeps the model its points were written on.
    const std::shared_ptr<const SpectrumModel> runModel = run->spectrumModel();
    // Setting null also clears the archived model, so the own model cannot come back from the
    // store. The condition is the same as in describingSpectrumModel, which keeps both in
    // agreement on which model applies.
    if (runModel != nullptr && !runModel->xAxisModelCoefficients().empty()) (*partial)->setMySpectrumModel(nullptr);
    (*partial)->setChromatogramDerived(run);
  }
  return partial;
}

Expected<Spectrum*> Spectrum::attributesCopyWithName() {
  Expected<ManagedObject*> made = attributesCopy(*this);
  if (!made) return unexpected(made.error());
  // The generic copy answers a ManagedObject, so the class is checked before spectrum setters are
  // used on it.
  auto* copy = dynamic_cast<Spectrum*>(*made);
  if (copy == nullptr) return unexpected(Error::internal("The copy of a spectrum is not a spectrum"));
  // A spectrum without a name gives a copy without one.
  if (std::optional<std::string> name = spectrumName()) copy->setSpectrumName(*name + " copy");
  // The own model may be held in memory only (it is archived with the next save): the copied file
  // is read through it.
  if (std::shared_ptr<const SpectrumModel> own = mySpectrumModel())
    copy->setMySpectrumModel(std::make_shared<SpectrumModel>(*own));
  return copy;
}

// The copy gets its path from this spectrum's derived data folder right away, so no spectrum
// folder is made for it first.
Expected<SpectrumSingle*> Spectrum::objectStoreCopy() {
  Expected<Spectrum*> copy = attributesCopyWithName();
  if (!copy) return unexpected(copy.error());
  (*copy)->setIsPermanent(false);
  (*copy)->setChromatogramDerived(chromatogram());
  // From here on the copy is returned whatever happens to its file; only a failed attribute copy
  // makes the method fail.
  Expected<std::string> path = derivedSpectrumRelativeDataPath(*this);
  if (!path) {
    (*copy)->setDataFileRelativePath(std::nullopt);
    // The path was cleared just before, so the copy cannot go on naming a file it does not own.
    logCopyFailure(path.error());
    return *copy;
  }
  (*copy)->setDataFileRelativePath(*path);
  copyDataPointsFileOrLog(dataFileURL(), (*copy)->dataFileURL());
  return *copy;
}

Expected<Spectrum*> Spectrum::attributesCopyUsingRelativeDataPathSaveOperationQueue(std::string_view relativeDataPath,
                                                                                   OperationQueue* saveOperationQueue) {
  Expected<Spectrum*> copy = attributesCopyWithName();
  if (!copy) return copy;
  (*copy)->setDataFileRelativePath(std::string(relativeDataPath));
  // Both locations are resolved now, on the context's thread, because resolving them reads stored
  // attributes.
  std::optional<fs::path> source = dataFileURL();
  std::optional<fs::path> target = (*copy)->dataFileURL();
  if (saveOperationQueue == nullptr) {
    copyDataPointsFileOrLog(source, target);
    return copy;
  }
  // The block captures the two paths by value and no spectrum, so it may run on another thread and
  // after either object is gone.
  auto write = std::make_shared<BlockOperation>([source, target] { copyDataPointsFileOrLog(source, target); });
  // When the queue refuses the operation the file is not copied, and the caller still gets the new
  // spectrum.
  if (Expected<void> added = saveOperationQueue->addOperation(write); !added) logCopyFailure(added.error());
  return copy;
}

std::optional<double> Spectrum::startX2() const {
  return primitiveValue<std::optional<double>>(Keys::startX2);
}
void Spectrum::setStartX2(std::optional<double> value) {
  setPrimitiveValue(Keys::startX2, value);
}
std::optional<double> Spectrum::endX2() const {
  return primitiveValue<std::optional<double>>(Keys::endX2);
}
void Spectrum::setEndX2(std::optional<double> value) {
  setPrimitiveValue(Keys::endX2, value);
}

Spectrum* Spectrum::formerSpectrum() const {
  return toOneValue<Spectrum>(Keys::formerSpectrum);
}
void Spectrum::setFormerSpectrum(Spectrum* value) {
  setToOneValue(Keys::formerSpectrum, value);
}
Spectrum* Spectrum::nextSpectrum() const {
  return toOneValue<Spectrum>(Keys::nextSpectrum);
}
void Spectrum::setNextSpectrum(Spectrum* value) {
  setToOneValue(Keys::nextSpectrum, value);
}

}  // namespace tessivane
