// ChromatogramSerialSpectra - the serial links of a run's spectra, the measures taken along them and
// the traces read along them.
#include "stored/runs/ChromatogramSerialSpectra.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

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
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/LinkedSpectraTrace.h"
#include "stored/runs/SerialLinkWalk.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {
namespace {

constexpr std::size_t linkingProgressStep = 50;
constexpr double oneSecond = 1.0 / 60.0;  // in minutes

// The spectra of entity whose relationship key points at the run, by ascending start time, loaded;
// none when the fetch fails (noted as the context's read error).
std::vector<Spectrum*> spectraInTimeOrder(Chromatogram& run, std::string_view entity, std::string_view key) {
  FetchRequest request;
  request.entityName = std::string(entity);
  request.predicate = Predicate::keyPath(key, PredicateOperator::equalTo, &run);
  request.sortDescriptors = {SortDescriptor{"startX2"}};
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
    logError("Chromatogram",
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
    std::stable_sort(part.begin(), part.end(), [](const Spectrum* a, const Spectrum* b) {
      return a->ySum().value_or(0.0) < b->ySum().value_or(0.0);
    });
    for (std::size_t i = part.size() - std::min<std::size_t>(part.size(), 2); i < part.size(); ++i)
      sample.push_back(&part[i]->spectrumAccess());
  }
  run.setSpectrumModel(characterized(model, sample));
}

void analyzeFragmentSpectrumPeaks(Chromatogram& run) {
  const std::shared_ptr<const SpectrumModel> model = run.fragmentSpectrumModel();
  std::vector<SpectrumSingle*> candidates = run.fragmentSpectrum();
  if (!model || candidates.empty()) return;
  if (candidates.size() > fragmentCandidateLimit) candidates.resize(fragmentCandidateLimit);
  FetchRequest request;
  request.entityName = "FragmentSpectrum";
  request.includesSubentities = false;
  request.predicate = Predicate::andPredicate(
      {Predicate::keyPath(SpectrumSingle::Keys::precursorChromatogram, PredicateOperator::equalTo, &run),
       Predicate::withFormat("SELF IN %@", {candidates}).value_or(Predicate::falsePredicate())});
  request.sortDescriptors = {SortDescriptor{"ySum"}};
  request.fetchLimit = fragmentCandidateLimit;
  request.resultType = FetchRequest::ResultType::managedObjectID;
  Expected<std::vector<ManagedObjectID>> ids = run.managedObjectContext()->executeFetchRequestForObjectIDs(request);
  if (!ids || ids->empty()) return;
  std::vector<const SpectrumAccess*> sample;
  for (std::size_t i = ids->size() - std::min(ids->size(), fragmentSample); i < ids->size(); ++i)
    if (auto* spectrum = dynamic_cast<SpectrumSingle*>(run.managedObjectContext()->objectWithID((*ids)[i])))
      sample.push_back(&spectrum->spectrumAccess());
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

}  // namespace

std::vector<XYPoint> chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(Chromatogram& run, double x1,
                                                                                   double x2, double t1, double t2,
                                                                                   std::uint64_t steps) {
  std::vector<XYPoint> trace;
  const bool walked = walkTraceSpectraFromTimeToTime(run, t1, t2, steps, [&](Spectrum& spectrum) {
    trace.push_back(
        {spectrumStartTime(spectrum), ySumOfStoredPointsBetweenXAndX(spectrum, std::min(x1, x2), std::max(x1, x2))});
  });
  if (!walked) trace.clear();
  return trace;
}

std::vector<std::vector<XYPoint>> chromatogramTracesOfXRangesBetweenTimeAndTime(Chromatogram& run,
                                                                                std::span<const XBounds> ranges,
                                                                                double t1, double t2) {
  std::vector<std::vector<XYPoint>> traces(ranges.size());
  if (ranges.empty()) return traces;
  const bool walked = walkTraceSpectraFromTimeToTime(run, t1, t2, 1, [&](Spectrum& spectrum) {
    const double time = spectrumStartTime(spectrum);
    const std::vector<double> sums = ySumsOfStoredPointsBetween(spectrum, ranges);
    for (std::size_t i = 0; i < ranges.size(); ++i) traces[i].push_back({time, sums[i]});
  });
  if (!walked)
    for (std::vector<XYPoint>& trace : traces) trace.clear();
  return traces;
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
