// RunSpectraReader - a whole run's spectra decoded in parallel slices.
#include "stored/extraction/RunSpectraReader.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "foundations/ProcessWorkers.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/ops/WorkCancellation.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/FetchedDictionary.h"
#include "stored/SpectrumSingle.h"
#include "stored/datafiles/DataPointsCodec.h"
#include "stored/datafiles/DataPointsThreshold.h"
#include "stored/datafiles/KeptPointsFile.h"
#include "stored/datafiles/RunSpectrumFiles.h"

namespace tessivane {

StoredSpectrumFile StoredSpectrumFile::of(const SpectrumSingle& spectrum) {
  return {.relativePath = spectrum.dataFileRelativePath().value_or(std::string()),
          .threshold = thresholdOfStoredSpectrum(spectrum.storedYMax(), spectrum.yMax()),
          .startX = spectrum.startX(),
          .endX = spectrum.endX()};
}

namespace {

const PropertyValue* propertyOfRow(const FetchedDictionary& row, std::string_view key) {
  const FetchedValue* value = row.value(key);
  return value != nullptr ? std::get_if<PropertyValue>(value) : nullptr;
}

}  // namespace

std::optional<double> numberOfFetchedRow(const FetchedDictionary& row, std::string_view key) {
  const PropertyValue* value = propertyOfRow(row, key);
  if (value == nullptr) return std::nullopt;
  if (const double* number = std::get_if<double>(value)) return *number;
  if (const float* number = std::get_if<float>(value)) return *number;
  return std::nullopt;
}

std::vector<PropertyToFetch> StoredSpectrumFile::propertiesToFetch() {
  std::vector<PropertyToFetch> properties;
  for (std::string_view key : {SpectrumSingle::Keys::dataFileRelativePath, SpectrumSingle::Keys::storedYMax,
                               SpectrumSingle::Keys::yMax, SpectrumSingle::Keys::startX, SpectrumSingle::Keys::endX})
    properties.push_back(PropertyToFetch::property(std::string(key)));
  return properties;
}

StoredSpectrumFile StoredSpectrumFile::ofRow(const FetchedDictionary& row) {
  StoredSpectrumFile file;
  if (const PropertyValue* path = propertyOfRow(row, SpectrumSingle::Keys::dataFileRelativePath))
    if (const std::string* text = std::get_if<std::string>(path)) file.relativePath = *text;
  const std::optional<double> storedYMax = numberOfFetchedRow(row, SpectrumSingle::Keys::storedYMax);
  file.threshold = thresholdOfStoredSpectrum(
      storedYMax ? std::optional<float>(static_cast<float>(*storedYMax)) : std::nullopt,
      numberOfFetchedRow(row, SpectrumSingle::Keys::yMax));
  file.startX = numberOfFetchedRow(row, SpectrumSingle::Keys::startX);
  file.endX = numberOfFetchedRow(row, SpectrumSingle::Keys::endX);
  return file;
}

namespace {

std::size_t sliceSize(const RunSpectraReader::Options& options) {
  return options.sliceSize > 0 ? options.sliceSize : RunSpectraReader::spectraPerSlice;
}

}  // namespace

// One read: the slices handed out, the first failure, the workers' stop.
class RunSpectraReader::Run {
public:
  // withGridIndexes: visit is handed the points' grid indexes too (else none).
  Run(const RunSpectraReader& reader, std::span<const StoredSpectrumFile> spectra, const GridVisit& visit,
      bool withGridIndexes, const Options& options, WorkCancellation cancellation)
      : reader_(reader),
        spectra_(spectra),
        visit_(visit),
        withGridIndexes_(withGridIndexes),
        options_(options),
        cancellation_(std::move(cancellation)) {}

  void work() {
    std::vector<std::uint64_t> gridIndexes;  // this worker's, when asked for
    const std::size_t size = sliceSize(options_);
    for (std::size_t slice = next_++; slice < sliceCount(spectra_.size(), size) && !stopped_; slice = next_++) {
      const std::size_t first = slice * size;
      const std::size_t end = std::min(first + size, spectra_.size());
      for (std::size_t index = first; index < end; ++index) {
        if (stopped_) return;
        if (cancellation_.isCancelled())
          return fail(Error::cancelled("The reading of the run's spectra was cancelled"));
        Expected<std::vector<XYPoint>> points = decoded(spectra_[index], gridIndexes);
        if (!points) return fail(points.error());
        visit_(slice, index, *points, gridIndexes);
      }
      if (options_.sliceFinished) options_.sliceFinished(slice);
    }
  }

  Expected<void> outcome() {
    std::lock_guard lock(mutex_);
    if (failure_) return unexpected(*failure_);
    return {};
  }

private:
  // The points of a spectrum; their grid indexes into gridIndexes when asked for (else it is left
  // empty).
  Expected<std::vector<XYPoint>> decoded(const StoredSpectrumFile& spectrum,
                                         std::vector<std::uint64_t>& gridIndexes) const {
    gridIndexes.clear();
    if (spectrum.relativePath.empty() || !spectrum.threshold) return std::vector<XYPoint>();
    // The kept bytes themselves, not a copy: a whole run's files are read again and again.
    Expected<std::shared_ptr<const KeptPointsFile>> file = reader_.files_.readKept(spectrum.relativePath);
    if (!file) return unexpected(file.error());
    if (*file == nullptr || (*file)->bytes().empty()) return std::vector<XYPoint>();
    const std::optional<std::pair<double, double>> window =
        options_.decodeWindow ? options_.decodeWindow(spectrum) : std::nullopt;
    std::vector<std::uint64_t>* const indexes = withGridIndexes_ ? &gridIndexes : nullptr;
    Expected<std::vector<XYPoint>> points =
        window ? (*file)->decodeAround(*spectrum.threshold, *reader_.model_, window->first, window->second, indexes)
               : DataPointsCodec::decode((*file)->bytes(), *spectrum.threshold, *reader_.model_, indexes);
    if (!points)
      return unexpected(points.error().withContext(
          fmt::format("the data points file \"{}\" cannot be decoded", spectrum.relativePath)));
    return points;
  }

  void fail(Error error) {
    std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::move(error);
    stopped_ = true;
  }

  const RunSpectraReader& reader_;
  std::span<const StoredSpectrumFile> spectra_;
  const GridVisit& visit_;
  const bool withGridIndexes_;
  const Options& options_;
  const WorkCancellation cancellation_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::optional<Error> failure_;
};

Expected<void> RunSpectraReader::read(std::span<const StoredSpectrumFile> spectra, const Visit& visit,
                                      const Options& options) const {
  const GridVisit withoutIndexes = [&visit](std::size_t slice, std::size_t index, std::span<const XYPoint> points,
                                            std::span<const std::uint64_t>) { visit(slice, index, points); };
  return readSlices(spectra, withoutIndexes, false, options);
}

Expected<void> RunSpectraReader::readWithGridIndexes(std::span<const StoredSpectrumFile> spectra,
                                                     const GridVisit& visit, const Options& options) const {
  return readSlices(spectra, visit, true, options);
}

Expected<void> RunSpectraReader::readSlices(std::span<const StoredSpectrumFile> spectra, const GridVisit& visit,
                                            bool withGridIndexes, const Options& options) const {
  if (spectra.empty()) return {};
  Run run(*this, spectra, visit, withGridIndexes, options, WorkCancellation::ofCallingThread());
  const std::size_t workers = std::min(options.workers > 0 ? options.workers : processWorkerCount(),
                                       sliceCount(spectra.size(), sliceSize(options)));
  runOnProcessWorkers([&run] { run.work(); }, workers);
  return run.outcome();
}

}  // namespace tessivane
