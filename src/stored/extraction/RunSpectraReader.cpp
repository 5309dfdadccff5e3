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

// Decodes the points of many spectra on several threads and hands them to the caller's visit. The
// public reads differ in the handle they build for one spectrum; runSlices passes that handle to a
// Run, whose workers claim slices from a shared counter until none is left, one fails or the work
// is cancelled. Workers share only that counter, the stop flag and the first failure; each has its
// own Scratch, reused from spectrum to spectrum, so the spans a visit receives hold only during
// the call. An empty path or a missing threshold means a spectrum without points, not an error.
StoredSpectrumFile StoredSpectrumFile::of(const SpectrumSingle& spectrum) {
  return {.relativePath = spectrum.dataFileRelativePath().value_or(std::string()),
          .threshold = thresholdOfStoredSpectrum(spectrum.storedYMax(), spectrum.yMax()),
          .startX = spectrum.startX(),
          .endX = spectrum.endX()};
}

namespace {

// An absent key and a value that is not a PropertyValue both give null, so callers treat them
// alike.
const PropertyValue* propertyOfRow(const FetchedDictionary& row, std::string_view key) {
  const FetchedValue* value = row.value(key);
  return value != nullptr ? std::get_if<PropertyValue>(value) : nullptr;
}

}  // namespace

// Only the two floating types are taken: an integer or a string under the key also gives nullopt,
// without conversion. A float is widened as it is, so 0.1f comes back as about 0.1000000015.
std::optional<double> numberOfFetchedRow(const FetchedDictionary& row, std::string_view key) {
  const PropertyValue* value = propertyOfRow(row, key);
  if (value == nullptr) return std::nullopt;
  if (const double* number = std::get_if<double>(value)) return *number;
  if (const float* number = std::get_if<float>(value)) return *number;
  return std::nullopt;
}

std::vector<PropertyToFetch> StoredSpectrumFile::propertiesToFetch() {
  std::vector<PropertyToFetch> properties;
  // These must stay the keys ofRow reads. One dropped here would raise no error there: the value
  // would just be missing, and without the path the spectrum would count as having no points.
  for (std::string_view key : {SpectrumSingle::Keys::dataFileRelativePath, SpectrumSingle::Keys::storedYMax,
                               SpectrumSingle::Keys::yMax, SpectrumSingle::Keys::startX, SpectrumSingle::Keys::endX})
    properties.push_back(PropertyToFetch::property(std::string(key)));
  return properties;
}

StoredSpectrumFile StoredSpectrumFile::ofRow(const FetchedDictionary& row) {
  StoredSpectrumFile file;
  // A path that is nil or not a string leaves relativePath empty, which the reads take as no
  // points.
  if (const PropertyValue* path = propertyOfRow(row, SpectrumSingle::Keys::dataFileRelativePath))
    if (const std::string* text = std::get_if<std::string>(path)) file.relativePath = *text;
  const std::optional<double> storedYMax = numberOfFetchedRow(row, SpectrumSingle::Keys::storedYMax);
  // The absence of a stored maximum is passed on as nullopt rather than as 0, so that
  // thresholdOfStoredSpectrum can tell the two apart.
  file.threshold = thresholdOfStoredSpectrum(
      storedYMax ? std::optional<float>(static_cast<float>(*storedYMax)) : std::nullopt,
      numberOfFetchedRow(row, SpectrumSingle::Keys::yMax));
  file.startX = numberOfFetchedRow(row, SpectrumSingle::Keys::startX);
  file.endX = numberOfFetchedRow(row, SpectrumSingle::Keys::endX);
  return file;
}

namespace {

// Both the workers and the worker count in runSlices go through here, so they agree on the number
// of slices, and sliceCount never divides by the 0 that stands for the default.
std::size_t sliceSize(const RunSpectraReader::Options& options) {
  return options.sliceSize > 0 ? options.sliceSize : RunSpectraReader::spectraPerSlice;
}

}  // namespace

// One read: the slices handed out, the first failure, the workers' stop.
class RunSpectraReader::Run {
public:
  // The handle and the options are held by reference, so both must outlive the run.
  Run(std::size_t spectra, const Handle& handle, const Options& options, WorkCancellation cancellation)
      : spectra_(spectra), handle_(handle), options_(options), cancellation_(std::move(cancellation)) {}

  void work() {
    Scratch scratch;  // this worker's
    const std::size_t size = sliceSize(options_);
    // The atomic increment gives each slice to one worker. The counter may run past the end, which
    // only ends the loop: 130 spectra in slices of 64 make (130 + 63) / 64 = 3 slices, and a
    // worker that draws 3 leaves.
    for (std::size_t slice = next_++; slice < sliceCount(spectra_, size) && !stopped_; slice = next_++) {
      const std::size_t first = slice * size;
      // The last slice may be short: of 130 spectra, slice 2 covers 128 to 129.
      const std::size_t end = std::min(first + size, spectra_);
      for (std::size_t index = first; index < end; ++index) {
        // Looked at before each spectrum, so that a failure in another worker ends this one after
        // at most the spectrum in hand. Returning here also skips sliceFinished for the incomplete
        // slice.
        if (stopped_) return;
        if (cancellation_.isCancelled())
          return fail(Error::cancelled("The reading of the run's spectra was cancelled"));
        if (Expected<void> handled = handle_(slice, index, scratch); !handled) return fail(handled.error());
      }
      // Reached only when every spectrum of the slice was handled. Another slice may still fail
      // later, so this call does not mean that the whole read succeeds.
      if (options_.sliceFinished) options_.sliceFinished(slice);
    }
  }

  Expected<void> outcome() {
    std::lock_guard lock(mutex_);
    if (failure_) return unexpected(*failure_);
    return {};
  }

private:
  // Workers may fail at the same time; the first to take the lock sets the error and later ones
  // are dropped. The error kept is thus the earliest recorded, not that of the lowest index.
  void fail(Error error) {
    std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::move(error);
    stopped_ = true;
  }

  const std::size_t spectra_;
  const Handle& handle_;
  const Options& options_;
  const WorkCancellation cancellation_;
  std::atomic<std::size_t> next_{0};
  // Atomic because the workers' loops read it without taking the mutex.
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::optional<Error> failure_;
};

// Null is a success here and means no points: no path, no threshold, no file or an empty file.
// Only a failed read is an error.
Expected<std::shared_ptr<const KeptPointsFile>> RunSpectraReader::keptFileOf(const StoredSpectrumFile& spectrum) const {
  if (spectrum.relativePath.empty() || !spectrum.threshold) return std::shared_ptr<const KeptPointsFile>();
  // The kept bytes themselves, not a copy: a whole run's files are read again and again.
  Expected<std::shared_ptr<const KeptPointsFile>> file = files_.readKept(spectrum.relativePath);
  if (!file) return unexpected(file.error());
  if (*file == nullptr || (*file)->bytes().empty()) return std::shared_ptr<const KeptPointsFile>();
  return file;
}

// A file read for one window is read only as far as the window needs and not kept (unless it is
// kept already): such reads sweep through a whole run once, and keeping every file whole would fill
// the cache with bytes the window never looks at. So is a file read whole by a read that keeps none.
Expected<std::vector<XYPoint>> RunSpectraReader::decoded(const StoredSpectrumFile& spectrum, const Options& options,
                                                         bool withGridIndexes, Scratch& scratch) const {
  std::vector<std::uint64_t>* const gridIndexes = withGridIndexes ? &scratch.gridIndexes : nullptr;
  // Cleared before the early return below, or a spectrum without points would be visited with the
  // grid indexes of the one before it.
  if (gridIndexes != nullptr) gridIndexes->clear();
  if (spectrum.relativePath.empty() || !spectrum.threshold) return std::vector<XYPoint>();
  const std::optional<std::pair<double, double>> window =
      options.decodeWindow ? options.decodeWindow(spectrum) : std::nullopt;
  // A placeholder that one of the three branches replaces.
  Expected<std::vector<XYPoint>> points = std::vector<XYPoint>();
  if (window) {
    points = files_.decodeAround(spectrum.relativePath, *spectrum.threshold, *model_, window->first, window->second,
                                 gridIndexes, scratch.bytes);
  } else if (!options.keepsFiles) {
    points = files_.decode(spectrum.relativePath, *spectrum.threshold, *model_, gridIndexes, scratch.bytes);
  } else {
    Expected<std::shared_ptr<const KeptPointsFile>> file = keptFileOf(spectrum);
    if (!file) return unexpected(file.error());
    if (*file == nullptr) return std::vector<XYPoint>();
    points = DataPointsCodec::decode((*file)->bytes(), *spectrum.threshold, *model_, gridIndexes);
  }
  // Puts the file's path into the error, since the caller of a read over a whole run could not
  // tell otherwise which file failed.
  if (!points)
    return unexpected(points.error().withContext(
        fmt::format("the data points file \"{}\" cannot be decoded", spectrum.relativePath)));
  return points;
}

Expected<void> RunSpectraReader::read(std::span<const StoredSpectrumFile> spectra, const Visit& visit,
                                      const Options& options) const {
  // Drops the indexes, which are empty here because readSlices is told not to ask for them.
  const GridVisit withoutIndexes = [&visit](std::size_t slice, std::size_t index, std::span<const XYPoint> points,
                                            std::span<const std::uint64_t>) { visit(slice, index, points); };
  return readSlices(spectra, withoutIndexes, false, options);
}

Expected<void> RunSpectraReader::readWithGridIndexes(std::span<const StoredSpectrumFile> spectra,
                                                     const GridVisit& visit, const Options& options) const {
  return readSlices(spectra, visit, true, options);
}

Expected<void> RunSpectraReader::readOnGrid(std::span<const StoredSpectrumFile> spectra, const OnGridVisit& visit,
                                            const Options& options) const {
  const Handle handle = [&](std::size_t slice, std::size_t index, Scratch& scratch) -> Expected<void> {
    const StoredSpectrumFile& spectrum = spectra[index];
    // The scratch still holds the previous spectrum's pairs and indexes.
    scratch.indexed.clear();
    scratch.gridIndexes.clear();
    const bool decodable = !spectrum.relativePath.empty() && spectrum.threshold;
    // The window is asked for here only to see whether there is one; decoded asks again for its
    // bounds. decodeWindow must therefore give the same answer twice, and bear calls from several
    // workers at once. A spectrum that is not decodable also goes on to decoded, and is visited
    // with whole false and empty spans.
    if (decodable && !(options.decodeWindow && options.decodeWindow(spectrum))) {
      if (Expected<void> read = files_.decodeIndexed(spectrum.relativePath, *spectrum.threshold, scratch.indexed,
                                                     scratch.bytes);
          !read)
        return unexpected(read.error().withContext(
            fmt::format("the data points file \"{}\" cannot be decoded", spectrum.relativePath)));
      visit(slice, index, PointsOnGrid{.whole = true, .indexed = scratch.indexed, .points = {}, .gridIndexes = {}});
      return {};
    }
    Expected<std::vector<XYPoint>> points = decoded(spectrum, options, true, scratch);
    if (!points) return unexpected(points.error());
    // The points live in this call's local vector and the indexes in the scratch, so the visit
    // must copy what it wants to keep.
    visit(slice, index,
          PointsOnGrid{.whole = false, .indexed = {}, .points = *points, .gridIndexes = scratch.gridIndexes});
    return {};
  };
  return runSlices(spectra.size(), handle, options);
}

Expected<void> RunSpectraReader::readFiles(std::span<const StoredSpectrumFile> spectra, const FileVisit& visit,
                                           const Options& options) const {
  const Handle handle = [&](std::size_t slice, std::size_t index, Scratch&) -> Expected<void> {
    // This local pointer keeps the file alive during the visit, which gets only a raw pointer and
    // must not hold on to it.
    Expected<std::shared_ptr<const KeptPointsFile>> file = keptFileOf(spectra[index]);
    if (!file) return unexpected(file.error());
    return visit(slice, index, file->get());
  };
  return runSlices(spectra.size(), handle, options);
}

Expected<void> RunSpectraReader::readSlices(std::span<const StoredSpectrumFile> spectra, const GridVisit& visit,
                                            bool withGridIndexes, const Options& options) const {
  // Captures by reference, which holds because runSlices returns only after the workers are done
  // with the handle.
  const Handle handle = [&](std::size_t slice, std::size_t index, Scratch& scratch) -> Expected<void> {
    Expected<std::vector<XYPoint>> points = decoded(spectra[index], options, withGridIndexes, scratch);
    if (!points) return unexpected(points.error());
    visit(slice, index, *points, scratch.gridIndexes);
    return {};
  };
  return runSlices(spectra.size(), handle, options);
}

Expected<void> RunSpectraReader::runSlices(std::size_t spectra, const Handle& handle, const Options& options) const {
  if (spectra == 0) return {};
  // The cancellation has to be taken here, on the thread that asked for the read; the workers run
  // on other threads as well and share this one.
  Run run(spectra, handle, options, WorkCancellation::ofCallingThread());
  // No more workers than slices, as the others would find nothing to claim: 130 spectra in slices
  // of 64 use at most 3, even when 8 are allowed.
  const std::size_t workers = std::min(options.workers > 0 ? options.workers : processWorkerCount(services_),
                                       sliceCount(spectra, sliceSize(options)));
  runOnProcessWorkers(services_, [&run] { run.work(); }, workers);
  return run.outcome();
}

}  // namespace tessivane
