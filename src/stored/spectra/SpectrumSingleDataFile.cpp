// SpectrumSingleDataFile - the data points file of a spectrum: writers, readers, paths and removal.
#include "stored/spectra/SpectrumSingleDataFile.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "foundations/DataLibrary.h"
#include "foundations/DataPoint.h"
#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessServices.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/io/FreeNameSuffixes.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "stored/LogCategory.h"
#include "stored/SpectrumSingle.h"
#include "stored/datafiles/DataPointsCodec.h"
#include "stored/datafiles/DataPointsFile.h"
#include "stored/datafiles/DataPointsSummary.h"
#include "stored/datafiles/DataPointsThreshold.h"
#include "stored/spectra/SpectrumDataFileRemoval.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// Free "-n" names tried before a writer gives up.
constexpr int maximumFreeNameAttempts = 100000;

// The data library lent to the store of the spectrum's context.
Expected<DataLibrary*> dataLibraryOf(const SpectrumSingle& spectrum) {
  DataLibrary* library = ProcessServices::dataLibraryOf(spectrum.managedObjectContext());
  // A missing library becomes an error here, so callers can pass it on instead of testing for
  // null.
  if (library == nullptr) return unexpected(Error::unsupported("No data library is lent to the store of the spectrum"));
  return library;
}

// Tells whether a name has to be avoided, which is more than whether a file is there: a path the
// library cannot resolve counts as taken. Links are not followed, so a link whose target is gone
// still blocks its name.
bool existsInLibrary(const DataLibrary& library, const std::string& relativePath) {
  Expected<fs::path> location = library.URLForRelativePath(relativePath);
  std::error_code error;
  return !location || fs::exists(fs::symlink_status(*location, error));
}

// "//a/b" gives "a/b", and a path of slashes alone gives an empty string.
std::string withoutLeadingSlashes(std::string_view path) {
  const std::size_t first = path.find_first_not_of('/');
  return first == std::string_view::npos ? std::string() : std::string(path.substr(first));
}

std::vector<XYPoint> pointsOf(std::span<const DataPoint> dataPoints) {
  std::vector<XYPoint> points;
  points.reserve(dataPoints.size());
  for (const DataPoint& point : dataPoints) points.push_back({point.xValue(), point.yValue()});
  return points;
}

// Splits the points into two arrays of equal length in which index i belongs to the same point.
// The axis fit and the import by values take them in this form.
XYValues valuesOf(std::span<const XYPoint> points) {
  XYValues values;
  values.xValues.reserve(points.size());
  values.yValues.reserve(points.size());
  for (const XYPoint& point : points) {
    values.xValues.push_back(point.x);
    values.yValues.push_back(point.y);
  }
  return values;
}

// Direct and queued writes both come through here, so a failure is logged even if nobody looks at
// the result.
Expected<void> writeDataPointsFile(const fs::path& file, const Data& bytes) {
  Expected<void> written = DataPointsFile::write(file, bytes);
  if (!written)
    logError(storedLogCategory,
             fmt::format("Failure to store a spectrum during import. Reason: {}", written.error().message()));
  return written;
}

// Sets the spectrum's data file path to a free name at relativeFilePath ("-n" appended while taken).
Expected<fs::path> takeFreeDataFilePath(SpectrumSingle& spectrum, std::string_view relativeFilePath) {
  Expected<DataLibrary*> library = dataLibraryOf(spectrum);
  if (!library) return unexpected(library.error());
  const std::string requested = withoutLeadingSlashes(relativeFilePath);
  std::string chosen = requested;
  // The number goes behind the whole name, extension included: "a/scan.dat" is kept while free and
  // otherwise becomes "a/scan.dat-n".
  if (existsInLibrary(**library, requested)) {
    auto isFree = [&](long counter) { return !existsInLibrary(**library, fmt::format("{}-{}", requested, counter)); };
    std::optional<long> counter = FreeNameSuffixes::shared().firstFree(requested, maximumFreeNameAttempts, isFree);
    if (!counter)
      return unexpected(Error::limitExceeded(fmt::format("No free name for the data file \"{}\"", requested)));
    chosen = fmt::format("{}-{}", requested, *counter);
  }
  Expected<fs::path> location = (*library)->URLForRelativePath(chosen);
  if (!location) return unexpected(location.error());
  // Set only once the location is resolved, so an earlier failure leaves the old path in place.
  // Path and cached URL change together, because storedBytes reads from the cached URL first and
  // would otherwise still look at the former file.
  spectrum.setDataFileRelativePath(chosen);
  spectrum.caches().dataFileURL = *location;
  return *location;
}

// The centroids of a centroided spectrum are peaks of their own, never merged where the grid keeps them apart.
DataPointsCodec::Placement placementOf(const SpectrumSingle& spectrum) {
  // An unset flag counts as not centroided. The choice is made while encoding, so the flag has to
  // be right before a writer runs.
  return spectrum.centroided().value_or(false) ? DataPointsCodec::Placement::keepCentroidsApart
                                               : DataPointsCodec::Placement::shareGridIndex;
}

// Fits an x axis to the points when the spectrum's model has none yet (or the spectrum has no model),
// sets the summary attributes of the points and answers the bytes of their data points file.
Expected<Data> encodePreparedPoints(SpectrumSingle& spectrum, const std::vector<XYPoint>& points) {
  std::shared_ptr<const SpectrumModel> model = spectrum.describingSpectrumModel();
  if (model == nullptr || model->xAxisModelCoefficients().empty()) {
    const XYValues values = valuesOf(points);
    // The axis is fitted on a copy because the model may also serve other spectra, as it does
    // after centroidedCopyOfSpectrum.
    auto withAxis = model != nullptr ? std::make_shared<SpectrumModel>(*model) : std::make_shared<SpectrumModel>();
    withAxis->modelXAxisForXValues(values.xValues, values.yValues, spectrum.typeOfSpectrum());
    model = std::move(withAxis);
    // The spectrum's own model: a model with an x axis goes before an axis-less one of its run
    // (describingSpectrumModel), so the points read back on the grid they are written on.
    spectrum.setMySpectrumModel(model);
  }

  const DataPointsSummary summary = DataPointsSummary::of(points);
  // The storedYMax given to the encoder is the one kept on the spectrum below. Readers derive
  // their decoding threshold from that attribute, so the two must come from the same summary.
  Expected<Data> bytes = DataPointsCodec::encode(points, summary.storedYMax, *model, placementOf(spectrum));
  // The summary attributes are set only after a successful encoding. A failure leaves them as they
  // were, though a newly fitted model stays on the spectrum.
  if (!bytes) return unexpected(bytes.error());
  // Points decoded from an earlier file no longer apply. An empty array stands for points not
  // loaded, which is also what takeDataArrayFromFileBytes tests.
  spectrum.caches().modeledDataArray = std::vector<XYPoint>();
  spectrum.caches().dataArray = std::vector<XYPoint>();
  spectrum.setStartX(summary.startX);
  spectrum.setEndX(summary.endX);
  spectrum.setYSum(summary.ySum);
  spectrum.setYMax(summary.yMax);
  spectrum.setYMin(summary.yMin);
  spectrum.setStoredYMax(summary.storedYMax);
  return bytes;
}

// Encodes first, then claims a path, then writes, so points that cannot be encoded never take up a
// file name. A failure in the first two steps is returned without a call to completion; once the
// write has run, completion gets its result.
Expected<void> writePreparedPoints(SpectrumSingle& spectrum, std::vector<XYPoint> points,
                                   std::string_view relativeFilePath, OperationQueue* saveOperationQueue,
                                   SpectrumSingle::WriteCompletion completion) {
  Expected<Data> bytes = encodePreparedPoints(spectrum, points);
  if (!bytes) return unexpected(bytes.error());
  Expected<fs::path> file = takeFreeDataFilePath(spectrum, relativeFilePath);
  if (!file) return unexpected(file.error());
  // Noted before the write, so that a file still waiting in the queue is known as well. A spectrum
  // that is already saved in the store gets no such note.
  if (spectrum.isInserted()) spectrum.noteUnsavedDataFile(*spectrum.dataFileRelativePath());

  if (saveOperationQueue == nullptr) {
    Expected<void> written = writeDataPointsFile(*file, *bytes);
    if (completion) completion(written);
    return written;
  }
  // The operation owns the path, the bytes and the completion and holds no reference to the
  // spectrum, so nothing of the spectrum is read while the queue runs it.
  auto write =
      std::make_shared<BlockOperation>([file = *file, bytes = std::move(*bytes), completion = std::move(completion)] {
        Expected<void> written = writeDataPointsFile(file, bytes);
        if (completion) completion(written);
      });
  // This result speaks only for the queueing. Whether the file was written is told to completion
  // later.
  return saveOperationQueue->addOperation(std::move(write));
}

// What a writer changes on the spectrum besides its file, kept to put back after a failed write.
struct StoredPointsState {
  std::optional<std::string> relativePath;
  // An attribute that was unset is kept as none, and restore puts back none instead of a zero.
  std::optional<double> startX, endX, ySum, yMax, yMin;
  std::optional<float> storedYMax;
  std::shared_ptr<const SpectrumModel> model;

  static StoredPointsState of(const SpectrumSingle& spectrum) {
    // The fields are filled by position, so this order must match the declarations above. Five
    // neighbours share one type, and swapping two of them would still compile.
    return {spectrum.dataFileRelativePath(), spectrum.startX(), spectrum.endX(), spectrum.ySum(),
            spectrum.yMax(),                spectrum.yMin(),   spectrum.storedYMax(), spectrum.mySpectrumModel()};
  }
  void restore(SpectrumSingle& spectrum) const {
    spectrum.setDataFileRelativePath(relativePath);
    spectrum.setStartX(startX);
    spectrum.setEndX(endX);
    spectrum.setYSum(ySum);
    spectrum.setYMax(yMax);
    spectrum.setYMin(yMin);
    spectrum.setStoredYMax(storedYMax);
    // Compares the pointers, not the contents: the model differs only when the writer fitted an
    // axis, and otherwise the setter is left alone.
    if (spectrum.mySpectrumModel() != model) spectrum.setMySpectrumModel(model);
    // The cached location and points may belong to the failed write. Dropping them makes the next
    // read start from the restored path.
    spectrum.caches().dataFileURL.reset();
    spectrum.caches().modeledDataArray = std::vector<XYPoint>();
    spectrum.caches().dataArray = std::vector<XYPoint>();
  }
};

// Removes the file at relativePath, which spectrum has just left, unless another spectrum of its
// context still names it (a copy of a spectrum shares its file until one of them is replaced).
void removeDataFileUnlessNamed(SpectrumSingle& spectrum, const std::string& relativePath) {
  const FetchRequest request{
      .entityName = std::string(SpectrumSingle::entityName),
      .predicate = Predicate::keyPath(SpectrumSingle::Keys::dataFileRelativePath, PredicateOperator::equalTo,
                                      relativePath)};
  Expected<std::size_t> namers = spectrum.managedObjectContext()->countForFetchRequest(request);
  // If the count fails, the file stays. A leftover file only takes up space, while removing one
  // that another spectrum still names would lose its points.
  if (!namers) {
    logError(storedLogCategory, fmt::format("The data file {} is kept: whether another spectrum names it is not known. "
                                            "Reason: {}",
                                            relativePath, namers.error().description()));
    return;
  }
  if (*namers > 0) return;
  Expected<DataLibrary*> library = dataLibraryOf(spectrum);
  if (!library) return;
  removeSpectrumDataFile(**library, relativePath, spectrum.isPermanent());
  spectrum.forgetUnsavedDataFile(relativePath);
}

}  // namespace

// ---- writers

Expected<void> importPointsWithXValuesYValuesWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
    SpectrumSingle& spectrum, std::span<const double> xValues, std::span<const double> yValues,
    ZeroIntensityPoints zeroIntensityPoints, std::string_view relativeFilePath, OperationQueue* saveOperationQueue,
    SpectrumSingle::WriteCompletion completion) {
  // The other import methods and the replacement of points all end in this function. The path is
  // tested first, so a call without one changes nothing on the spectrum.
  if (relativeFilePath.empty())
    return unexpected(customErrorWithDomainCodeErrorMessage(
        std::string(tessivaneErrorDomain), SpectrumSingle::missingDataPathErrorCode,
        "Error in importing data points - no path to the data folder has been specified"));
  // The null spectrum points are passed as a callable, so they are built only if
  // preparedDataPoints asks for them.
  std::vector<XYPoint> points = preparedDataPoints(xValues, yValues, zeroIntensityPoints,
                                                   [&spectrum] { return spectrum.nullSpectrumDataPoints(); });
  return writePreparedPoints(spectrum, std::move(points), relativeFilePath, saveOperationQueue, std::move(completion));
}

// Prepares the spectrum as the importer does but leaves the file to the caller, who has to write
// the returned bytes at the path. The path is used as given apart from leading slashes, with no
// search for a free name, so the caller must choose one that is not in use.
Expected<Data> encodeImportedPointsWithXValuesYValuesForRelativeFilePath(SpectrumSingle& spectrum,
                                                                        std::span<const double> xValues,
                                                                        std::span<const double> yValues,
                                                                        ZeroIntensityPoints zeroIntensityPoints,
                                                                        std::string_view relativeFilePath) {
  if (relativeFilePath.empty())
    return unexpected(customErrorWithDomainCodeErrorMessage(
        std::string(tessivaneErrorDomain), SpectrumSingle::missingDataPathErrorCode,
        "Error in importing data points - no path to the data folder has been specified"));
  std::vector<XYPoint> points = preparedDataPoints(xValues, yValues, zeroIntensityPoints,
                                                   [&spectrum] { return spectrum.nullSpectrumDataPoints(); });
  Expected<Data> bytes = encodePreparedPoints(spectrum, points);
  if (!bytes) return bytes;
  const std::string path = withoutLeadingSlashes(relativeFilePath);
  // Set only after the encoding succeeded, so a failure keeps the spectrum on its former file.
  spectrum.setDataFileRelativePath(path);
  if (spectrum.isInserted()) spectrum.noteUnsavedDataFile(path);
  return bytes;
}

Expected<void> importDataPointsWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
    SpectrumSingle& spectrum, std::span<const DataPoint> dataPoints, ZeroIntensityPoints zeroIntensityPoints,
    std::string_view relativeFilePath, OperationQueue* saveOperationQueue, SpectrumSingle::WriteCompletion completion) {
  const XYValues values = valuesOf(pointsOf(dataPoints));
  return importPointsWithXValuesYValuesWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
      spectrum, values.xValues, values.yValues, zeroIntensityPoints, relativeFilePath, saveOperationQueue,
      std::move(completion));
}

// Points of zero intensity are handled as dropped, and the null queue means that the file has been
// written, or has failed, when the call returns.
Expected<void> SpectrumSingle::importDataPointsToRelativeFilePath(std::span<const DataPoint> dataPoints,
                                                                  std::string_view relativeFilePath) {
  return importDataPointsWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
      *this, dataPoints, ZeroIntensityPoints::dropped, relativeFilePath, nullptr);
}

Expected<void> SpectrumSingle::importPointsWithXValuesYValuesToRelativeFilePath(std::span<const double> xValues,
                                                                                std::span<const double> yValues,
                                                                                std::string_view relativeFilePath) {
  return importPointsWithXValuesYValuesWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
      *this, xValues, yValues, ZeroIntensityPoints::dropped, relativeFilePath, nullptr);
}

// There are three outcomes: false for no points, with the spectrum untouched, true for a written
// file, and an error. A caller that needs points has to test the value as well as the error.
Expected<bool> SpectrumSingle::importDataPointsDataToRelativeFilePath(std::span<const XYPoint> points,
                                                                      std::string_view relativeFilePath) {
  if (points.empty()) return false;
  const XYValues values = valuesOf(points);
  Expected<void> written =
      importPointsWithXValuesYValuesToRelativeFilePath(values.xValues, values.yValues, relativeFilePath);
  if (!written) return unexpected(written.error());
  return true;
}

// Keeps the old state, writes the new file and only then removes the old one. Empty xValues change
// nothing and count as success, so this cannot be used to clear a spectrum.
Expected<void> replaceDataPointsWithXValuesAndYValuesWithNewDataFileName(SpectrumSingle& spectrum,
                                                                         std::span<const double> xValues,
                                                                         std::span<const double> yValues,
                                                                         std::string_view newDataFileName) {
  if (xValues.empty()) return {};
  const StoredPointsState before = StoredPointsState::of(spectrum);
  fs::path path(before.relativePath.value_or(std::string()));
  // With "run/a.dat" stored, the new name "b.dat" gives "run/b.dat". The name "a.dat" leaves the
  // path as it is; the writer then finds the old file there and takes "run/a.dat-n".
  if (path.filename() != newDataFileName) path.replace_filename(newDataFileName);
  // The new file is written beside the old one (under a free name when they would share one), so
  // that a failed write leaves the spectrum with the points it had.
  spectrum.caches().dataFileURL.reset();
  Expected<void> written =
      spectrum.importPointsWithXValuesYValuesToRelativeFilePath(xValues, yValues, path.generic_string());
  if (!written) {
    before.restore(spectrum);
    return written;
  }
  const std::optional<std::string>& oldPath = before.relativePath;
  // The paths are equal when the old file was already absent and the writer could use its name
  // again. Without this comparison the file just written would be up for removal.
  if (oldPath && !oldPath->empty() && spectrum.dataFileRelativePath() != oldPath)
    removeDataFileUnlessNamed(spectrum, *oldPath);
  return {};
}

// ---- readers

void readData(const SpectrumSingle& spectrum) {
  ignoreResult(spectrum.dataArray(), "for its effect: the points are decoded and kept; a failure is noted where they are read");
}

// Goes through dataArray(), so merely asking for the count can cost a decoding of the points.
std::uint64_t numberOfPoints(const SpectrumSingle& spectrum) {
  return spectrum.dataArray().size();
}

namespace {

// A data points file that cannot be read (or decoded) leaves the spectrum without points: the
// context notes why.
void noteUnreadablePoints(const SpectrumSingle& spectrum, const Error& error) {
  spectrum.managedObjectContext()->noteReadError(error.withContext(
      fmt::format("{}: the data points cannot be read", spectrum.objectID().uriRepresentation())));
}

// The bytes of the spectrum's data points file; none when it has none, when the file is simply
// absent, or when it cannot be read (noted).
std::optional<Data> storedBytes(const SpectrumSingle& spectrum) {
  // The file is read where it was found before, with no look for it first (reads of windows come
  // many to a spectrum); only where it is no longer is it looked for anew.
  if (const std::optional<fs::path>& known = spectrum.caches().dataFileURL) {
    Expected<Data> bytes = DataPointsFile::read(*known);
    if (bytes) return std::move(*bytes);
    // Only a file that is gone from its known place leads on to the new lookup. Another error
    // means that the file was found but not read, so it is noted and the attempt ends.
    if (!bytes.error().is(Error::Code::notFound)) {
      noteUnreadablePoints(spectrum, bytes.error());
      return std::nullopt;
    }
  }
  const std::optional<fs::path> file = spectrum.dataFileURL();
  if (!file) return std::nullopt;
  Expected<Data> bytes = DataPointsFile::read(*file);
  if (!bytes) {
    if (!bytes.error().is(Error::Code::notFound)) noteUnreadablePoints(spectrum, bytes.error());
    return std::nullopt;
  }
  return std::move(*bytes);
}

// The stored file through a decoding of (bytes, threshold, model).
template <typename Decode>
std::vector<XYPoint> decodedStoredData(const SpectrumSingle& spectrum, Decode decode) {
  // Without a model there is no grid to put the points on.
  const std::shared_ptr<const SpectrumModel> model = spectrum.describingSpectrumModel();
  // Tested before the file is touched, so that no read is spent on points that could not be
  // placed.
  if (model == nullptr) return {};
  std::optional<Data> bytes = storedBytes(spectrum);
  if (!bytes || bytes->empty()) return {};
  const std::optional<float> threshold = thresholdOfStoredSpectrum(spectrum.storedYMax(), spectrum.yMax());
  // A missing threshold gives no points and, unlike a failed decoding, no note on the context.
  if (!threshold) return {};
  Expected<std::vector<XYPoint>> points = decode(*bytes, *threshold, *model);
  if (!points) {
    noteUnreadablePoints(spectrum, points.error());
    return {};
  }
  return std::move(*points);
}

}  // namespace

std::vector<XYPoint> decompressedStoredData(const SpectrumSingle& spectrum) {
  return decodedStoredData(spectrum, [](const Data& bytes, float threshold, const SpectrumModel& model) {
    return DataPointsCodec::decode(bytes, threshold, model);
  });
}

// Takes the same route as the full decoding, with the same checks and notes; lo and hi matter to
// the decoder alone.
std::vector<XYPoint> decompressedStoredDataAround(const SpectrumSingle& spectrum, double lo, double hi) {
  return decodedStoredData(spectrum, [&](const Data& bytes, float threshold, const SpectrumModel& model) {
    return DataPointsCodec::decodeAround(bytes, threshold, model, lo, hi);
  });
}

// Serves callers that already hold the file's bytes, so nothing is read here. False means that
// nothing was taken: points are already loaded, the bytes are empty, the model or threshold is
// missing, or the decoding failed. A failed decoding is not noted on the context, as it is in the
// file readers.
bool takeDataArrayFromFileBytes(SpectrumSingle& spectrum, std::span<const std::uint8_t> bytes) {
  if (!spectrum.caches().dataArray.empty() || bytes.empty()) return false;
  const std::shared_ptr<const SpectrumModel> model = spectrum.describingSpectrumModel();
  const std::optional<float> threshold = thresholdOfStoredSpectrum(spectrum.storedYMax(), spectrum.yMax());
  if (model == nullptr || !threshold) return false;
  Expected<std::vector<XYPoint>> points = DataPointsCodec::decode(bytes, *threshold, *model);
  if (!points) return false;
  spectrum.setDataArray(std::move(*points));
  return true;
}

// Needs no model, since the points keep their grid index instead of an x value.
std::vector<IndexedDataPoint> indexedDataFromStoredData(const SpectrumSingle& spectrum) {
  std::optional<Data> bytes = storedBytes(spectrum);
  if (!bytes || bytes->empty()) return {};
  const std::optional<float> threshold = thresholdOfStoredSpectrum(spectrum.storedYMax(), spectrum.yMax());
  if (!threshold) return {};
  Expected<std::vector<IndexedDataPoint>> points = DataPointsCodec::decodeIndexed(*bytes, *threshold);
  if (!points) {
    noteUnreadablePoints(spectrum, points.error());
    return {};
  }
  return std::move(*points);
}

// Sums by grid index, so spectra added into one buffer must lie on the same grid. The buffer is
// not cleared, which lets calls accumulate. Points past its end are left out: with 1000 places,
// index 999 is added and index 1000 is not.
void addDataToSpectra(const SpectrumSingle& spectrum, std::span<double> summingBuffer) {
  for (const IndexedDataPoint& point : indexedDataFromStoredData(spectrum))
    if (point.gridIndex < summingBuffer.size()) summingBuffer[point.gridIndex] += point.y;
}

Expected<Data> compressedDataFromXValuesAndYValues(SpectrumSingle& spectrum, std::span<const double> xValues,
                                                   std::span<const double> yValues) {
  // Surplus values in the longer array are ignored: five x values with three y values make three
  // points.
  const std::size_t count = std::min(xValues.size(), yValues.size());
  if (count == 0) return Data{};
  // An unset storedYMax is filled from yMax and stays on the spectrum, so this call can change an
  // attribute even though it writes no file.
  if (!spectrum.storedYMax() && spectrum.yMax()) spectrum.setStoredYMax(static_cast<float>(*spectrum.yMax()));
  const std::optional<float> threshold = spectrum.storedYMax();
  if (!threshold) return unexpected(Error::invalidArgument("The spectrum has no intensity threshold for its points"));
  std::vector<XYPoint> points(count);
  for (std::size_t i = 0; i < count; ++i) points[i] = {xValues[i], yValues[i]};
  return DataPointsCodec::encode(points, *threshold, *spectrum.spectrumModel(), placementOf(spectrum));
}

// With a model the null spectrum starts at the x of grid index 0, without one it has no given
// start; both use endX() as the end. The tessivane qualifier is needed because this member hides
// the free function of the same name.
std::vector<XYPoint> SpectrumSingle::nullSpectrumDataPoints() const {
  const std::shared_ptr<const SpectrumModel> model = describingSpectrumModel();
  if (model == nullptr) return tessivane::nullSpectrumDataPoints(std::nullopt, endX());
  return tessivane::nullSpectrumDataPoints(model->xForIndex(0), endX());
}

// ---- paths and removal

Expected<std::string> derivedSpectrumRelativeDataPath(const SpectrumSingle& spectrum) {
  Expected<DataLibrary*> library = dataLibraryOf(spectrum);
  if (!library) return unexpected(library.error());
  // Reading the spectrum only; the library takes any stored object.
  Expected<std::string> folder =
      (*library)->relativePathForDerivedDataFolderOfDataObject(const_cast<SpectrumSingle&>(spectrum));
  if (!folder) return unexpected(folder.error());
  const fs::path file(fileName(spectrum));
  const std::string stem = file.stem().string();
  const std::string extension = file.extension().string();
  // Here the number goes before the extension and is present even if the plain name is free:
  // "scan.dat" with 2 gives "scan-2.dat", where takeFreeDataFilePath would make "scan.dat-2".
  auto candidate = [&](long counter) {
    return (fs::path(*folder) / fmt::format("{}-{}{}", stem, counter, extension)).generic_string();
  };
  std::optional<long> counter = FreeNameSuffixes::shared().firstFree(candidate(0), maximumFreeNameAttempts,
      [&](long number) { return !existsInLibrary(**library, candidate(number)); });
  // The name was free when tested, but no file is created, so nothing reserves it until the caller
  // writes there.
  if (counter) return withoutLeadingSlashes(candidate(*counter));
  return unexpected(Error::limitExceeded(fmt::format("No free name for data derived from \"{}\"", file.string())));
}

// More than a lookup, since it has the library create a folder. The file keeps the source's name,
// so it is the folder that sets a copy's file apart in objectStoreCopy.
Expected<std::string> associatedSpectrumRelativeDataPath(const SpectrumSingle& spectrum) {
  Expected<DataLibrary*> library = dataLibraryOf(spectrum);
  if (!library) return unexpected(library.error());
  const std::string name = fileName(spectrum);
  if (name.empty()) return unexpected(Error::invalidArgument("The spectrum has no data file to name a folder after"));
  Expected<std::string> folder = (*library)->createDataFolderForSpectrumWithBaseName(name);
  if (!folder) return unexpected(folder.error());
  return withoutLeadingSlashes((fs::path(*folder) / name).generic_string());
}

// Without a path or a library there is no file to remove, yet the cached location and points are
// still dropped. The path attribute itself stays on the spectrum.
void deleteDataFile(SpectrumSingle& spectrum) {
  const std::optional<std::string> relative = spectrum.dataFileRelativePath();
  Expected<DataLibrary*> library = dataLibraryOf(spectrum);
  if (relative && !relative->empty() && library) {
    removeSpectrumDataFile(**library, *relative, spectrum.isPermanent());
    spectrum.forgetUnsavedDataFile(*relative);
  }
  spectrum.caches().dataFileURL.reset();
  spectrum.caches().dataArray = std::vector<XYPoint>();
}

// The last part of the stored path: "run/scan.dat" gives "scan.dat". A spectrum without a path
// gives an empty string, which callers must be ready for.
std::string fileName(const SpectrumSingle& spectrum) {
  return fs::path(spectrum.dataFileRelativePath().value_or(std::string())).filename().string();
}

}  // namespace tessivane
