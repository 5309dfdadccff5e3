// PrecursorSelectionFragmentTraces - chromatograms of m/z windows over a selection's fragment spectra.
#include "stored/quantification/PrecursorSelectionFragmentTraces.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "numerics/Interpolation.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/datafiles/KeptPointsFile.h"
#include "stored/datafiles/RunSpectrumFiles.h"
#include "stored/extraction/RunSpectraReader.h"
#include "stored/quantification/BoundedPeakWidth.h"
#include "stored/quantification/FragmentPeakWindows.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "stored/spectra/SpectrumSingleDataFile.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {

namespace {

// The sums ySumsOfStoredPointsBetween answers for a loaded spectrum, with its file's bytes shared
// through files: traces of neighbouring windows read the same fragment spectra again and again,
// and each read by path confines the path anew. Files that are missing or cannot be read are left
// to the spectrum's own reading (which notes why).
std::vector<double> ySumsOfKeptPointsBetween(const SpectrumSingle& spectrum, const RunSpectrumFiles* files,
                                             std::span<const XBounds> ranges) {
  const std::optional<std::string> path = spectrum.dataFileRelativePath();
  if (files == nullptr || !spectrum.caches().dataArray.empty() || !path || path->empty())
    return ySumsOfStoredPointsBetween(spectrum, ranges);
  Expected<std::shared_ptr<const KeptPointsFile>> kept = files->readKept(*path);
  if (!kept || *kept == nullptr) return ySumsOfStoredPointsBetween(spectrum, ranges);
  return ySumsOfStoredPointsInBytes(spectrum, (*kept)->bytes(), ranges);
}

// The largest window read in one piece; longer ones are thinned out by the sampling steps.
constexpr std::size_t largestUnbatchedWindow = 2000;
// The fragment spectra held at a time while a long window is read.
constexpr std::size_t batchSize = 1000;

// The fragment spectra of ids that one fetch finds, loaded in context, by their IDs.
Expected<std::unordered_map<ManagedObjectID, FragmentSpectrum*>> fetchFragmentSpectraByID(
    ManagedObjectContext& context, std::span<const ManagedObjectID> ids) {
  FetchRequest request;
  request.entityName = "FragmentSpectrum";
  request.predicate = Predicate::withFormat("SELF IN %@", {std::vector<ManagedObjectID>(ids.begin(), ids.end())})
                          .value_or(Predicate::falsePredicate());
  request.returnsObjectsAsFaults = false;
  Expected<ObjectList> objects = context.executeFetchRequest(request);
  if (!objects) return unexpected(objects.error());
  std::unordered_map<ManagedObjectID, FragmentSpectrum*> byID;
  for (ManagedObject* object : *objects)
    if (auto* spectrum = dynamic_cast<FragmentSpectrum*>(object)) byID.emplace(spectrum->objectID(), spectrum);
  return byID;
}

// The fragment spectra of ids loaded in context by ascending start time (ids taken in their
// order where times are equal); an error when the fetch fails or finds fewer. Spectra the context
// holds loaded already are not fetched again: the windows of neighbouring ions overlap.
Expected<std::vector<FragmentSpectrum*>> fetchFragmentSpectra(ManagedObjectContext& context,
                                                              std::span<const ManagedObjectID> ids) {
  std::vector<FragmentSpectrum*> spectra(ids.size(), nullptr);
  std::vector<ManagedObjectID> missing;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    auto* held = dynamic_cast<FragmentSpectrum*>(context.objectRegisteredForID(ids[i]));
    if (held != nullptr && !held->isFault() && !held->isDeleted())
      spectra[i] = held;
    else
      missing.push_back(ids[i]);
  }
  if (!missing.empty()) {
    Expected<std::unordered_map<ManagedObjectID, FragmentSpectrum*>> fetched = fetchFragmentSpectraByID(context, missing);
    if (!fetched) return unexpected(fetched.error());
    for (std::size_t i = 0; i < ids.size(); ++i)
      if (spectra[i] == nullptr)
        if (auto found = fetched->find(ids[i]); found != fetched->end()) spectra[i] = found->second;
  }
  const std::size_t absent = static_cast<std::size_t>(std::count(spectra.begin(), spectra.end(), nullptr));
  if (absent != 0)
    return unexpected(
        Error::notFound(fmt::format("{} of {} fragment spectra are no longer there", absent, ids.size())));
  // As the store sorts them: a spectrum without a start time first.
  std::stable_sort(spectra.begin(), spectra.end(), [](const FragmentSpectrum* a, const FragmentSpectrum* b) {
    return a->startX2().value_or(-HUGE_VAL) < b->startX2().value_or(-HUGE_VAL);
  });
  return spectra;
}

// Writes the values of the spectra of ids, read in context, into data from offset on, following
// yMax; an error when any of them cannot be read.
Expected<void> evaluateFragmentSpectra(ManagedObjectContext& context, std::span<const ManagedObjectID> ids,
                                       std::span<const IsotopePeakExtension> ranges, std::size_t offset,
                                       ChromatographicDataPoints& data) {
  const std::uint64_t readErrors = context.readErrorCount();
  Expected<std::vector<FragmentSpectrum*>> spectra = fetchFragmentSpectra(context, ids);
  if (!spectra) return unexpected(spectra.error());
  // Each spectrum read for the ranges alone, from the file's kept bytes, keeping no decoded points.
  const std::shared_ptr<const RunSpectrumFiles> files = RunSpectrumFiles::sharedOf(&context);
  std::vector<XBounds> bounds;
  for (const IsotopePeakExtension& range : ranges) bounds.push_back({range.mzInterval.location, range.mzInterval.end()});
  for (std::size_t i = 0; i < spectra->size() && offset + i < data.xValues.size(); ++i) {
    const FragmentSpectrum& spectrum = *(*spectra)[i];
    const SpectrumRangeValue value =
        spectrumRangeValueOfSums(ranges, ySumsOfKeptPointsBetween(spectrum, files.get(), bounds));
    data.xValues[offset + i] = spectrum.startX2().value_or(0.0);
    data.yValues[offset + i] = value.value;
    if (data.hasSeparateFirstIsotope) data.separateFirstIsotopeYValues[offset + i] = value.firstRangeValue;
    data.yMax = std::max(data.yMax, value.value);
  }
  if (std::optional<Error> failed = context.readErrorSince(readErrors)) return unexpected(*failed);
  return {};
}

// The values of the spectra of ids, read in batches of batchSize, each in a private child of
// context reset after it.
Expected<void> evaluateFragmentSpectraInBatches(ManagedObjectContext& context, std::span<const ManagedObjectID> ids,
                                                std::span<const IsotopePeakExtension> ranges,
                                                ChromatographicDataPoints& data) {
  for (std::size_t offset = 0; offset < ids.size(); offset += batchSize) {
    const std::span<const ManagedObjectID> batch = ids.subspan(offset, std::min(batchSize, ids.size() - offset));
    ManagedObjectContext batchContext(ManagedObjectContext::ConcurrencyType::privateQueue);
    batchContext.setParentContext(&context);
    Expected<void> evaluated = unexpected(Error::internal("the batch's context did not run it"));
    Expected<void> ran = batchContext.performAndWait([&] {
      evaluated = evaluateFragmentSpectra(batchContext, batch, ranges, offset, data);
      batchContext.reset();
    });
    if (!ran) return ran;
    if (!evaluated)
      return unexpected(evaluated.error().withContext(
          fmt::format("the fragment spectra {} to {} of the window could not be read", offset + 1, offset + batch.size())));
  }
  return {};
}

// The positions [first, end) in a selection's fragment spectrum index of the window of each
// request; an empty window for a request without ranges or an empty index.
struct Window {
  std::size_t first = 0;
  std::size_t end = 0;
};
std::vector<Window> windowsOf(const SpectrumTimeIndex& index, std::span<const FragmentRangesInTimeWindow> requests) {
  std::vector<Window> windows(requests.size());
  if (index.empty()) return windows;
  for (std::size_t i = 0; i < requests.size(); ++i)
    if (!requests[i].ranges.empty()) {
      const auto [first, end] =
          index.windowPositions(std::min(requests[i].t1, requests[i].t2), std::max(requests[i].t1, requests[i].t2));
      windows[i] = {first, end};
    }
  return windows;
}

// The fragment spectra of the index from its first position to the end of the last window,
// loaded in the selection's context by one fetch; null where a spectrum is not there, and
// everywhere when the fetch fails (each window is then read alone, noting why).
std::vector<FragmentSpectrum*> fragmentSpectraOfWindows(PrecursorSelection& selection, const SpectrumTimeIndex& index,
                                                        std::span<const Window> windows) {
  std::size_t first = index.size();
  std::size_t end = 0;
  for (const Window& window : windows)
    if (window.first < window.end) {
      first = std::min(first, window.first);
      end = std::max(end, window.end);
    }
  std::vector<FragmentSpectrum*> spectra(end, nullptr);
  if (first >= end) return spectra;
  Expected<std::unordered_map<ManagedObjectID, FragmentSpectrum*>> byID = fetchFragmentSpectraByID(
      *selection.managedObjectContext(), std::span(index.spectrumIDs.data() + first, end - first));
  if (!byID) return spectra;
  for (std::size_t position = first; position < end; ++position)
    if (auto found = byID->find(index.spectrumIDs[position]); found != byID->end()) spectra[position] = found->second;
  return spectra;
}

// Every steps-th of ids, from the first on.
std::vector<ManagedObjectID> sampledIDs(std::span<const ManagedObjectID> ids, std::size_t steps) {
  std::vector<ManagedObjectID> kept;
  kept.reserve((ids.size() + steps - 1) / steps);
  for (std::size_t i = 0; i < ids.size(); i += steps) kept.push_back(ids[i]);
  return kept;
}

}  // namespace

std::vector<XYPoint> fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
    PrecursorSelection& selection, double x1, double x2, double t1, double t2, std::int64_t steps,
    std::optional<std::size_t>* maxYIndex, std::optional<ManagedObjectID>* maxYFragSpectrumID) {
  if (maxYIndex != nullptr) *maxYIndex = std::nullopt;
  if (maxYFragSpectrumID != nullptr) *maxYFragSpectrumID = std::nullopt;
  const std::size_t step = static_cast<std::size_t>(std::max<std::int64_t>(steps, 1));
  const std::vector<FragmentSpectrum*> spectra =
      selection.fragmentSpectraBetweenTimeAndTime(std::min(t1, t2), std::max(t1, t2))
          .value_or(std::vector<FragmentSpectrum*>{});
  std::vector<XYPoint> points;
  points.reserve((spectra.size() + step - 1) / step);
  double largest = 0.0;
  for (std::size_t i = 0; i < spectra.size(); i += step) {
    const FragmentSpectrum& spectrum = *spectra[i];
    const double y = ySumBetweenXAndX(spectrum, std::min(x1, x2), std::max(x1, x2));
    // Strictly greater, so that the first of equal maxima wins.
    if (y > largest) {
      largest = y;
      if (maxYIndex != nullptr) *maxYIndex = points.size();
      if (maxYFragSpectrumID != nullptr) *maxYFragSpectrumID = spectrum.objectID();
    }
    points.push_back({spectrum.startX2().value_or(0.0), y});
  }
  return points;
}

std::vector<FragmentChromatogramTrace> fragmentChromatogramTracesOfXRangesBetweenTimeAndTime(
    PrecursorSelection& selection, std::span<const XBounds> ranges, double t1, double t2) {
  std::vector<FragmentChromatogramTrace> traces(ranges.size());
  if (ranges.empty()) return traces;
  const std::vector<FragmentSpectrum*> spectra =
      selection.fragmentSpectraBetweenTimeAndTime(std::min(t1, t2), std::max(t1, t2))
          .value_or(std::vector<FragmentSpectrum*>{});
  std::vector<double> largest(ranges.size(), 0.0);
  const std::shared_ptr<const RunSpectrumFiles> files = RunSpectrumFiles::sharedOf(selection.managedObjectContext());
  for (const FragmentSpectrum* spectrum : spectra) {
    const std::vector<double> sums = ySumsOfKeptPointsBetween(*spectrum, files.get(), ranges);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      if (sums[i] > largest[i]) {
        largest[i] = sums[i];
        traces[i].maxYIndex = traces[i].points.size();
      }
      traces[i].points.push_back({spectrum->startX2().value_or(0.0), sums[i]});
    }
  }
  return traces;
}

std::vector<std::vector<FragmentChromatogramTrace>> fragmentChromatogramTracesInTimeWindows(
    PrecursorSelection& selection, std::span<const FragmentRangesInTimeWindow> requests) {
  std::vector<std::vector<FragmentChromatogramTrace>> traces(requests.size());
  const std::shared_ptr<const SpectrumTimeIndex> held = selection.fragmentSpectrumIndex();
  std::vector<Window> windows = windowsOf(*held, requests);
  const std::vector<FragmentSpectrum*> spectra = fragmentSpectraOfWindows(selection, *held, windows);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    traces[i].resize(requests[i].ranges.size());
    // A window without spectra read at one time point, or when none of its spectra could be
    // fetched: as the single window reads them.
    if (requests[i].ranges.empty() || windows[i].first == windows[i].end ||
        std::none_of(spectra.begin() + windows[i].first, spectra.begin() + windows[i].end,
                     [](const FragmentSpectrum* spectrum) { return spectrum != nullptr; })) {
      traces[i] = fragmentChromatogramTracesOfXRangesBetweenTimeAndTime(selection, requests[i].ranges, requests[i].t1,
                                                                        requests[i].t2);
      windows[i] = {};
    }
  }
  std::vector<std::vector<double>> largest(requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) largest[i].assign(requests[i].ranges.size(), 0.0);
  const std::shared_ptr<const RunSpectrumFiles> files = RunSpectrumFiles::sharedOf(selection.managedObjectContext());
  std::vector<std::size_t> covering;
  std::vector<XBounds> ranges;
  for (std::size_t position = 0; position < spectra.size(); ++position) {
    if (spectra[position] == nullptr) continue;
    covering.clear();
    ranges.clear();
    for (std::size_t i = 0; i < requests.size(); ++i)
      if (windows[i].first <= position && position < windows[i].end) {
        covering.push_back(i);
        ranges.insert(ranges.end(), requests[i].ranges.begin(), requests[i].ranges.end());
      }
    if (covering.empty()) continue;
    const FragmentSpectrum& spectrum = *spectra[position];
    const std::vector<double> sums = ySumsOfKeptPointsBetween(spectrum, files.get(), ranges);
    const double time = spectrum.startX2().value_or(0.0);
    std::size_t next = 0;
    for (std::size_t i : covering)
      for (std::size_t range = 0; range < requests[i].ranges.size(); ++range, ++next) {
        FragmentChromatogramTrace& trace = traces[i][range];
        if (sums[next] > largest[i][range]) {
          largest[i][range] = sums[next];
          trace.maxYIndex = trace.points.size();
        }
        trace.points.push_back({time, sums[next]});
      }
  }
  return traces;
}

std::optional<ChromatographicDataPoints> chromatographicFragmentDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(
    PrecursorSelection& selection, std::span<const IsotopePeakExtension> ranges, double t1, double t2,
    std::int64_t steps) {
  if (ranges.empty()) return std::nullopt;
  const double start = std::max(0.0, std::min(t1, t2));
  const double end = std::max(0.0, std::max(t1, t2));
  const std::size_t step = static_cast<std::size_t>(std::max<std::int64_t>(steps, 1));
  const std::shared_ptr<const SpectrumTimeIndex> held = selection.fragmentSpectrumIndex();
  const SpectrumTimeIndex& index = *held;
  if (index.empty()) return std::nullopt;

  // The spectrum running at the start time and the one running at the end time both belong to the window.
  const std::size_t first = index.lastPositionStartingAtOrBefore(start);
  const std::size_t last = index.lastPositionStartingAtOrBefore(end, first);
  const std::span<const ManagedObjectID> window(index.spectrumIDs.data() + first, last - first + 1);
  const bool batched = window.size() > largestUnbatchedWindow;
  const std::vector<ManagedObjectID> ids =
      batched ? sampledIDs(window, step) : std::vector<ManagedObjectID>(window.begin(), window.end());

  ChromatographicDataPoints data;
  for (const IsotopePeakExtension& range : ranges) data.xRanges.push_back(range.mzInterval);
  data.xValues.assign(ids.size(), 0.0);
  data.yValues.assign(ids.size(), 0.0);
  data.hasSeparateFirstIsotope = ranges.size() >= 2;
  if (data.hasSeparateFirstIsotope) data.separateFirstIsotopeYValues.assign(ids.size(), 0.0);

  ManagedObjectContext& context = *selection.managedObjectContext();
  // A long window holds one batch of spectra at a time, each in a context of its own.
  Expected<void> evaluated = batched ? evaluateFragmentSpectraInBatches(context, ids, ranges, data)
                                     : evaluateFragmentSpectra(context, ids, ranges, 0, data);
  if (!evaluated) {
    context.noteReadError(evaluated.error().withContext(fmt::format(
        "{}: no fragment chromatogram from {} to {}", selection.objectID().uriRepresentation(), start, end)));
    return std::nullopt;
  }
  return data;
}

std::vector<std::optional<ChromatographicDataPoints>> chromatographicFragmentDataPointsInTimeWindows(
    PrecursorSelection& selection, std::span<const FragmentRangeListInTimeWindow> requests) {
  std::vector<std::optional<ChromatographicDataPoints>> answers(requests.size());
  const auto readAlone = [&](std::size_t i) {
    answers[i] = chromatographicFragmentDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(
        selection, requests[i].ranges, requests[i].t1, requests[i].t2, 1);
  };
  // The positions [first, last] of the windows read together, as the function for one window finds them.
  struct Window {
    std::size_t request;
    std::size_t first;
    std::size_t last;
  };
  std::vector<Window> windows;
  const std::shared_ptr<const SpectrumTimeIndex> held = selection.fragmentSpectrumIndex();
  const SpectrumTimeIndex& index = *held;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (requests[i].ranges.empty() || index.empty()) continue;  // no points
    const double start = std::max(0.0, std::min(requests[i].t1, requests[i].t2));
    const double end = std::max(0.0, std::max(requests[i].t1, requests[i].t2));
    const std::size_t first = index.lastPositionStartingAtOrBefore(start);
    const std::size_t last = index.lastPositionStartingAtOrBefore(end, first);
    if (last - first + 1 > largestUnbatchedWindow)
      readAlone(i);
    else
      windows.push_back({i, first, last});
  }
  if (windows.empty()) return answers;
  const auto readAllAlone = [&] {
    for (const Window& window : windows) readAlone(window.request);
    return answers;
  };
  std::size_t first = windows.front().first;
  std::size_t last = windows.front().last;
  for (const Window& window : windows) {
    first = std::min(first, window.first);
    last = std::max(last, window.last);
  }
  ManagedObjectContext& context = *selection.managedObjectContext();
  const std::uint64_t readErrors = context.readErrorCount();
  Expected<std::vector<FragmentSpectrum*>> spectra =
      fetchFragmentSpectra(context, std::span(index.spectrumIDs.data() + first, last - first + 1));
  if (!spectra) return readAllAlone();

  for (const Window& window : windows) {
    const std::vector<IsotopePeakExtension>& ranges = requests[window.request].ranges;
    ChromatographicDataPoints& data = answers[window.request].emplace();
    for (const IsotopePeakExtension& range : ranges) data.xRanges.push_back(range.mzInterval);
    data.xValues.assign(window.last - window.first + 1, 0.0);
    data.yValues.assign(data.xValues.size(), 0.0);
    data.hasSeparateFirstIsotope = ranges.size() >= 2;
    if (data.hasSeparateFirstIsotope) data.separateFirstIsotopeYValues.assign(data.xValues.size(), 0.0);
  }
  const std::shared_ptr<const RunSpectrumFiles> files = RunSpectrumFiles::sharedOf(&context);
  std::vector<const Window*> covering;
  std::vector<XBounds> bounds;
  for (std::size_t position = first; position <= last; ++position) {
    covering.clear();
    bounds.clear();
    for (const Window& window : windows)
      if (window.first <= position && position <= window.last) {
        covering.push_back(&window);
        for (const IsotopePeakExtension& range : requests[window.request].ranges)
          bounds.push_back({range.mzInterval.location, range.mzInterval.end()});
      }
    if (covering.empty()) continue;
    const FragmentSpectrum& spectrum = *(*spectra)[position - first];
    const std::vector<double> sums = ySumsOfKeptPointsBetween(spectrum, files.get(), bounds);
    const double time = spectrum.startX2().value_or(0.0);
    std::size_t next = 0;
    for (const Window* window : covering) {
      const std::vector<IsotopePeakExtension>& ranges = requests[window->request].ranges;
      const SpectrumRangeValue value =
          spectrumRangeValueOfSums(ranges, std::span(sums).subspan(next, ranges.size()));
      next += ranges.size();
      ChromatographicDataPoints& data = *answers[window->request];
      const std::size_t at = position - window->first;
      data.xValues[at] = time;
      data.yValues[at] = value.value;
      if (data.hasSeparateFirstIsotope) data.separateFirstIsotopeYValues[at] = value.firstRangeValue;
      data.yMax = std::max(data.yMax, value.value);
    }
  }
  // Each window alone notes what it could not read.
  if (context.readErrorSince(readErrors)) return readAllAlone();
  return answers;
}

XYPoint maximumInFragmentChromatogramOfXNearX2(PrecursorSelection& selection, double mz, double time) {
  Chromatogram* run = selection.chromatogram();
  if (run == nullptr) return {0.0, 0.0};
  const Interval mzWindow = fragmentPeakMzWindow(*run, mz);
  const double width = boundedChromatographicPeakWidth(*run, time);
  std::optional<std::size_t> maximum;
  const std::vector<XYPoint> trace = fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
      selection, mzWindow.location, mzWindow.end(), time - 3 * width, time + 3 * width, 1, &maximum);
  if (maximum) return trace[*maximum];
  return {time, interpolatedYValueFromData(trace, time, 0).y};
}

}  // namespace tessivane
