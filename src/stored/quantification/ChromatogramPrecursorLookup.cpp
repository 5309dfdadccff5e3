// ChromatogramPrecursorLookup - which precursor selection of a run an m/z, a fragment or a fragment
// peak belongs to.
#include "stored/quantification/ChromatogramPrecursorLookup.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "numerics/FloatLimits.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/LogCategory.h"
#include "stored/PrecursorSelection.h"
#include "stored/quantification/FragmentCoveringPrecursors.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {
namespace {

// The start of every "smallest so far" search, and the intensity that stands for a missing peak.

// The selection among selections whose mz lies nearest to mz; selections without mz take no part.
template <typename Accepts>
PrecursorSelection* closestAmong(const std::vector<PrecursorSelection*>& selections, double mz, Accepts accepts) {
  PrecursorSelection* closest = nullptr;
  double smallestDistance = largestFloat;
  for (PrecursorSelection* selection : selections) {
    const std::optional<double> selectionMZ = selection->mz();
    if (!selectionMZ || !accepts(*selection)) continue;
    const double distance = std::fabs(*selectionMZ - mz);
    if (distance < smallestDistance) {
      smallestDistance = distance;
      closest = selection;
    }
  }
  return closest;
}

// A missing offset is a side of width 0.
bool isolationWindowHolds(const PrecursorSelection& selection, double mz) {
  const std::optional<double> selectionMZ = selection.mz();
  if (!selectionMZ) return false;
  return *selectionMZ - selection.selectionLowerOffset().value_or(0.0) <= mz &&
         mz < *selectionMZ + selection.selectionUpperOffset().value_or(0.0);
}

// Of several selections holding the m/z: the one whose (any) fragment spectrum reaches highest, or
// starts lowest; null when none has a fragment spectrum.
PrecursorSelection* preferredByFragmentRange(const std::vector<PrecursorSelection*>& candidates,
                                             bool preferringLargeFragments) {
  PrecursorSelection* preferred = nullptr;
  double best = preferringLargeFragments ? 0.0 : largestFloat;
  for (PrecursorSelection* candidate : candidates) {
    const std::vector<FragmentSpectrum*> spectra = candidate->fragmentSpectra();
    if (spectra.empty()) continue;
    const FragmentSpectrum& spectrum = *spectra.front();
    if (preferringLargeFragments) {
      const double end = spectrum.endX().value_or(0.0);
      if (end > best) {
        best = end;
        preferred = candidate;
      }
    } else {
      const double start = spectrum.startX().value_or(largestFloat);
      if (start < best) {
        best = start;
        preferred = candidate;
      }
    }
  }
  return preferred;
}

// The fragment peak all candidates are compared on: where it lies in the current fragment spectrum,
// how intense it is there, and where and how closely it is looked for in the neighbours.
struct ReferencePeak {
  double x = 0.0;
  double intensity = 0.0;
  Interval searchWindow;
  double tolerance = 0.0;

  // The intensity of the peak in a neighbouring spectrum: its most intense point of the search
  // window when that lies within the tolerance of x; largestFloat (no match) otherwise.
  double intensityIn(const FragmentSpectrum& neighbour) const {
    const std::vector<XYPoint> extrema = yExtremaBetweenXAndX(neighbour, searchWindow.location, searchWindow.end());
    if (extrema.empty()) return largestFloat;
    const XYPoint& highest = extrema.back();
    return std::fabs(highest.x - x) < tolerance ? highest.y : largestFloat;
  }
};

// The most intense point of xRange in spectrum with the tolerances of model; nullopt when the
// spectrum has no point there.
std::optional<ReferencePeak> referencePeakIn(const FragmentSpectrum& spectrum, Interval xRange,
                                             const SpectrumModel& model) {
  const std::vector<XYPoint> extrema = yExtremaBetweenXAndX(spectrum, xRange.location, xRange.end());
  if (extrema.empty()) return std::nullopt;
  ReferencePeak peak;
  peak.x = extrema.back().x;
  peak.intensity = extrema.back().y;
  const double uncertainty = model.xUncertaintyAtX(peak.x);
  peak.tolerance = 3.0 * uncertainty;
  peak.searchWindow = Interval{peak.x - 3.0 * uncertainty, 8.0 * uncertainty};
  if (const std::optional<Interval> extension = model.peakExtensionWithMaximumAtX(peak.x)) {
    peak.searchWindow = *extension;
    peak.tolerance = std::min(peak.tolerance, extension->length / 3.0);
  }
  return peak;
}

// What the neighbours of the current fragment spectrum among one candidate's fragment spectra show.
struct NeighbourIntensities {
  PrecursorSelection* precursor = nullptr;
  double intensityUp = largestFloat;    // in the next fragment spectrum
  double intensityDown = largestFloat;  // in the previous one
};

// Which neighbours every candidate is compared on; a side one candidate lacks is dropped for all.
struct ComparedSides {
  bool after = true;
  bool before = true;
};

std::size_t positionOf(const std::vector<FragmentSpectrum*>& spectra, const FragmentSpectrum* spectrum) {
  for (std::size_t i = 0; i < spectra.size(); ++i)
    if (spectra[i] == spectrum) return i;
  return spectra.size();
}

// The candidate's fragment spectra within one peak width of time, else within three; empty when
// it has none there.
std::vector<FragmentSpectrum*> fragmentSpectraAround(PrecursorSelection& candidate, double time, double peakWidth) {
  for (double widths : {1.0, 3.0}) {
    std::optional<std::vector<FragmentSpectrum*>> spectra =
        candidate.fragmentSpectraBetweenTimeAndTime(time - widths * peakWidth, time + widths * peakWidth);
    if (spectra && !spectra->empty()) return std::move(*spectra);
  }
  return {};
}

NeighbourIntensities compareNeighbours(PrecursorSelection& candidate, const std::vector<FragmentSpectrum*>& spectra,
                                       const FragmentSpectrum& current, const ReferencePeak& peak,
                                       ComparedSides& sides) {
  NeighbourIntensities record{&candidate};
  const std::size_t n = spectra.size();
  const std::size_t i = positionOf(spectra, &current);
  if (sides.after) {
    if (i + 1 < n)
      record.intensityUp = peak.intensityIn(*spectra[i + 1]);
    else
      sides.after = false;
  }
  if (sides.before) {
    if (0 < i && i < n)
      record.intensityDown = peak.intensityIn(*spectra[i - 1]);
    else
      sides.before = false;
  }
  return record;
}

// The precursor of the record whose compared sides differ least from the reference intensity.
PrecursorSelection* closestMatch(const std::vector<NeighbourIntensities>& records, ComparedSides sides,
                                 double referenceIntensity) {
  PrecursorSelection* best = nullptr;
  double bestScore = largestFloat;
  for (const NeighbourIntensities& record : records) {
    double score = -1.0;
    if (sides.before) score = std::fabs(record.intensityDown - referenceIntensity);
    if (sides.after) {
      const double difference = std::fabs(record.intensityUp - referenceIntensity);
      score = score == -1.0 ? difference : score + difference;
    }
    if (score < bestScore) {
      bestScore = score;
      best = record.precursor;
    }
  }
  return best;
}

}  // namespace

PrecursorSelection* closestPrecursorTo(const Chromatogram& run, double mz) {
  return closestAmong(run.precursorSelections(), mz, [](const PrecursorSelection&) { return true; });
}

PrecursorSelection* closestPrecursorToCoveringFragment(const Chromatogram& run, double mz, double fragmentMZ) {
  return FragmentCoveringPrecursors(run).closestTo(mz, fragmentMZ);
}

PrecursorSelection* precursorSelectionCoveringPreferringLargeFragments(const Chromatogram& run, double mz,
                                                                       bool preferringLargeFragments) {
  std::vector<PrecursorSelection*> candidates;
  for (PrecursorSelection* selection : run.precursorSelections())
    if (isolationWindowHolds(*selection, mz)) candidates.push_back(selection);
  if (candidates.size() == 1) return candidates.front();
  PrecursorSelection* preferred =
      candidates.empty() ? nullptr : preferredByFragmentRange(candidates, preferringLargeFragments);
  return preferred != nullptr ? preferred : closestPrecursorTo(run, mz);
}

std::vector<PrecursorSelection*> precursorsWithMZUpperOffsetLowerOffset(Chromatogram& run, std::optional<double> mz,
                                                                        std::optional<double> upperOffset,
                                                                        std::optional<double> lowerOffset) {
  if (!mz || run.managedObjectContext() == nullptr) return {};
  std::vector<Predicate> conditions{
      Predicate::keyPath(PrecursorSelection::Keys::chromatogram, PredicateOperator::equalTo, &run),
      Predicate::keyPath(PrecursorSelection::Keys::mz, PredicateOperator::equalTo, *mz)};
  if (upperOffset)
    conditions.push_back(
        Predicate::keyPath(PrecursorSelection::Keys::selectionUpperOffset, PredicateOperator::equalTo, *upperOffset));
  if (lowerOffset)
    conditions.push_back(
        Predicate::keyPath(PrecursorSelection::Keys::selectionLowerOffset, PredicateOperator::equalTo, *lowerOffset));
  FetchRequest request;
  request.entityName = "PrecursorSelection";
  request.predicate = Predicate::andPredicate(std::move(conditions));
  Expected<ObjectList> objects = run.managedObjectContext()->executeFetchRequest(request);
  if (!objects) {
    logError(storedLogCategory,
             fmt::format("Precursor selections could not be fetched: {}", objects.error().message()));
    return {};
  }
  std::vector<PrecursorSelection*> selections;
  for (ManagedObject* object : *objects)
    if (auto* selection = dynamic_cast<PrecursorSelection*>(object)) selections.push_back(selection);
  return selections;
}

// The timePoint only stands for the time of a missing fragment spectrum, which leaves no candidates;
// the answer is then null whatever the time.
PrecursorSelection* precursorForMaxFragmentInXRangeForFragmentSpectrumOrAtTimePoint(Chromatogram& run, Interval xRange,
                                                                                    FragmentSpectrum* fragmentSpectrum,
                                                                                    [[maybe_unused]] double timePoint) {
  if (fragmentSpectrum == nullptr) return nullptr;
  const std::vector<PrecursorSelection*> candidates = fragmentSpectrum->precursorSelections();
  if (candidates.size() <= 1) return candidates.empty() ? nullptr : candidates.front();
  const double startTime = fragmentSpectrum->startX2().value_or(0.0);
  const double middleTime = (startTime + fragmentSpectrum->endX2().value_or(0.0)) * 0.5;
  const FragmentSpectrum* current = fragmentSpectrumAtTimePointForPrecursors(run, middleTime, candidates);
  const std::shared_ptr<const SpectrumModel> model = fragmentSpectrum->spectrumModel();
  const std::shared_ptr<ChromatogramPeakModel> peakModel = run.chromatographicPeakModel();
  if (current == nullptr || !model || !peakModel) return nullptr;
  const std::optional<ReferencePeak> peak = referencePeakIn(*current, xRange, *model);
  if (!peak) return nullptr;
  const double peakWidth = peakModel->peakWidthEstimationAtTime(startTime);
  ComparedSides sides;
  std::vector<NeighbourIntensities> records;
  for (PrecursorSelection* candidate : candidates) {
    const std::vector<FragmentSpectrum*> spectra = fragmentSpectraAround(*candidate, startTime, peakWidth);
    if (!spectra.empty()) records.push_back(compareNeighbours(*candidate, spectra, *current, *peak, sides));
  }
  if (!sides.after && !sides.before) return nullptr;
  return closestMatch(records, sides, peak->intensity);
}

std::vector<ManagedObjectID> fragmentSpectrumIDsFromTimeToTimeForPrecursor(Chromatogram& run, double t1, double t2,
                                                                           PrecursorSelection* precursor) {
  if (precursor == nullptr) {
    const std::vector<PrecursorSelection*> selections = run.precursorSelections();
    if (selections.size() != 1) return {};
    precursor = selections.front();
  }
  return precursor->fragmentSpectrumIDsBetweenTimeAndTime(t1, t2).value_or(std::vector<ManagedObjectID>{});
}

}  // namespace tessivane
