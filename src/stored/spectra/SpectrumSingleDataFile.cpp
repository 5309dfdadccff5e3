// SpectrumSingle - the data points file: writers, readers, paths and removal.
#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "foundations/DataLibrary.h"
#include "foundations/DataPoint.h"
#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "stored/SpectrumSingle.h"
#include "stored/datafiles/DataPointsCodec.h"
#include "stored/datafiles/DataPointsFile.h"
#include "stored/datafiles/DataPointsSummary.h"
#include "stored/datafiles/DataPointsThreshold.h"
#include "stored/spectra/SpectrumDataFileRemoval.h"
#include "stored/spectra/SpectrumDerivedDataFolder.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// Free "-n" names tried before a writer gives up.
constexpr int maximumFreeNameAttempts = 100000;

Expected<DataLibrary*> processDataLibrary() {
  ProcessDelegateProtocol* delegate = ProcessAlias::delegate();
  DataLibrary* library = delegate != nullptr ? delegate->dataLibrary() : nullptr;
  if (library == nullptr) return unexpected(Error::unsupported("No data library is available to this process"));
  return library;
}

bool existsInLibrary(const DataLibrary& library, const std::string& relativePath) {
  Expected<fs::path> location = library.URLForRelativePath(relativePath);
  std::error_code error;
  return !location || fs::exists(fs::symlink_status(*location, error));
}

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

Expected<void> writeDataPointsFile(const fs::path& file, const Data& bytes) {
  Expected<void> written = DataPointsFile::write(file, bytes);
  if (!written)
    logError("spectrum", fmt::format("Failure to store a spectrum during import. Reason: {}", written.error().message()));
  return written;
}

}  // namespace

// ---- writers

Expected<void> SpectrumSingle::importPointsWithXValuesYValuesWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
    std::span<const double> xValues, std::span<const double> yValues, ZeroIntensityPoints zeroIntensityPoints,
    std::string_view relativeFilePath, OperationQueue* saveOperationQueue, WriteCompletion completion) {
  if (relativeFilePath.empty())
    return unexpected(customErrorWithDomainCodeErrorMessage(
        std::string(tessivaneErrorDomain), missingDataPathErrorCode,
        "Error in importing data points - no path to the data folder has been specified"));
  const std::vector<XYPoint> placeholder = nullSpectrumDataPoints();
  std::vector<XYPoint> points = preparedDataPoints(xValues, yValues, zeroIntensityPoints, placeholder);
  return writePreparedPoints(std::move(points), relativeFilePath, saveOperationQueue, std::move(completion));
}

Expected<void> SpectrumSingle::importDataPointsWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
    std::span<const DataPoint> dataPoints, ZeroIntensityPoints zeroIntensityPoints, std::string_view relativeFilePath,
    OperationQueue* saveOperationQueue, WriteCompletion completion) {
  const XYValues values = valuesOf(pointsOf(dataPoints));
  return importPointsWithXValuesYValuesWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
      values.xValues, values.yValues, zeroIntensityPoints, relativeFilePath, saveOperationQueue, std::move(completion));
}

Expected<void> SpectrumSingle::importDataPointsToRelativeFilePath(std::span<const DataPoint> dataPoints,
                                                                  std::string_view relativeFilePath) {
  return importDataPointsWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
      dataPoints, ZeroIntensityPoints::dropped, relativeFilePath, nullptr);
}

Expected<void> SpectrumSingle::importPointsWithXValuesYValuesToRelativeFilePath(std::span<const double> xValues,
                                                                                std::span<const double> yValues,
                                                                                std::string_view relativeFilePath) {
  return importPointsWithXValuesYValuesWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
      xValues, yValues, ZeroIntensityPoints::dropped, relativeFilePath, nullptr);
}

Expected<bool> SpectrumSingle::importDataPointsDataToRelativeFilePath(std::span<const XYPoint> points,
                                                                      std::string_view relativeFilePath) {
  if (points.empty()) return false;
  const XYValues values = valuesOf(points);
  Expected<void> written = importPointsWithXValuesYValuesToRelativeFilePath(values.xValues, values.yValues,
                                                                            relativeFilePath);
  if (!written) return unexpected(written.error());
  return true;
}

Expected<void> SpectrumSingle::replaceDataPointsWithXValuesAndYValuesWithNewDataFileName(
    std::span<const double> xValues, std::span<const double> yValues, std::string_view newDataFileName) {
  if (xValues.empty()) return {};
  deleteDataFile();
  fs::path path(dataFileRelativePath().value_or(std::string()));
  if (path.filename() != newDataFileName) path.replace_filename(newDataFileName);
  return importPointsWithXValuesYValuesToRelativeFilePath(xValues, yValues, path.generic_string());
}

Expected<fs::path> SpectrumSingle::takeFreeDataFilePath(std::string_view relativeFilePath) {
  Expected<DataLibrary*> library = processDataLibrary();
  if (!library) return unexpected(library.error());
  const std::string requested = withoutLeadingSlashes(relativeFilePath);
  std::string chosen = requested;
  for (int counter = 0; existsInLibrary(**library, chosen); ++counter) {
    if (counter == maximumFreeNameAttempts)
      return unexpected(Error::limitExceeded(fmt::format("No free name for the data file \"{}\"", requested)));
    chosen = fmt::format("{}-{}", requested, counter);
  }
  Expected<fs::path> location = (*library)->URLForRelativePath(chosen);
  if (!location) return unexpected(location.error());
  setDataFileRelativePath(chosen);
  dataFileURL_ = *location;
  return *location;
}

Expected<void> SpectrumSingle::writePreparedPoints(std::vector<XYPoint> points, std::string_view relativeFilePath,
                                                   OperationQueue* saveOperationQueue, WriteCompletion completion) {
  std::shared_ptr<SpectrumModel> model = spectrumModel();
  if (model->xAxisModelCoefficients().empty()) {
    const XYValues values = valuesOf(points);
    model->modelXAxisForXValues(values.xValues, values.yValues, typeOfSpectrum());
  }
  // A spectrum whose model nobody else keeps keeps the one its points are written on.
  if (mySpectrumModel() == nullptr && chromatogram() == nullptr) setMySpectrumModel(model);

  const DataPointsSummary summary = DataPointsSummary::of(points);
  Expected<Data> bytes = DataPointsCodec::encode(points, summary.storedYMax, *model);
  if (!bytes) return unexpected(bytes.error());
  Expected<fs::path> file = takeFreeDataFilePath(relativeFilePath);
  if (!file) return unexpected(file.error());

  clearModeledDataArray();
  dataArray_.clear();
  setStartX(summary.startX);
  setEndX(summary.endX);
  setYSum(summary.ySum);
  setYMax(summary.yMax);
  setYMin(summary.yMin);
  setStoredYMax(summary.storedYMax);
  if (isInserted()) unsavedFiles_.push_back(*dataFileRelativePath());

  if (saveOperationQueue == nullptr) {
    Expected<void> written = writeDataPointsFile(*file, *bytes);
    if (completion) completion(written);
    return written;
  }
  auto write = std::make_shared<BlockOperation>(
      [file = *file, bytes = std::move(*bytes), completion = std::move(completion)] {
        Expected<void> written = writeDataPointsFile(file, bytes);
        if (completion) completion(written);
      });
  return saveOperationQueue->addOperation(std::move(write));
}

// ---- readers

const std::vector<XYPoint>& SpectrumSingle::dataArray() const {
  if (dataArray_.empty()) dataArray_ = decompressedStoredData();
  return dataArray_;
}

void SpectrumSingle::setDataArray(std::vector<XYPoint> points) { dataArray_ = std::move(points); }

void SpectrumSingle::readData() const { (void)dataArray(); }

std::uint64_t SpectrumSingle::numberOfPoints() const { return dataArray().size(); }

namespace {

// The file's bytes; none (logged unless the file is simply absent) when they cannot be read.
std::optional<Data> storedBytes(const std::optional<fs::path>& file) {
  if (!file) return std::nullopt;
  Expected<Data> bytes = DataPointsFile::read(*file);
  if (!bytes) {
    if (!bytes.error().is(Error::Code::notFound))
      logWarning("spectrum", fmt::format("Cannot read the data points: {}", bytes.error().message()));
    return std::nullopt;
  }
  return std::move(*bytes);
}

}  // namespace

std::vector<XYPoint> SpectrumSingle::decompressedStoredData() const {
  std::optional<Data> bytes = storedBytes(dataFileURL());
  if (!bytes || bytes->empty()) return {};
  const std::optional<float> threshold = thresholdOfStoredSpectrum(storedYMax(), yMax());
  if (!threshold) return {};
  Expected<std::vector<XYPoint>> points = DataPointsCodec::decode(*bytes, *threshold, *spectrumModel());
  if (!points) {
    logWarning("spectrum", fmt::format("{}: {}", objectID().uriRepresentation(), points.error().message()));
    return {};
  }
  return std::move(*points);
}

std::vector<IndexedDataPoint> SpectrumSingle::indexedDataFromStoredData() const {
  std::optional<Data> bytes = storedBytes(dataFileURL());
  if (!bytes || bytes->empty()) return {};
  const std::optional<float> threshold = thresholdOfStoredSpectrum(storedYMax(), yMax());
  if (!threshold) return {};
  Expected<std::vector<IndexedDataPoint>> points = DataPointsCodec::decodeIndexed(*bytes, *threshold);
  if (!points) {
    logWarning("spectrum", fmt::format("{}: {}", objectID().uriRepresentation(), points.error().message()));
    return {};
  }
  return std::move(*points);
}

void SpectrumSingle::addDataToSpectra(std::span<double> summingBuffer) const {
  for (const IndexedDataPoint& point : indexedDataFromStoredData())
    if (point.gridIndex < summingBuffer.size()) summingBuffer[point.gridIndex] += point.y;
}

Expected<Data> SpectrumSingle::compressedDataFromXValuesAndYValues(std::span<const double> xValues,
                                                                   std::span<const double> yValues) {
  const std::size_t count = std::min(xValues.size(), yValues.size());
  if (count == 0) return Data{};
  if (!storedYMax() && yMax()) setStoredYMax(static_cast<float>(*yMax()));
  const std::optional<float> threshold = storedYMax();
  if (!threshold) return unexpected(Error::invalidArgument("The spectrum has no intensity threshold for its points"));
  std::vector<XYPoint> points(count);
  for (std::size_t i = 0; i < count; ++i) points[i] = {xValues[i], yValues[i]};
  return DataPointsCodec::encode(points, *threshold, *spectrumModel());
}

std::vector<XYPoint> SpectrumSingle::nullSpectrumDataPoints() const {
  const std::shared_ptr<SpectrumModel> model = mySpectrumModel();
  if (model == nullptr && chromatogram() == nullptr) return tessivane::nullSpectrumDataPoints(std::nullopt, endX());
  return tessivane::nullSpectrumDataPoints(spectrumModel()->xForIndex(0), endX());
}

// ---- paths and removal

std::optional<fs::path> SpectrumSingle::dataFileURL() const {
  std::error_code error;
  if (dataFileURL_ && fs::exists(*dataFileURL_, error)) return dataFileURL_;
  const std::optional<std::string> relative = dataFileRelativePath();
  if (!relative || relative->empty()) return dataFileURL_;
  Expected<DataLibrary*> library = processDataLibrary();
  if (!library) return std::nullopt;
  Expected<fs::path> location = (*library)->URLForRelativePath(*relative);
  if (!location) {
    logWarning("spectrum", fmt::format("{}: {}", objectID().uriRepresentation(), location.error().message()));
    return std::nullopt;
  }
  dataFileURL_ = *location;
  return dataFileURL_;
}

void SpectrumSingle::setDataFileURL(std::optional<fs::path> url) { dataFileURL_ = std::move(url); }

Expected<std::string> SpectrumSingle::derivedSpectrumRelativeDataPath() const {
  Expected<DataLibrary*> library = processDataLibrary();
  if (!library) return unexpected(library.error());
  Expected<std::string> folder = relativePathForDerivedDataFolderOfSpectrum(*this, **library);
  if (!folder) return unexpected(folder.error());
  const fs::path file(fileName());
  const std::string stem = file.stem().string();
  const std::string extension = file.extension().string();
  for (int counter = 0; counter < maximumFreeNameAttempts; ++counter) {
    std::string candidate = (fs::path(*folder) / fmt::format("{}-{}{}", stem, counter, extension)).generic_string();
    if (!existsInLibrary(**library, candidate)) return withoutLeadingSlashes(candidate);
  }
  return unexpected(Error::limitExceeded(fmt::format("No free name for data derived from \"{}\"", file.string())));
}

Expected<std::string> SpectrumSingle::associatedSpectrumRelativeDataPath() const {
  Expected<DataLibrary*> library = processDataLibrary();
  if (!library) return unexpected(library.error());
  const std::string name = fileName();
  if (name.empty()) return unexpected(Error::invalidArgument("The spectrum has no data file to name a folder after"));
  Expected<std::string> folder = (*library)->createDataFolderForSpectrumWithBaseName(name);
  if (!folder) return unexpected(folder.error());
  return withoutLeadingSlashes((fs::path(*folder) / name).generic_string());
}

void SpectrumSingle::deleteDataFile() {
  const std::optional<std::string> relative = dataFileRelativePath();
  Expected<DataLibrary*> library = processDataLibrary();
  if (relative && !relative->empty() && library) {
    removeSpectrumDataFile(**library, *relative, isPermanent());
    std::erase(unsavedFiles_, *relative);
  }
  dataFileURL_.reset();
  dataArray_.clear();
}

std::string SpectrumSingle::fileName() const {
  return fs::path(dataFileRelativePath().value_or(std::string())).filename().string();
}

}  // namespace tessivane
