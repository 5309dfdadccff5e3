// ChromatogramSerialSpectra - the serial links of a run's spectra, the measures taken along them and
// the traces read along them.
#include "stored/runs/ChromatogramSerialSpectra.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "foundations/DataLibrary.h"
#include "foundations/ProcessServices.h"
#include "numerics/FloatLimits.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumAccess.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/LogCategory.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/datafiles/DataPointsCodec.h"
#include "stored/datafiles/DataPointsThreshold.h"
#include "stored/datafiles/KeptPointsFile.h"
#include "stored/datafiles/RunSpectrumFiles.h"
#include "stored/datafiles/StoredPointsCache.h"
#include "stored/runs/ChromatogramPeakShapeSample.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/LinkedSpectraTrace.h"
#include "stored/runs/RunTraceSpectra.h"
#include "stored/runs/SerialLinkWalk.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {
namespace {

constexpr std::size_t linkingProgressStep = 50;
constexpr double oneSecond = 1.0 / 60.0;  // in minutes

// The spectra of entity whose relationship key points at the run, by ascending start time, loaded;
// none when the fetch fails (noted as the context's read error).
std::vector<Spectrum*> spectraInTimeOrder(Chromatogram& run, std::string_view entity, std::string_view key,
                                          std::vector<SortDescriptor> order = {SortDescriptor{"startX2"}},
                                          std::size_t limit = 0) {
  FetchRequest request;
  request.entityName = std::string(entity);
  request.predicate = Predicate::keyPath(key, PredicateOperator::equalTo, &run);
  request.sortDescriptors = std::move(order);
  request.fetchLimit = limit;
  request.returnsObjectsAsFaults = false;
  Expected<ObjectList> objects = run.managedObjectContext()->executeFetchRequest(request);
  std::vector<Spectrum*> spectra;
  if (!objects) {
    run.managedObjectContext()->noteReadError(objects.error().withContext(
        fmt::format("{}: its spectra could not be read for linking", run.objectID().uriRepresentation())));
    return spectra;
  }
  spectra.reserve(objects->size());
  for (ManagedObject* object : *objects)
    if (auto* spectrum = dynamic_cast<Spectrum*>(object)) spectra.push_back(spectrum);
  return spectra;
}

// Sets each spectrum's formerSpectrum to the one before it; calls visit for each with its
// predecessor, and reports progress every 50 spectra and for the remainder.
template <typename Visit>
void linkInOrder(const std::vector<Spectrum*>& spectra, ProgressManager* importManager, Visit visit) {
  if (importManager != nullptr) importManager->setMaximumIndicatorValue(static_cast<double>(spectra.size()));
  if (spectra.empty()) return;
  Spectrum* previous = nullptr;
  std::size_t count = 0;
  for (Spectrum* spectrum : spectra) {
    spectrum->setFormerSpectrum(previous);
    visit(*spectrum, previous);
    previous = spectrum;
    if (++count % linkingProgressStep == 0 && importManager != nullptr)
      importManager->incrementProgressbarBy(static_cast<double>(linkingProgressStep));
  }
  if (count % linkingProgressStep != 0 && importManager != nullptr)
    importManager->incrementProgressbarBy(static_cast<double>(count % linkingProgressStep));
}

// The length of the run: from its first start (0 when that is below one second) to the end of its
// last spectrum, or to one second after the last start when the end lies before it.
double runDuration(const std::vector<Spectrum*>& spectra) {
  if (spectra.size() == 1) return static_cast<double>(1.0f / 60.0f);
  const Spectrum& last = *spectra.back();
  double end = last.endX2().value_or(0.0);
  const double lastStart = static_cast<float>(spectrumStartTime(last));
  if (lastStart > end) end = lastStart + oneSecond;
  double begin = spectrumStartTime(*spectra.front());
  if (begin < oneSecond) begin = 0.0;
  return end - begin;
}

constexpr std::size_t fragmentCandidateLimit = 1000;
constexpr std::size_t fragmentSample = 10;

// A copy of model characterised on the sample; model itself, logged, when that fails.
std::shared_ptr<const SpectrumModel> characterized(const std::shared_ptr<const SpectrumModel>& model,
                                                   const std::vector<const SpectrumAccess*>& sample) {
  auto copy = std::make_shared<SpectrumModel>(*model);
  if (Expected<void> outcome = copy->characterizePeakShapeOfSpectra(sample); !outcome) {
    logError(storedLogCategory,
             fmt::format("The peak shape could not be characterised. Reason: {}", outcome.error().description()));
    return model;
  }
  return copy;
}

}  // namespace

void generateSerialSpectrumRelationshipWithImportManager(Chromatogram& run, ProgressManager* importManager) {
  const std::vector<Spectrum*> spectra = spectraInTimeOrder(run, "Spectrum", SpectrumSingle::Keys::chromatogramNative);
  double area = 0.0;
  linkInOrder(spectra, importManager, [&](const Spectrum& spectrum, const Spectrum* previous) {
    const double previousSum = previous != nullptr ? previous->ySum().value_or(0.0) : 0.0;
    const double previousStart = previous != nullptr ? spectrumStartTime(*previous) : 0.0;
    area += 0.5 * (spectrum.ySum().value_or(0.0) + previousSum) * (spectrumStartTime(spectrum) - previousStart);
  });
  if (spectra.empty()) return;
  // The walk counted a first step from time 0; the trapezoids run from the first spectrum on.
  const Spectrum& first = *spectra.front();
  if (spectra.size() == 1)
    area = first.ySum().value_or(0.0) / 60.0;
  else
    area -= 0.5 * first.ySum().value_or(0.0) * spectrumStartTime(first);
  run.setIntegratedIonCount(area);
  run.setNumberOfSpectra(static_cast<std::int64_t>(spectra.size()));
  run.setDuration(runDuration(spectra));
}

void generateSerialFragmentSpectrumRelationshipWithImportManager(Chromatogram& run, ProgressManager* importManager) {
  const std::vector<Spectrum*> spectra =
      spectraInTimeOrder(run, "FragmentSpectrum", SpectrumSingle::Keys::precursorChromatogram);
  linkInOrder(spectra, importManager, [](const Spectrum&, const Spectrum*) {});
}

void analyzeForDeltaTimeMin(Chromatogram& run) {
  double smallest = largestFloat;
  std::optional<double> previousStart;
  walkSerialLinks({.from = firstSpectrum(run), .limit = spectrumIndex(run)->size()}, [&](Spectrum& spectrum) {
    const double start = spectrumStartTime(spectrum);
    if (previousStart) {
      const double step = start - *previousStart;
      if (step > 0 && step < smallest) smallest = step;
    }
    previousStart = start;
    return true;
  });
  run.setDeltaTimeMin(smallest == largestFloat || smallest == 0 ? 0.001 : smallest);
}

void analyzeSpectrumPeaks(Chromatogram& run) {
  std::vector<Spectrum*> spectra;
  walkSerialLinks({.from = firstSpectrum(run), .limit = spectrumIndex(run)->size()}, [&](Spectrum& spectrum) {
    spectra.push_back(&spectrum);
    return true;
  });
  const std::shared_ptr<const SpectrumModel> model = run.spectrumModel();
  if (spectra.empty() || !model) return;
  const std::size_t segments = spectra.size() < 6 ? 1 : 6;
  const std::size_t length = spectra.size() / segments;
  std::vector<const SpectrumAccess*> sample;
  for (std::size_t segment = 0; segment < segments; ++segment) {
    std::vector<Spectrum*> part(spectra.begin() + static_cast<std::ptrdiff_t>(segment * length),
                                spectra.begin() + static_cast<std::ptrdiff_t>((segment + 1) * length));
    std::stable_sort(part.begin(), part.end(), lessIntense);
    for (std::size_t i = part.size() - std::min<std::size_t>(part.size(), 2); i < part.size(); ++i)
      sample.push_back(&part[i]->spectrumAccess());
  }
  run.setSpectrumModel(characterized(model, sample));
}

std::vector<Spectrum*> earliestFragmentSpectra(Chromatogram& run, std::size_t limit) {
  return spectraInTimeOrder(run, "FragmentSpectrum", SpectrumSingle::Keys::precursorChromatogram,
                            {SortDescriptor{"startX2"}, SortDescriptor{"ySum"}}, limit);
}

void analyzeFragmentSpectrumPeaks(Chromatogram& run) {
  const std::shared_ptr<const SpectrumModel> model = run.fragmentSpectrumModel();
  if (!model) return;
  std::vector<Spectrum*> candidates = earliestFragmentSpectra(run, fragmentCandidateLimit);
  if (candidates.empty()) return;
  std::stable_sort(candidates.begin(), candidates.end(), lessIntense);
  std::vector<const SpectrumAccess*> sample;
  for (std::size_t i = candidates.size() - std::min(candidates.size(), fragmentSample); i < candidates.size(); ++i)
    sample.push_back(&candidates[i]->spectrumAccess());
  run.setFragmentSpectrumModel(characterized(model, sample));
}

namespace {

// Visits every steps-th MS1 spectrum from the one at the earlier time to the last one starting at
// or before the later time (bounds in either order); false, after visiting some perhaps, when the
// run has no spectra or its links end before that one.
bool walkTraceSpectraFromTimeToTime(Chromatogram& run, double t1, double t2, std::uint64_t steps,
                                    const std::function<void(Spectrum&)>& visit) {
  if (steps == 0) steps = 1;
  const double earlier = std::min(t1, t2);
  const double later = std::max(t1, t2);
  Spectrum* low = spectrumAtTimePoint(run, earlier);
  Spectrum* high = spectrumAtTimePoint(run, later);
  if (low == nullptr) return false;
  Spectrum* last = high;
  if (high != nullptr && spectrumStartTime(*high) > later) last = high == low ? low : high->formerSpectrum();
  // None when last lies before low.
  std::uint64_t position = 0;
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(run);
  const SerialLinkWalkEnd end = walkSerialLinks({.from = low,
                                                 .through = last,
                                                 .limit = index->size(),
                                                 .releasesSpectra = true,
                                                 .upcoming = spectrumIDsFrom(*index, *low)},
                                                [&](Spectrum& spectrum) {
                                                  if (position++ % steps == 0) visit(spectrum);
                                                  return true;
                                                });
  return end != SerialLinkWalkEnd::endOfLinks;
}

// The run's MS1 spectra as traces read them, when they may be read by position: they agree with
// the run's time index, their links follow it and the run has the model they are decoded on; null
// otherwise (the traces then walk the links). Asked for on every trace: the store's shared rows are
// retired by any commit and never used while a context holds unsaved spectra, so a link changed
// since the last trace is seen; the agreement is judged again only when the rows or the index are
// new.
std::shared_ptr<const RunTraceSpectra> traceSpectraByPosition(Chromatogram& run,
                                                              const std::shared_ptr<const SpectrumTimeIndex>& index) {
  Expected<std::shared_ptr<const RunTraceSpectra>> spectra = RunTraceSpectra::fetchShared(run);
  if (!spectra) return nullptr;  // the walk reads them and notes why it cannot
  RunCaches& caches = run.caches();
  if (caches.traceSpectraFetched != *spectra || caches.traceSpectraIndex != index) {
    const bool agree = (*spectra)->linksFollowTimeOrder && (*spectra)->spectrumIDs == index->spectrumIDs &&
                       (*spectra)->startTimes == index->timeIndex;
    caches.traceSpectra = agree ? *spectra : nullptr;
    caches.traceSpectraFetched = *spectra;
    caches.traceSpectraIndex = index;
  }
  return caches.traceSpectra;
}

// The first and last position of a trace from the earlier to the later time, as the walk along
// the links finds them when the links follow the index. Requires: !index.empty().
std::pair<std::size_t, std::size_t> tracePositions(Chromatogram& run, const SpectrumTimeIndex& index, double earlier,
                                                   double later) {
  const std::vector<double>& times = index.timeIndex;
  const auto positionAt = [&](double t) -> std::size_t {
    if (times.front() >= t || index.size() == 1) return 0;
    return index.positionAtTimePoint(t, run.caches().lastAccessedSpectrumIndex);
  };
  const std::size_t low = positionAt(earlier);
  const std::size_t high = positionAt(later);
  if (times[high] > later) return {low, high == low ? low : high - 1};
  return {low, high};
}

// A stored spectrum's points as the sums read them: from the object itself when the context holds
// it loaded (its values and decoded points may differ from the stored ones), else from the fetched
// values and the shared bytes of its file.
class TraceSpectrumReader {
public:
  TraceSpectrumReader(Chromatogram& run, const TraceSpectraByPosition& open)
      : context_(*run.managedObjectContext()),
        spectra_(*open.spectra),
        spectraList_(open.spectra),
        model_(*open.model),
        files_(StoredPointsCache::shared().files(*open.library)) {}

  // The spectrum the context holds loaded at position, unless it holds nothing the stored row does
  // not: then it is read as stored, through the shared files, which give the same points.
  const Spectrum* loadedSpectrum(std::size_t position) const {
    ManagedObject* object = context_.objectRegisteredForID(spectra_.spectrumIDs[position]);
    const auto* spectrum = object != nullptr && !object->isFault() ? dynamic_cast<const Spectrum*>(object) : nullptr;
    return spectrum != nullptr && !readsAsStored(*spectrum, position) ? spectrum : nullptr;
  }

  StoredPointsSource source(std::size_t position) const {
    const StoredSpectrumFile& file = spectra_.files[position];
    return {.startX = file.startX,
            .endX = file.endX,
            .uncertaintyAt = [this](double x) { return xUncertaintyOfModelAtX(model_, x); },
            .all = [this, position] { return decoded(position, std::nullopt); },
            .around = [this, position](double lo, double hi) {
              return decoded(position, std::pair<double, double>(lo, hi));
            }};
  }

private:
  // Unchanged, stale in nothing the reads use, decoded on the run's model and without points in
  // memory (which the spectrum would sum instead of its file's).
  bool readsAsStored(const Spectrum& spectrum, std::size_t position) const {
    if (spectrum.hasChanges() || !spectrum.caches().dataArray.empty()) return false;
    if (spectrumStartTime(spectrum) != spectra_.startTimes[position]) return false;
    // The path, a copy, is compared last.
    const StoredSpectrumFile& stored = spectra_.files[position];
    if (spectrum.startX() != stored.startX || spectrum.endX() != stored.endX) return false;
    if (thresholdOfStoredSpectrum(spectrum.storedYMax(), spectrum.yMax()) != stored.threshold) return false;
    if (spectrum.describingSpectrumModel().get() != &model_) return false;
    const std::optional<std::string> path = spectrum.dataFileRelativePath();
    return path && !path->empty() && *path == stored.relativePath;
  }

  // As a spectrum decodes its file: no path, no file or no threshold give no points; a file that
  // cannot be read or decoded gives none either and is noted as the context's read error.
  std::vector<XYPoint> decoded(std::size_t position, std::optional<std::pair<double, double>> window) const {
    const StoredSpectrumFile& file = spectra_.files[position];
    if (file.relativePath.empty()) return {};
    Expected<std::shared_ptr<const KeptPointsFile>> kept =
        files_->readKept(file.relativePath, KeptFilePosition{spectraList_, position});
    if (!kept) {
      noteUnreadable(position, kept.error());
      return {};
    }
    if (*kept == nullptr || (*kept)->bytes().empty() || !file.threshold) return {};
    Expected<std::vector<XYPoint>> points =
        window ? (*kept)->decodeAround(*file.threshold, model_, window->first, window->second)
               : DataPointsCodec::decode((*kept)->bytes(), *file.threshold, model_);
    if (!points) {
      noteUnreadable(position, points.error());
      return {};
    }
    return std::move(*points);
  }

  void noteUnreadable(std::size_t position, const Error& error) const {
    context_.noteReadError(error.withContext(fmt::format("{}: the data points cannot be read",
                                                         spectra_.spectrumIDs[position].uriRepresentation())));
  }

  ManagedObjectContext& context_;
  const RunTraceSpectra& spectra_;
  std::shared_ptr<const void> spectraList_;  // names the files' list by position
  const SpectrumModel& model_;
  std::shared_ptr<const RunSpectrumFiles> files_;
};

using TraceSpectrumVisit = std::function<void(double time, const Spectrum* loaded, const StoredPointsSource& stored)>;

void visitTraceSpectrumAt(const TraceSpectraByPosition& open, const TraceSpectrumReader& reader, std::size_t position,
                          const TraceSpectrumVisit& visit) {
  const Spectrum* loaded = reader.loadedSpectrum(position);
  visit(loaded != nullptr ? spectrumStartTime(*loaded) : open.spectra->startTimes[position], loaded,
        loaded != nullptr ? StoredPointsSource{} : reader.source(position));
}

// Reads every steps-th MS1 spectrum of a trace by position (see traceSpectraByPosition): visit gets
// its start time and, when the context holds it loaded, the spectrum, else its stored points.
// False when the trace cannot be read so; the caller walks the links then.
bool readTraceSpectraByPosition(Chromatogram& run, double t1, double t2, std::uint64_t steps,
                                const TraceSpectrumVisit& visit) {
  const std::optional<TraceSpectraByPosition> open = openTraceSpectraByPosition(run);
  if (!open) return false;
  if (steps == 0) steps = 1;
  const auto [first, last] = tracePositions(run, *open->index, std::min(t1, t2), std::max(t1, t2));
  const TraceSpectrumReader reader(run, *open);
  for (std::size_t position = first; position <= last; position += steps)
    visitTraceSpectrumAt(*open, reader, position, visit);
  return true;
}

}  // namespace

std::optional<TraceSpectraByPosition> openTraceSpectraByPosition(Chromatogram& run) {
  TraceSpectraByPosition open;
  open.library = ProcessServices::dataLibraryOf(run.managedObjectContext());
  open.model = run.spectrumModel();
  if (open.library == nullptr || open.model == nullptr) return std::nullopt;
  open.index = spectrumIndex(run);
  if (open.index->empty()) return std::nullopt;
  open.spectra = traceSpectraByPosition(run, open.index);
  if (open.spectra == nullptr) return std::nullopt;
  return open;
}

std::vector<XYPoint> chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(Chromatogram& run, double x1,
                                                                                   double x2, double t1, double t2,
                                                                                   std::uint64_t steps) {
  std::vector<XYPoint> trace;
  const double lo = std::min(x1, x2);
  const double hi = std::max(x1, x2);
  const bool read = readTraceSpectraByPosition(
      run, t1, t2, steps, [&](double time, const Spectrum* loaded, const StoredPointsSource& stored) {
        trace.push_back({time, loaded != nullptr ? ySumOfStoredPointsBetweenXAndX(*loaded, lo, hi)
                                                 : ySumOfStoredPointsBetween(stored, lo, hi)});
      });
  if (read) return trace;
  const bool walked = walkTraceSpectraFromTimeToTime(run, t1, t2, steps, [&](Spectrum& spectrum) {
    trace.push_back({spectrumStartTime(spectrum), ySumOfStoredPointsBetweenXAndX(spectrum, lo, hi)});
  });
  if (!walked) trace.clear();
  return trace;
}

std::vector<std::vector<XYPoint>> chromatogramTracesOfXRangesBetweenTimeAndTime(Chromatogram& run,
                                                                                std::span<const XBounds> ranges,
                                                                                double t1, double t2) {
  std::vector<std::vector<XYPoint>> traces(ranges.size());
  if (ranges.empty()) return traces;
  const auto add = [&](double time, const std::vector<double>& sums) {
    for (std::size_t i = 0; i < ranges.size(); ++i) traces[i].push_back({time, sums[i]});
  };
  const bool read = readTraceSpectraByPosition(
      run, t1, t2, 1, [&](double time, const Spectrum* loaded, const StoredPointsSource& stored) {
        add(time, loaded != nullptr ? ySumsOfStoredPointsBetween(*loaded, ranges) : ySumsOfStoredPointsBetween(stored, ranges));
      });
  if (read) return traces;
  const bool walked = walkTraceSpectraFromTimeToTime(run, t1, t2, 1, [&](Spectrum& spectrum) {
    add(spectrumStartTime(spectrum), ySumsOfStoredPointsBetween(spectrum, ranges));
  });
  if (!walked)
    for (std::vector<XYPoint>& trace : traces) trace.clear();
  return traces;
}

std::vector<std::vector<XYPoint>> chromatogramTracesOfXRangesInTimeWindows(Chromatogram& run,
                                                                           std::span<const XRangeInTimeWindow> traces) {
  return chromatogramTracesOfXRangesInTimeWindows(
      run, traces, traces.empty() ? std::nullopt : openTraceSpectraByPosition(run));
}

std::vector<std::vector<XYPoint>> chromatogramTracesOfXRangesInTimeWindows(
    Chromatogram& run, std::span<const XRangeInTimeWindow> traces, const std::optional<TraceSpectraByPosition>& open) {
  std::vector<std::vector<XYPoint>> points(traces.size());
  if (!open || traces.empty()) {
    for (std::size_t i = 0; i < traces.size(); ++i)
      points[i] = chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
          run, traces[i].range.low, traces[i].range.high, traces[i].t1, traces[i].t2, 1);
    return points;
  }
  std::vector<std::pair<std::size_t, std::size_t>> positions;
  std::size_t first = open->index->size();
  std::size_t last = 0;
  for (const XRangeInTimeWindow& trace : traces) {
    positions.push_back(tracePositions(run, *open->index, std::min(trace.t1, trace.t2), std::max(trace.t1, trace.t2)));
    first = std::min(first, positions.back().first);
    last = std::max(last, positions.back().second);
  }
  const TraceSpectrumReader reader(run, *open);
  std::vector<std::size_t> covering;
  std::vector<XBounds> ranges;
  for (std::size_t position = first; position <= last; ++position) {
    covering.clear();
    ranges.clear();
    for (std::size_t i = 0; i < traces.size(); ++i)
      if (positions[i].first <= position && position <= positions[i].second) {
        covering.push_back(i);
        ranges.push_back(
            {std::min(traces[i].range.low, traces[i].range.high), std::max(traces[i].range.low, traces[i].range.high)});
      }
    if (covering.empty()) continue;
    visitTraceSpectrumAt(
        *open, reader, position, [&](double time, const Spectrum* loaded, const StoredPointsSource& stored) {
          const std::vector<double> sums = loaded != nullptr ? ySumsOfStoredPointsBetween(*loaded, ranges)
                                                             : ySumsOfStoredPointsBetween(stored, ranges);
          for (std::size_t k = 0; k < covering.size(); ++k) points[covering[k]].push_back({time, sums[k]});
        });
  }
  return points;
}

double determineElutionStartPoint(Chromatogram& run) {
  std::shared_ptr<ChromatogramPeakModel> model = run.chromatographicPeakModel();
  if (!model) return 0.0;
  Expected<double> start = model->determineElutionStartTime();
  return start ? *start : 0.0;
}

// The spectra are loaded ahead along the run's time index: in a child context each one read alone
// would be a request to the parent.
std::vector<XYPoint> basePeakChromatogramData(Chromatogram& run) {
  Spectrum* first = firstSpectrum(run);
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(run);
  return traceOfLinkedSpectra(first, run.spectrum().size(), LinkedSpectraValue::yMax,
                              first != nullptr ? spectrumIDsFrom(*index, *first) : std::span<const ManagedObjectID>());
}

}  // namespace tessivane
