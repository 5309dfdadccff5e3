// WindowFragmentTraces - every fragment's trace in a window from one pass over its spectra.
#include "tessivane/operations/correlation/WindowFragmentTraces.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/datafiles/RunSpectrumFiles.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {

// The traces of all listed fragments in one window, by position in the list; the times are shared.
struct WindowFragmentTraces::WindowTraces {
  // Guards the fields below and stays locked during the extraction, so a second caller for the
  // same window waits and then finds the traces ready, while other windows can proceed.
  std::mutex mutex;
  bool extracted = false;
  std::vector<double> times;
  std::vector<std::vector<double>> sums;
  // Position of the largest sum in times and sums, absent when no sum of the fragment is above 0.
  std::vector<std::optional<std::size_t>> maxIndices;
  std::vector<std::optional<ManagedObjectID>> maxSpectrumIDs;
  std::vector<bool> taken;
  // Number of traces not yet handed out; the shared times must stay until it reaches 0.
  std::size_t untaken = 0;
};

namespace {

bool isFinite(const Interval& interval) { return std::isfinite(interval.location) && std::isfinite(interval.end()); }

}  // namespace

WindowFragmentTraces::WindowFragmentTraces(const std::vector<FragmentMzWindow>& fragments, Interval timeSpan)
    : timeSpan_(timeSpan) {
  // On failure files_ stays null and the sums come from each spectrum's own reading.
  if (Expected<std::unique_ptr<RunSpectrumFiles>> files = RunSpectrumFiles::ofProcess()) files_ = std::move(*files);
  for (const FragmentMzWindow& fragment : fragments) {
    // A fragment with a window that is not finite is left unlisted, and of a repeated ID the first
    // window is kept. Requests that do not match the list still get a trace, extracted singly in
    // takeTrace.
    if (!isFinite(fragment.mzWindow) || positions_.contains(fragment.fragmentID)) continue;
    // The size before the push is the index that the window gets on the next line.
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
  // The prepared sums hold only for the exact m/z window and time span given to the constructor,
  // so any difference leads to a separate extraction.
  if (found == positions_.end() || mzWindows_[found->second] != mzWindow || timeSpan != timeSpan_)
    return FragmentCharacteristics::extractedTrace(window, mzWindow, timeSpan);
  const std::size_t position = found->second;
  const std::shared_ptr<WindowTraces> traces = tracesOf(window.objectID());
  std::lock_guard lock(traces->mutex);
  // The first request for a window pays for all listed fragments; later ones only pick up their
  // part.
  if (!traces->extracted) extractTraces(window, *traces);
  // A trace is handed out once and its sums are then released, so a repeated request has to
  // extract again.
  if (traces->taken[position]) return FragmentCharacteristics::extractedTrace(window, mzWindow, timeSpan);

  FragmentCharacteristics::ExtractedTrace trace;
  const std::vector<double>& sums = traces->sums[position];
  trace.points.reserve(sums.size());
  for (std::size_t i = 0; i < sums.size(); ++i) trace.points.push_back({traces->times[i], sums[i]});
  trace.maxIndex = traces->maxIndices[position];
  trace.maxSpectrumID = traces->maxSpectrumIDs[position];
  traces->taken[position] = true;
  traces->sums[position] = {};
  // With three listed fragments the count goes 3, 2, 1, 0, and the third taker frees the times,
  // which it has already copied into its points.
  if (--traces->untaken == 0) traces->times = {};
  return trace;
}

std::shared_ptr<WindowFragmentTraces::WindowTraces> WindowFragmentTraces::tracesOf(const ManagedObjectID& windowID) {
  std::lock_guard lock(mutex_);
  // The lookup inserts a null entry for a new window. Holding the lock until it is filled gives
  // all callers the same object, and the lock is released before the slow extraction starts.
  std::shared_ptr<WindowTraces>& traces = windows_[windowID];
  if (!traces) traces = std::make_shared<WindowTraces>();
  return traces;
}

// As FragmentCharacteristics::extractedTrace for each listed fragment: a point per fragment
// spectrum of the window within the time span, the first largest sum above 0 noted.
void WindowFragmentTraces::extractTraces(PrecursorSelection& window, WindowTraces& traces) const {
  const std::size_t count = mzWindows_.size();
  std::vector<XBounds> bounds;
  bounds.reserve(count);
  for (const Interval& mzWindow : mzWindows_) {
    const double x1 = mzWindow.location;
    const double x2 = mzWindow.end();
    // Ordering the ends lets an interval of negative length work like its mirrored form.
    bounds.push_back({std::min(x1, x2), std::max(x1, x2)});
  }
  const double t1 = timeSpan_.location;
  const double t2 = timeSpan_.end();
  const std::vector<FragmentSpectrum*> spectra =
      window.fragmentSpectraOfWideTimeWindow(std::min(t1, t2), std::max(t1, t2))
          .value_or(std::vector<FragmentSpectrum*>{});

  traces.times.reserve(spectra.size());
  traces.sums.assign(count, {});
  for (std::vector<double>& sums : traces.sums) sums.reserve(spectra.size());
  traces.maxIndices.assign(count, std::nullopt);
  traces.maxSpectrumIDs.assign(count, std::nullopt);
  // Starting at 0 means that a trace of zeros has no maximum; sums of 0, 5, 7, 7 give index 2.
  std::vector<double> largest(count, 0.0);
  for (const FragmentSpectrum* spectrum : spectra) {
    const std::vector<double> sums = sumsOfSpectrum(*spectrum, bounds);
    for (std::size_t fragment = 0; fragment < count; ++fragment) {
      // Strictly greater, so that the first of equal maxima wins.
      if (sums[fragment] > largest[fragment]) {
        largest[fragment] = sums[fragment];
        // The time of this spectrum is appended only after the inner loop, so the current size is
        // its index: 2 for the third spectrum.
        traces.maxIndices[fragment] = traces.times.size();
        traces.maxSpectrumIDs[fragment] = spectrum->objectID();
      }
      traces.sums[fragment].push_back(sums[fragment]);
    }
    traces.times.push_back(spectrum->startX2().value_or(0.0));
  }
  traces.taken.assign(count, false);
  traces.untaken = count;
  // Set even when the window has no spectra, so an empty result is not extracted again.
  traces.extracted = true;
}

// The spectrum's sums, its file read through files_; a spectrum without a file, and a file that is
// missing or cannot be read, are left to the spectrum's own reading (which notes why).
std::vector<double> WindowFragmentTraces::sumsOfSpectrum(const FragmentSpectrum& spectrum,
                                                         std::span<const XBounds> bounds) const {
  const std::optional<std::string> path = spectrum.dataFileRelativePath();
  // Points already in the spectrum's cache are used from there, which saves reading the file.
  if (files_ == nullptr || !spectrum.caches().dataArray.empty() || !path || path->empty())
    return ySumsOfStoredPointsBetween(spectrum, bounds);
  Expected<std::optional<Data>> bytes = files_->read(*path);
  if (!bytes || !*bytes) return ySumsOfStoredPointsBetween(spectrum, bounds);
  return ySumsOfStoredPointsInBytes(spectrum, **bytes, bounds);
}

}  // namespace tessivane
