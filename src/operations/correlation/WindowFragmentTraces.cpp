// WindowFragmentTraces - every fragment's trace in a window from one pass over its spectra.
#include "operations/correlation/WindowFragmentTraces.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <optional>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/datafiles/DataPointsCodec.h"
#include "stored/datafiles/RunSpectrumFiles.h"
#include "stored/extraction/RunSpectraReader.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {

// The traces of all listed fragments in one window, by position in the list; the times are shared.
struct WindowFragmentTraces::WindowTraces {
  std::mutex mutex;
  bool extracted = false;
  std::vector<double> times;
  std::vector<std::vector<double>> sums;
  std::vector<std::optional<std::size_t>> maxIndices;
  std::vector<std::optional<ManagedObjectID>> maxSpectrumIDs;
  std::vector<bool> taken;
  std::size_t untaken = 0;
  // The sums of the extraction under way, while other chunks may help with them.
  std::mutex sharingMutex;
  std::shared_ptr<SharedSums> sharing;
};

// The sums of one window's spectra, handed out in blocks to the chunk that extracts the window and
// to those that come to it meanwhile. Each spectrum is described by plain values taken on the
// extracting chunk's thread, so the helpers touch no stored object.
struct WindowFragmentTraces::SharedSums {
  static constexpr std::size_t spectraPerBlock = 32;

  struct Spectrum {
    // False: summed by the spectrum's own reading, without reading its file here.
    bool fileRead = false;
    StoredSpectrumFile file;
    std::shared_ptr<const SpectrumModel> model;
  };

  SharedSums(std::vector<Spectrum> described, std::span<const XBounds> fragmentBounds)
      : spectra(std::move(described)), bounds(fragmentBounds.begin(), fragmentBounds.end()),
        sums(spectra.size() * bounds.size(), 0.0), summed(spectra.size(), false), leftBytes(spectra.size()),
        blocks((spectra.size() + spectraPerBlock - 1) / spectraPerBlock) {}

  std::span<double> sumsOf(std::size_t index) { return {sums.data() + index * bounds.size(), bounds.size()}; }
  void blockDone() {
    std::lock_guard lock(mutex);
    if (++blocksDone == blocks) allDone.notify_all();
  }
  void waitForAllBlocks() {
    std::unique_lock lock(mutex);
    allDone.wait(lock, [this] { return blocksDone == blocks; });
  }

  const std::vector<Spectrum> spectra;
  const std::vector<XBounds> bounds;
  // By spectrum, then fragment; written by the one that claimed the spectrum's block.
  std::vector<double> sums;
  std::vector<char> summed;
  // The bytes read of a spectrum that is left to the extracting chunk.
  std::vector<std::optional<Data>> leftBytes;
  const std::size_t blocks;
  std::atomic<std::size_t> nextBlock{0};
  std::mutex mutex;
  std::condition_variable allDone;
  std::size_t blocksDone = 0;
};

namespace {

bool isFinite(const Interval& interval) { return std::isfinite(interval.location) && std::isfinite(interval.end()); }

}  // namespace

WindowFragmentTraces::WindowFragmentTraces(const ProcessServices& services, const std::vector<FragmentMzWindow>& fragments,
                                           Interval timeSpan)
    : timeSpan_(timeSpan) {
  if (Expected<std::unique_ptr<RunSpectrumFiles>> files = RunSpectrumFiles::of(services)) files_ = std::move(*files);
  for (const FragmentMzWindow& fragment : fragments) {
    if (!isFinite(fragment.mzWindow) || positions_.contains(fragment.fragmentID)) continue;
    positions_.emplace(fragment.fragmentID, mzWindows_.size());
    mzWindows_.push_back(fragment.mzWindow);
  }
}

WindowFragmentTraces::~WindowFragmentTraces() = default;

FragmentCharacteristics::ExtractedTrace WindowFragmentTraces::takeTrace(PrecursorSelection& window,
                                                                       const Uuid& fragmentID,
                                                                       const Interval& mzWindow,
                                                                       const Interval& timeSpan) {
  const auto found = positions_.find(fragmentID);
  if (found == positions_.end() || mzWindows_[found->second] != mzWindow || timeSpan != timeSpan_)
    return FragmentCharacteristics::extractedTrace(window, mzWindow, timeSpan);
  const std::size_t position = found->second;
  const std::shared_ptr<WindowTraces> traces = tracesOf(window.objectID());
  std::shared_ptr<SharedSums> underWay;
  {
    std::lock_guard sharing(traces->sharingMutex);
    underWay = traces->sharing;
  }
  if (underWay) sumBlocks(*underWay);
  std::lock_guard lock(traces->mutex);
  if (!traces->extracted) extractTraces(window, *traces);
  if (traces->taken[position]) return FragmentCharacteristics::extractedTrace(window, mzWindow, timeSpan);

  FragmentCharacteristics::ExtractedTrace trace;
  const std::vector<double>& sums = traces->sums[position];
  trace.points.reserve(sums.size());
  for (std::size_t i = 0; i < sums.size(); ++i) trace.points.push_back({traces->times[i], sums[i]});
  trace.maxIndex = traces->maxIndices[position];
  trace.maxSpectrumID = traces->maxSpectrumIDs[position];
  traces->taken[position] = true;
  traces->sums[position] = {};
  if (--traces->untaken == 0) traces->times = {};
  return trace;
}

std::shared_ptr<WindowFragmentTraces::WindowTraces> WindowFragmentTraces::tracesOf(const ManagedObjectID& windowID) {
  std::lock_guard lock(mutex_);
  std::shared_ptr<WindowTraces>& traces = windows_[windowID];
  if (!traces) traces = std::make_shared<WindowTraces>();
  return traces;
}

// The window's spectra as the sums need them: their IDs and start times, and what the sums read of
// each; with the spectra loaded when the window's files could not be fetched without them.
struct WindowFragmentTraces::WindowSpectra {
  std::vector<ManagedObjectID> ids;
  std::vector<double> times;
  std::vector<SharedSums::Spectrum> described;
  // By position; empty when the spectra were not loaded.
  std::vector<FragmentSpectrum*> loaded;
};

// As FragmentCharacteristics::extractedTrace for each listed fragment: a point per fragment
// spectrum of the window within the time span, the first largest sum above 0 noted.
void WindowFragmentTraces::extractTraces(PrecursorSelection& window, WindowTraces& traces) const {
  const std::size_t count = mzWindows_.size();
  std::vector<XBounds> bounds;
  bounds.reserve(count);
  for (const Interval& mzWindow : mzWindows_) {
    const double x1 = mzWindow.location;
    const double x2 = mzWindow.end();
    bounds.push_back({std::min(x1, x2), std::max(x1, x2)});
  }
  WindowSpectra spectra = windowSpectra(window);

  // The spectra are summed in blocks, by this chunk and any that come to the window meanwhile.
  const auto shared = std::make_shared<SharedSums>(std::move(spectra.described), bounds);
  {
    std::lock_guard sharing(traces.sharingMutex);
    traces.sharing = shared;
  }
  sumBlocks(*shared);
  {
    std::lock_guard sharing(traces.sharingMutex);
    traces.sharing = nullptr;
  }
  shared->waitForAllBlocks();

  traces.times.reserve(spectra.ids.size());
  traces.sums.assign(count, {});
  for (std::vector<double>& sums : traces.sums) sums.reserve(spectra.ids.size());
  traces.maxIndices.assign(count, std::nullopt);
  traces.maxSpectrumIDs.assign(count, std::nullopt);
  std::vector<double> largest(count, 0.0);
  std::vector<double> left;
  for (std::size_t index = 0; index < spectra.ids.size(); ++index) {
    std::span<const double> sums = shared->sumsOf(index);
    if (!shared->summed[index]) {
      std::optional<std::vector<double>> read = leftSums(window, spectra, index, *shared);
      if (!read) continue;  // deleted since the fetch: no point, as for a spectrum deleted before it
      left = std::move(*read);
      sums = left;
    }
    for (std::size_t fragment = 0; fragment < count; ++fragment) {
      // Strictly greater, so that the first of equal maxima wins.
      if (sums[fragment] > largest[fragment]) {
        largest[fragment] = sums[fragment];
        traces.maxIndices[fragment] = traces.times.size();
        traces.maxSpectrumIDs[fragment] = spectra.ids[index];
      }
      traces.sums[fragment].push_back(sums[fragment]);
    }
    traces.times.push_back(spectra.times[index]);
  }
  traces.taken.assign(count, false);
  traces.untaken = count;
  traces.extracted = true;
}

// The window's spectra within the time span: their files from one dictionary fetch, no spectrum
// loaded, where the window allows it; else its spectra loaded.
WindowFragmentTraces::WindowSpectra WindowFragmentTraces::windowSpectra(PrecursorSelection& window) const {
  const double t1 = timeSpan_.location;
  const double t2 = timeSpan_.end();
  WindowSpectra spectra;
  if (auto files = window.fragmentSpectrumFilesOfWideTimeWindow(std::min(t1, t2), std::max(t1, t2))) {
    const Chromatogram* run = window.chromatogram();
    const std::shared_ptr<const SpectrumModel> runModel = run != nullptr ? run->fragmentSpectrumModel() : nullptr;
    ManagedObjectContext& context = *window.managedObjectContext();
    for (PrecursorSelection::FragmentSpectrumFile& file : *files) {
      spectra.ids.push_back(file.spectrumID);
      spectra.times.push_back(file.startTime);
      SharedSums::Spectrum& values = spectra.described.emplace_back();
      values.file = std::move(file.file);
      // A spectrum loaded here may hold decoded points, and one with a model of its own is
      // described by it: both are summed by the spectrum's own reading.
      const ManagedObject* registered = context.objectRegisteredForID(file.spectrumID);
      values.fileRead = files_ != nullptr && !values.file.relativePath.empty() && !file.ownModel &&
                        (registered == nullptr || registered->isFault());
      if (values.fileRead) values.model = runModel;
    }
    return spectra;
  }
  spectra.loaded = window.fragmentSpectraOfWideTimeWindow(std::min(t1, t2), std::max(t1, t2))
                       .value_or(std::vector<FragmentSpectrum*>{});
  for (const FragmentSpectrum* spectrum : spectra.loaded) {
    spectra.ids.push_back(spectrum->objectID());
    spectra.times.push_back(spectrum->startX2().value_or(0.0));
    SharedSums::Spectrum& values = spectra.described.emplace_back();
    values.file = StoredSpectrumFile::of(*spectrum);
    // A spectrum with decoded points or without a file is summed by its own reading, unread here.
    values.fileRead = files_ != nullptr && spectrum->caches().dataArray.empty() && !values.file.relativePath.empty();
    if (values.fileRead) values.model = spectrum->describingSpectrumModel();
  }
  return spectra;
}

// The sums of a spectrum left to its own reading: from the bytes read when there are some, as a
// read of the spectrum alone would be. None for a spectrum gone from the store since the fetch.
std::optional<std::vector<double>> WindowFragmentTraces::leftSums(PrecursorSelection& window,
                                                                  const WindowSpectra& spectra, std::size_t index,
                                                                  const SharedSums& shared) const {
  const FragmentSpectrum* spectrum = nullptr;
  if (!spectra.loaded.empty()) {
    spectrum = spectra.loaded[index];
  } else if (Expected<ManagedObject*> object =
                 window.managedObjectContext()->existingObjectWithID(spectra.ids[index])) {
    spectrum = dynamic_cast<const FragmentSpectrum*>(*object);
  }
  if (spectrum == nullptr || spectrum->isDeleted()) return std::nullopt;
  const std::optional<Data>& bytes = shared.leftBytes[index];
  return bytes ? ySumsOfStoredPointsInBytes(*spectrum, *bytes, shared.bounds)
               : ySumsOfStoredPointsBetween(*spectrum, shared.bounds);
}

void WindowFragmentTraces::sumBlocks(SharedSums& shared) const {
  // Counted done on every way out, so that the extracting chunk never waits for a block forever.
  struct BlockDone {
    SharedSums& shared;
    ~BlockDone() { shared.blockDone(); }
  };
  for (std::size_t block = shared.nextBlock++; block < shared.blocks; block = shared.nextBlock++) {
    const BlockDone done{shared};
    const std::size_t end = std::min(shared.spectra.size(), (block + 1) * SharedSums::spectraPerBlock);
    for (std::size_t index = block * SharedSums::spectraPerBlock; index < end; ++index) sumSpectrum(shared, index);
  }
}

// As ySumsOfStoredPointsInBytes sums from the file's bytes; a spectrum whose file gives no bytes, or
// whose bytes it would leave to the spectrum's own reading, is left to the extracting chunk.
void WindowFragmentTraces::sumSpectrum(SharedSums& shared, std::size_t index) const {
  const SharedSums::Spectrum& spectrum = shared.spectra[index];
  if (!spectrum.fileRead) return;
  Expected<std::optional<Data>> bytes = files_->read(spectrum.file.relativePath);
  if (!bytes || !*bytes) return;
  const Data& read = **bytes;
  const std::optional<float> threshold = spectrum.file.threshold;
  if (spectrum.model == nullptr || !threshold || read.empty()) {
    shared.leftBytes[index] = std::move(**bytes);
    return;
  }
  const SpectrumModel& model = *spectrum.model;
  bool undecoded = false;
  const auto decodedOrNone = [&undecoded](Expected<std::vector<XYPoint>> points) {
    if (points) return std::move(*points);
    undecoded = true;
    return std::vector<XYPoint>{};
  };
  const StoredPointsSource source{
      .startX = spectrum.file.startX,
      .endX = spectrum.file.endX,
      .uncertaintyAt = [&model](double x) { return xUncertaintyOfModelAtX(model, x); },
      .all = [&] { return decodedOrNone(DataPointsCodec::decode(read, *threshold, model)); },
      .around = [&](double lo, double hi) {
        return decodedOrNone(DataPointsCodec::decodeAround(read, *threshold, model, lo, hi));
      }};
  const std::vector<double> sums = ySumsOfStoredPointsBetween(source, shared.bounds);
  if (undecoded) {
    shared.leftBytes[index] = std::move(**bytes);
    return;
  }
  std::copy(sums.begin(), sums.end(), shared.sumsOf(index).begin());
  shared.summed[index] = true;
}

}  // namespace tessivane
