// ChromatogramExtraction - extracted ion chromatograms of a run: spectrum windows of a time range,
// the chromatogram of a range list, of a peptide, of a precursor with its fragments, and the
// fragment chromatogram points.
#include "stored/extraction/ChromatogramExtraction.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "numerics/chemistry/PeptideModel.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ErrorCodes.h"
#include "stored/FragmentSpectrum.h"
#include "stored/LogCategory.h"
#include "stored/Spectrum.h"
#include "stored/extraction/PrecursorFragmentExtraction.h"
#include "stored/extraction/RangeListExtraction.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/LinkedSpectraTrace.h"
#include "stored/runs/SerialLinkWalk.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {
namespace {

// The spectra along the serial links from first up to and including last (or the end of the
// chain), at most as many as index holds; those index lists from first on, through last when it
// lists last after first, are loaded ahead.
std::vector<Spectrum*> walkFromTo(Spectrum* first, const Spectrum* last, const SpectrumTimeIndex& index) {
  // The load-ahead list is a view into the index, starting at first. It only tells the walk what
  // to load early; which spectra end up in the window is decided by the links.
  std::span<const ManagedObjectID> upcoming = spectrumIDsFrom(index, *first);
  if (last != nullptr && !upcoming.empty()) {
    const std::span<const ManagedObjectID> fromLast = spectrumIDsFrom(index, *last);
    // Both spans run to the end of the index, so the difference of their sizes is the distance
    // from first to last. With 8 IDs from first on and 5 from last on, 8 - 5 + 1 = 4 IDs remain,
    // last included. A last that lies before first has the longer span, and the list then stays
    // uncut.
    if (!fromLast.empty() && fromLast.size() <= upcoming.size())
      upcoming = upcoming.first(upcoming.size() - fromLast.size() + 1);
  }
  std::vector<Spectrum*> window;
  // The limit ends the walk even if the links form a loop or last is never met.
  walkSerialLinks({.from = first, .through = last, .limit = index.size(), .upcoming = upcoming},
                  [&](Spectrum& spectrum) {
                    window.push_back(&spectrum);
                    return true;
                  });
  return window;
}

// The window of [tmin, tmax] given the run's lookup: the spectrum at tmin up to the one at tmax,
// stepping back once when that starts after tmax.
struct WindowEnds {
  // Not null in a value that windowEnds returns.
  Spectrum* first = nullptr;
  Spectrum* last = nullptr;  // null: to the end of the links
};

// Shared by the MS1 and the fragment windows, which differ only in the lookup passed in. Answers
// nullopt when a time is not a number or the lookup finds nothing at the earlier time; callers
// turn that into an empty window.
template <typename Lookup>
std::optional<WindowEnds> windowEnds(double t1, double t2, Lookup spectrumAt) {
  // Tested before min and max, whose result with a NaN depends on the order of the arguments.
  if (std::isnan(t1) || std::isnan(t2)) return std::nullopt;
  const double tmin = std::min(t1, t2);
  const double tmax = std::max(t1, t2);
  Spectrum* first = spectrumAt(tmin);
  if (first == nullptr) return std::nullopt;
  Spectrum* last = spectrumAt(tmax);
  // For the times 3.0 and 5.0, if the lookup at 5.0 gives a spectrum starting at 5.02, the window
  // ends at the one before it. When both lookups give the same spectrum it is kept even if it
  // starts after tmax: stepping back would put last before first, and the walk forward from first
  // would not meet it.
  if (last != nullptr && last != first && spectrumStartTime(*last) > tmax) last = last->formerSpectrum();
  return WindowEnds{first, last};
}

// index and spectrumAt must belong to the same chain, both of the run's spectra or both of its
// fragment spectra, because the index supplies the walk's limit and load-ahead IDs for the spectra
// the lookup finds.
template <typename Lookup>
std::vector<Spectrum*> spectrumWindow(double t1, double t2, const SpectrumTimeIndex& index, Lookup spectrumAt) {
  const std::optional<WindowEnds> ends = windowEnds(t1, t2, spectrumAt);
  if (!ends) return {};
  return walkFromTo(ends->first, ends->last, index);
}

// The peak and isotope thresholds of a peptide's extracted isotope peaks.
constexpr double peptidePeakThreshold = 0.5;
constexpr double peptideIsotopeThreshold = 0.5;
constexpr std::int64_t peptideChromatogramErrorCode = StoredErrorCodes::code("peptideChromatogramNotGenerated");

// A step of 0 would divide by zero and never advance the loop in the fragment chromatogram below,
// so it becomes 1.
std::uint64_t samplingStep(std::uint64_t steps) {
  return steps == 0 ? 1 : steps;
}

// A run whose flag is not set counts as one without parallel fragmentation.
bool hasParallelFragmentation(const Chromatogram& run) {
  return run.parallelFragmentation().value_or(false);
}

// The range list of a peptide's isotope peaks; nullopt when the model cannot make one (an unlabelled
// peptide's error is logged).
std::optional<MzRangeList> peptideRanges(Chromatogram& run, double mass, std::int64_t charge, double degreeOf18OLabel) {
  std::shared_ptr<const SpectrumModel> spectrumModel = run.spectrumModel();
  if (spectrumModel == nullptr) return std::nullopt;
  const Spectrum* first = firstSpectrum(run);
  // The model takes its spectrum access from the run's first spectrum; a run without spectra gets
  // the null spectrum, so a range list can still be asked for.
  const PeptideModel model(spectrumModel,
                           first != nullptr ? first->sharedSpectrumAccess() : SpectrumSingle::nullSpectrum());
  // Zero, negative and NaN degrees all fail this test and take the unlabelled path.
  if (degreeOf18OLabel > 0.0) {
    Expected<MzRangeList> labelled = model.isotopePeakExtensionsForPeptideMassDegreeOf18OLabel(
        mass, charge, degreeOf18OLabel, peptidePeakThreshold, peptideIsotopeThreshold, nullptr);
    if (!labelled) return std::nullopt;
    return std::move(*labelled);
  }
  Interval largestIsotope;
  Expected<MzRangeList> ranges = model.isotopePeakExtensionsForPeptideMass(mass, charge, peptidePeakThreshold,
                                                                           peptideIsotopeThreshold, &largestIsotope);
  if (!ranges) {
    const Error error = customErrorWithDomainCodeErrorMessage(ranges.error(), std::string(tessivaneErrorDomain),
                                                              peptideChromatogramErrorCode,
                                                              "Error when generating a peptide chromatogram.");
    logError(storedLogCategory, error.description());
    return std::nullopt;
  }
  return std::move(*ranges);
}

}  // namespace

std::vector<Spectrum*> spectrumWindowFromTimeToTime(Chromatogram& run, double t1, double t2) {
  // Holding the shared pointer for the whole call keeps the index alive while the walk uses views
  // into it.
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(run);
  return spectrumWindow(t1, t2, *index, [&run](double t) { return spectrumAtTimePoint(run, t); });
}

// Looks up the two ends as the spectrum window does, then copies the IDs between them straight
// from the index. Only when that is not possible does it walk the links, which brings in the
// spectra themselves.
std::vector<ManagedObjectID> spectrumIDWindowFromTimeToTime(Chromatogram& run, double t1, double t2) {
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(run);
  const std::optional<WindowEnds> ends =
      windowEnds(t1, t2, [&run](double t) { return spectrumAtTimePoint(run, t); });
  if (!ends) return {};
  // Without a last spectrum the window runs to the end of the links, which only the walk can
  // follow.
  if (ends->last != nullptr) {
    const std::span<const ManagedObjectID> from = spectrumIDsFrom(*index, *ends->first);
    // The search starts at first, so a last that the index lacks or lists earlier is not found and
    // the walk decides. When last is first, the result is that single ID.
    const auto through = std::find(from.begin(), from.end(), ends->last->objectID());
    if (through != from.end()) return std::vector<ManagedObjectID>(from.begin(), through + 1);
  }
  std::vector<ManagedObjectID> ids;
  for (Spectrum* spectrum : walkFromTo(ends->first, ends->last, *index)) ids.push_back(spectrum->objectID());
  return ids;
}

std::vector<Spectrum*> fragmentSpectrumWindowFromTimeToTime(Chromatogram& run, double t1, double t2) {
  const std::shared_ptr<const SpectrumTimeIndex> index = fragmentSpectrumIndex(run);
  return spectrumWindow(t1, t2, *index,
                        [&run](double t) -> Spectrum* { return fragmentSpectrumAtTimePoint(run, t); });
}

namespace {

// Notes an extraction that failed other than by cancellation as the run's context's read error.
void noteFailedExtraction(Chromatogram& run, const Error& error, double tmin, double tmax) {
  // A cancelled extraction says nothing about whether the data can be read, so it leaves no read
  // error on the context.
  if (error.is(Error::Code::cancelled)) return;
  run.managedObjectContext()->noteReadError(error.withContext(
      fmt::format("{}: no extracted chromatogram from {} to {}", run.objectID().uriRepresentation(), tmin, tmax)));
}

}  // namespace

std::optional<ChromatographicDataPoints> chromatographicDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(
    Chromatogram& run, std::span<const IsotopePeakExtension> ranges, double t1, double t2, std::uint64_t steps) {
  if (ranges.empty() || std::isnan(t1) || std::isnan(t2)) return std::nullopt;
  // Sorts the bounds, then raises negative ones to 0: times 5 and -2 give the window 0 to 5, and
  // two negative times give 0 to 0.
  const double tmin = std::max(std::min(t1, t2), 0.0);
  const double tmax = std::max(std::max(t1, t2), 0.0);
  const RangeListExtraction extraction(run, ranges, samplingStep(steps));
  // The path is chosen from the window alone here, and both paths answer the same type, so callers
  // cannot tell which one ran.
  Expected<ChromatographicDataPoints> points = extraction.takesLongWindowPath(tmin, tmax)
                                                   ? extraction.chunkedPath(tmin, tmax)
                                                   : extraction.directPath(tmin, tmax);
  if (!points) {
    noteFailedExtraction(run, points.error(), tmin, tmax);
    return std::nullopt;
  }
  return std::move(*points);
}

// The result has one slot for each list, in the order of lists, and each slot starts as nullopt.
// Empty lists are left out of the reading and keep that value.
std::vector<std::optional<ChromatographicDataPoints>> chromatographicDataPointsOfRangeListsFromTimeToTimeWithSamplingSteps(
    Chromatogram& run, std::span<const MzRangeList> lists, double t1, double t2, std::uint64_t steps) {
  std::vector<std::optional<ChromatographicDataPoints>> points(lists.size());
  if (std::isnan(t1) || std::isnan(t2)) return points;
  const double tmin = std::max(std::min(t1, t2), 0.0);
  const double tmax = std::max(std::max(t1, t2), 0.0);
  // For lists A, empty, B this becomes 0, 2 while read holds A, B; the result for B at index 1
  // then goes back to slot 2.
  std::vector<std::size_t> positions;  // of the lists that are read
  std::vector<std::span<const IsotopePeakExtension>> read;
  for (std::size_t i = 0; i < lists.size(); ++i)
    if (!lists[i].empty()) {
      positions.push_back(i);
      read.emplace_back(lists[i]);
    }
  // Reading together pays only for two or more lists over a window read in chunks. The window is
  // common to all lists, so the first one answers the question for the rest.
  if (read.size() < 2 || !RangeListExtraction(run, read.front(), samplingStep(steps)).takesLongWindowPath(tmin, tmax)) {
    // The original times are passed on, since the single-list function sorts and clamps them
    // itself.
    for (const std::size_t i : positions)
      points[i] = chromatographicDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(run, lists[i], t1, t2, steps);
    return points;
  }
  Expected<std::vector<ChromatographicDataPoints>> extracted =
      RangeListExtraction::chunkedPaths(run, read, samplingStep(steps), tmin, tmax);
  if (!extracted) {
    // One failure is noted once for the whole read, and every slot stays nullopt.
    noteFailedExtraction(run, extracted.error(), tmin, tmax);
    return points;
  }
  for (std::size_t j = 0; j < positions.size(); ++j) points[positions[j]] = std::move((*extracted)[j]);
  return points;
}

// Sorts the requests into three groups: those without points keep nullopt, long windows are read
// alone at once, and the remaining ones are gathered for one common walk. Results go back to the
// position of their request.
std::vector<std::optional<ChromatographicDataPoints>> chromatographicDataPointsInTimeWindows(
    Chromatogram& run, std::span<const RangeListInTimeWindow> requests) {
  std::vector<std::optional<ChromatographicDataPoints>> points(requests.size());
  const auto readAlone = [&](std::size_t i) {
    points[i] = chromatographicDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(run, requests[i].ranges,
                                                                                   requests[i].t1, requests[i].t2, 1);
  };
  std::vector<std::size_t> together;  // the requests read together
  std::vector<RangeListExtraction::WindowedRanges> windows;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const RangeListInTimeWindow& request = requests[i];
    if (request.ranges.empty() || std::isnan(request.t1) || std::isnan(request.t2)) continue;  // no points
    const double tmin = std::max(std::min(request.t1, request.t2), 0.0);
    const double tmax = std::max(std::max(request.t1, request.t2), 0.0);
    if (RangeListExtraction(run, request.ranges, 1).takesLongWindowPath(tmin, tmax)) {
      readAlone(i);
      continue;
    }
    // together and windows grow in step, so entry j of the common read belongs to request
    // together[j]. With three requests of which the second is long, together is 0, 2.
    together.push_back(i);
    windows.push_back({request.ranges, tmin, tmax});
  }
  if (windows.empty()) return points;
  // A window the walk does not hold, or all of them after a failure, alone: each notes what it
  // could not read.
  Expected<std::vector<std::optional<ChromatographicDataPoints>>> read = RangeListExtraction::directPaths(run, windows);
  for (std::size_t j = 0; j < together.size(); ++j)
    if (read && (*read)[j])
      points[together[j]] = std::move((*read)[j]);
    else
      readAlone(together[j]);
  return points;
}

// Works in two stages: the peptide model turns mass and charge into a range list, and that list is
// then extracted like any other. A mass or charge that is refused ends the call before a spectrum
// of the window is read.
std::optional<ChromatographicDataPoints>
peptideChromatogramDataPointsForMassChargeStateDegreeOf18OLabelFromTimeToTimeWithSamplingSteps(
    Chromatogram& run, double mass, std::int64_t charge, double degreeOf18OLabel, double t1, double t2,
    std::uint64_t steps) {
  std::optional<MzRangeList> ranges = peptideRangeListForMassChargeStateDegreeOf18OLabel(run, mass, charge, degreeOf18OLabel);
  if (!ranges) return std::nullopt;
  return chromatographicDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(run, *ranges, t1, t2, steps);
}

std::optional<ChromatographicDataPoints> peptideChromatogramDataPointsForMassChargeStateFromTimeToTimeWithSamplingSteps(
    Chromatogram& run, double mass, std::int64_t charge, double t1, double t2, std::uint64_t steps) {
  return peptideChromatogramDataPointsForMassChargeStateDegreeOf18OLabelFromTimeToTimeWithSamplingSteps(
      run, mass, charge, 0.0, t1, t2, steps);
}

std::optional<MzRangeList> peptideRangeListForMassChargeState(Chromatogram& run, double mass, std::int64_t charge) {
  return peptideRangeListForMassChargeStateDegreeOf18OLabel(run, mass, charge, 0.0);
}

std::optional<MzRangeList> peptideRangeListForMassChargeStateDegreeOf18OLabel(Chromatogram& run, double mass,
                                                                             std::int64_t charge,
                                                                             double degreeOf18OLabel) {
  // Written as a negated comparison so that a NaN mass is refused too; the second test refuses an
  // infinite one.
  if (!(mass > 0.0) || !std::isfinite(mass) || charge <= 0) return std::nullopt;
  return peptideRanges(run, mass, charge, degreeOf18OLabel);
}

std::optional<ChromatographicDataPoints>
chromatographicDataPointsFromXToXAndFragmentXRangesFromTimeToTimeWithSamplingSteps(
    Chromatogram& run, double x1, double x2, std::span<const Interval> fragmentRanges, double t1, double t2,
    std::uint64_t steps) {
  // Both pairs of bounds may come in either order and are sorted below. Unlike in the range list
  // extraction, negative times are not raised to 0 here.
  if (!hasParallelFragmentation(run) || std::isnan(t1) || std::isnan(t2)) return std::nullopt;
  const PrecursorFragmentExtraction extraction(run, std::min(x1, x2), std::max(x1, x2), fragmentRanges,
                                               samplingStep(steps));
  return extraction.extract(std::min(t1, t2), std::max(t1, t2));
}

std::vector<XYPoint> fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(Chromatogram& run, double x1,
                                                                                           double x2, double t1,
                                                                                           double t2,
                                                                                           std::uint64_t steps) {
  if (!hasParallelFragmentation(run)) return {};
  const std::vector<Spectrum*> window = fragmentSpectrumWindowFromTimeToTime(run, t1, t2);
  const std::uint64_t step = samplingStep(steps);
  std::vector<XYPoint> points;
  // Reserves the rounded-up quotient, the exact number of points: 10 spectra at step 3 give 3 + 1
  // = 4, from positions 0, 3, 6 and 9.
  points.reserve(window.size() / step + (window.size() % step != 0 ? 1 : 0));
  for (std::size_t position = 0; position < window.size(); position += step) {
    const Spectrum& spectrum = *window[position];
    // A spectrum without a start time still yields a point, placed at time 0.
    points.push_back(
        {spectrum.startX2().value_or(0.0), ySumBetweenXAndX(spectrum, std::min(x1, x2), std::max(x1, x2))});
  }
  return points;
}

}  // namespace tessivane
