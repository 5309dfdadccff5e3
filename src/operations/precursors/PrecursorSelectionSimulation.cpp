// PrecursorSelectionSimulation - the simulated top-N precursor selection over a run's MS1 spectra.
#include "operations/precursors/PrecursorSelectionSimulation.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "numerics/chemistry/NullSpectrum.h"
#include "numerics/spectrum/GridXTable.h"
#include "numerics/spectrum/SpectrumAccess.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "operations/precursors/PrecursorSelectionSpectra.h"

namespace tessivane {
namespace {

// The grid x of the m/z window and of the patterns its candidates reach out to, shared with the
// decodes of the run's spectra: the charge determinations read it for every model peak.
std::shared_ptr<const GridXTable> windowGridX(const SpectrumModel& model, const PrecursorSelectionSettings& settings) {
  // A peak at the window's edge has its charge determined from points outside the window, so the
  // table reaches 12 further on each side: a window of 400 to 1200 is covered from 388 to 1212.
  const std::uint64_t low = model.indexForX(settings.lowerMZLimit - PrecursorSelectionSimulation::chargeDeterminationReach);
  const std::uint64_t high =
      model.indexForX(settings.upperMZLimit + PrecursorSelectionSimulation::chargeDeterminationReach);
  // The smaller index is passed first whichever limit it came from, so nothing here relies on the
  // index rising with m/z.
  return GridXTable::tableCovering(model.xForIndexFunction(), model.axisCoefficients(), std::min(low, high),
                                   std::max(low, high));
}

}  // namespace

// The members are initialized in the order of their declaration: peptideModel_ is built from
// model_ and nullSpectrum_ and must stay declared after them. The body reads settings_, as the
// parameter has been moved from.
PrecursorSelectionSimulation::PrecursorSelectionSimulation(PrecursorSelectionSettings settings,
                                                           std::shared_ptr<const SpectrumModel> model)
    : settings_(std::move(settings)), model_(std::move(model)), nullSpectrum_(std::make_shared<NullSpectrum>()),
      peptideModel_(model_, nullSpectrum_),
      chargeDetermination_([](const PeptideModel& model, std::size_t index, std::span<const XYPoint> points,
                              double& firstIsotope, FitWorkObjects& workObjects) {
        return model.chargeStateOfPeakWithMaximumAtIndexOfSpectrumData(index, points, firstIsotope, workObjects);
      }) {
  for (double mz : settings_.precursorExclusionValues) exclusions_.addPermanentExclusion(*model_, mz);
  peptideModel_.setGridXTable(windowGridX(*model_, settings_));
}

Expected<PrecursorSelectionSimulation::WalkResult> PrecursorSelectionSimulation::walk(
    PrecursorSelectionSpectra& spectra, const StepObserver& observer) {
  if (Expected<void> allocated = allocateWorkObjects(); !allocated) return unexpected(allocated.error());
  WalkResult result;
  const std::size_t count = spectra.count();
  std::size_t position = 0;
  while (position < count) {
    const auto stepStart = std::chrono::steady_clock::now();
    const double t = spectra.timeAt(position);
    exclusions_.expire(t);
    // Stays empty when the read fails before the block is called; the walk then goes on with the
    // next spectrum.
    std::vector<SelectedPrecursor> selected;
    Expected<void> examined = spectra.examineSpectrumAt(
        position, [&](const std::shared_ptr<const SpectrumAccess>& spectrum, std::span<const XYPoint> points) {
          selected = selectPrecursorsFromSpectrum(spectrum, points, t);
        });
    // A read that ended because the caller was cancelled is no error: the walk ends below.
    if (!examined && !examined.error().is(Error::Code::cancelled)) errors_.push_back(examined.error());
    // The dynamic exclusions are added after the spectrum is done; while it is examined,
    // selectPrecursorsFromSpectrum() keeps its own set.
    excludeSelectedPrecursors(selected, t);
    selectedPrecursors_.insert(selectedPrecursors_.end(), selected.begin(), selected.end());

    // The instrument records the fragment spectra; the MS1 spectra meanwhile are not examined.
    const double resumeTime =
        t + static_cast<double>(selected.size()) * settings_.acquisitionTimePerFragmentSpectrum / 60.0;
    // Moves on by at least one spectrum, also when nothing was selected. With 4 selections of 1 s
    // at t = 10 min the instrument is free at about 10.067: spectra at 10.02 and 10.05 are passed
    // over and one at 10.08 is next. A spectrum exactly at the resume time is examined.
    std::size_t next = position + 1;
    while (next < count && spectra.timeAt(next) < resumeTime) ++next;
    ++result.spectraInvestigated;
    // Added before the observer is called, so its time is not counted.
    result.calculationTime += std::chrono::steady_clock::now() - stepStart;
    if (observer && !observer(next)) break;
    position = next;
  }
  return result;
}

Expected<void> PrecursorSelectionSimulation::allocateWorkObjects() {
  // Both walk() and selectPrecursorsFromSpectrum() call this, as the latter can be used without a
  // walk; later calls find the objects made.
  if (workObjects_) return {};
  Expected<FitWorkObjects> allocated =
      FitWorkObjects::allocateForFittingFunction(FittingFunction::isotopeShapeFitFunction);
  if (!allocated) return unexpected(allocated.error());
  workObjects_ = std::move(*allocated);
  return {};
}

std::vector<PrecursorSelectionSimulation::Candidate> PrecursorSelectionSimulation::candidatesOfWindow(
    std::span<const XYPoint> points, const GridIndexSet& excluded, bool& anyAtThreshold) const {
  anyAtThreshold = false;
  // Both limits belong to the window. The binary searches require points in ascending m/z.
  const auto first = std::ranges::lower_bound(points, settings_.lowerMZLimit, {}, &XYPoint::x);
  const auto last = std::ranges::upper_bound(first, points.end(), settings_.upperMZLimit, {}, &XYPoint::x);
  // An empty window ends here, also when the upper limit lies below the lower one; the maximum
  // below must not be taken of an empty range.
  if (first >= last) return {};
  const double highest = std::ranges::max(std::ranges::subrange(first, last), {}, &XYPoint::y).y;
  // The stricter threshold counts: with 1000 absolute, 0.05 relative and a highest intensity of
  // 50000 it is 2500.
  const double threshold =
      std::max(settings_.absoluteIntensityThreshold, settings_.relativeIntensityThreshold * highest);
  // Exclusions only grow while a spectrum is examined: a point excluded now is never examined.
  std::vector<Candidate> candidates;
  for (auto point = first; point != last; ++point) {
    // Written as a negation so that a NaN intensity is skipped too.
    if (!(point->y >= threshold)) continue;
    // Set before the exclusion check: a window whose strong points are all excluded still counts
    // as having some.
    anyAtThreshold = true;
    const std::uint64_t index = gridIndex(point->x);
    if (!excluded.contains(index)) candidates.push_back({point->x, point->y, index});
  }
  sortMostIntenseFirst(candidates);
  return candidates;
}

// Most intense first; of equal intensities the higher m/z first. The candidates come in m/z order:
// when their m/z ascend and their intensities are positive single-precision values, as measured
// intensities are, each is sorted by one integer key of its intensity's bits and its position.
void PrecursorSelectionSimulation::sortMostIntenseFirst(std::vector<Candidate>& candidates) {
  // Tells whether the integer keys give the same order as the comparison below: positions must fit
  // 32 bits, intensities must survive the trip through float, and m/z must rise strictly so that a
  // higher position means a higher m/z.
  auto keyed = [&] {
    if (candidates.size() > UINT32_MAX) return false;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      const double y = candidates[i].intensity;
      if (!(y > 0.0) || static_cast<double>(static_cast<float>(y)) != y) return false;
      if (i > 0 && !(candidates[i - 1].mz < candidates[i].mz)) return false;
    }
    return true;
  };
  if (!keyed()) {
    std::ranges::sort(candidates, [](const Candidate& a, const Candidate& b) {
      return a.intensity > b.intensity || (a.intensity == b.intensity && a.mz > b.mz);
    });
    return;
  }
  // The bits of positive floats, read as unsigned integers, order like the floats themselves. With
  // the intensity in the upper 32 bits and the position in the lower, a descending sort puts the
  // most intense first, and of two equal intensities at positions 3 and 7 the one at 7, which has
  // the higher m/z.
  std::vector<std::uint64_t> keys(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i)
    keys[i] = std::uint64_t{std::bit_cast<std::uint32_t>(static_cast<float>(candidates[i].intensity))} << 32 | i;
  std::ranges::sort(keys, std::greater<>());
  std::vector<Candidate> sorted(candidates.size());
  // The lower 32 bits give back the position in the unsorted list.
  for (std::size_t i = 0; i < keys.size(); ++i) sorted[i] = candidates[keys[i] & UINT32_MAX];
  candidates = std::move(sorted);
}

std::vector<SelectedPrecursor> PrecursorSelectionSimulation::selectPrecursorsFromSpectrum(
    const std::shared_ptr<const SpectrumAccess>& spectrum, std::span<const XYPoint> points, double t) {
  std::vector<SelectedPrecursor> selected;
  const std::int64_t slots = settings_.numberOfPreselectedPrecursors;
  if (slots < 1 || spectrum == nullptr) return selected;
  // A working copy: the patterns met below block further candidates of this spectrum without
  // entering exclusions_. Later spectra are affected through excludeSelectedPrecursors(), which
  // takes the selected precursors alone.
  GridIndexSet excluded = exclusions_.excludedIndices();
  bool anyAtThreshold = false;
  const std::vector<Candidate> candidates = candidatesOfWindow(points, excluded, anyAtThreshold);
  if (!anyAtThreshold) return selected;
  if (Expected<void> allocated = allocateWorkObjects(); !allocated) {
    errors_.push_back(allocated.error());
    return selected;
  }

  // Must come before the charge determinations, which are handed this model. No return lies
  // between here and the reset at the end.
  peptideModel_.setSpectrum(spectrum);
  std::vector<SelectedPrecursor> setAside;
  const auto wanted = static_cast<std::size_t>(slots);
  for (const Candidate& candidate : candidates) {
    if (selected.size() == wanted) break;
    // Checked again because candidates handled earlier in this loop have added their patterns
    // since the list was made.
    if (excluded.contains(candidate.gridIndex)) continue;
    const std::size_t index = spectrum->indexOfClosestPointToXOfData(candidate.mz, points);
    if (index >= points.size()) continue;
    const std::optional<std::pair<std::int64_t, double>> found = chargeAndFirstIsotope(index, points, excluded);
    if (!found) continue;
    const auto [charge, firstIsotope] = *found;
    // A pattern whose first isotope is already excluded is rejected even though its strongest peak
    // is not. If that peak is itself the first isotope, its index has passed the check above. An
    // undetermined charge is 0 and so is not caught by the rule for charge 1.
    const bool acceptable = (firstIsotope == candidate.mz || !excluded.contains(gridIndex(firstIsotope))) &&
                            !(settings_.excludeSinglyCharged && charge == 1);
    // The rest of the pattern is no candidate, whatever becomes of this one.
    if (std::optional<Interval> pattern = peptideModel_.isotopeExtensionWithFirstIsotopeAtXForChargeStateAndThreshold(
            firstIsotope, charge, isotopeExtensionThreshold))
      PrecursorExclusionList::addExtension(excluded, *model_, *pattern);
    if (!acceptable) continue;
    SelectedPrecursor precursor{.maxIsotopeMZ = static_cast<float>(candidate.mz),
                                .firstIsotopeMZ = static_cast<float>(firstIsotope),
                                .intensity = static_cast<float>(candidate.intensity),
                                .chargeState = charge,
                                .timeOfFragmentation = std::nullopt,
                                .timeOfSelection = t};
    // Other charges wait for slots that the preferred one leaves free. With 3 slots, charge 2
    // preferred and charges 3, 2, 3, 2 by falling intensity, the two of charge 2 are selected
    // first, then the more intense of charge 3. An undetermined charge waits as well.
    if (settings_.preferedChargeState != 0 && charge != settings_.preferedChargeState) {
      setAside.push_back(precursor);
      continue;
    }
    precursor.timeOfFragmentation = fragmentationTime(t, selected.size() + 1);
    selected.push_back(precursor);
  }
  // Still in order of intensity, and timed after the selections already made.
  for (SelectedPrecursor& precursor : setAside) {
    if (selected.size() == wanted) break;
    precursor.timeOfFragmentation = fragmentationTime(t, selected.size() + 1);
    selected.push_back(precursor);
  }
  peptideModel_.setSpectrum(nullSpectrum_);  // the spectrum's data goes after the call
  return selected;
}

std::optional<std::pair<std::int64_t, double>> PrecursorSelectionSimulation::chargeAndFirstIsotope(
    std::size_t index, std::span<const XYPoint> points, GridIndexSet& excluded) {
  // Starts at the peak itself; the determination takes it by reference and can move it to the
  // pattern's first isotope.
  double firstIsotope = points[index].x;
  const auto [near, peak] = pointsAroundPeak(points, index);
  // The work objects must exist by now; selectPrecursorsFromSpectrum() makes sure of that before
  // its loop. The index passed is the one within near, not within points.
  Expected<std::optional<std::int64_t>> charge =
      chargeDetermination_(peptideModel_, peak, near, firstIsotope, *workObjects_);
  if (!charge) {
    // Asking again would only repeat the error, also for the other points of the same peak: the
    // peak is passed over.
    errors_.push_back(charge.error());
    if (std::optional<Interval> extension = model_->peakExtensionWithMaximumAtX(points[index].x))
      PrecursorExclusionList::addExtension(excluded, *model_, *extension);
    return std::nullopt;
  }
  // Without a charge the peak is all that is known of its pattern.
  if (!charge->has_value()) return std::pair<std::int64_t, double>{0, points[index].x};
  return std::pair<std::int64_t, double>{**charge, firstIsotope};
}

std::pair<std::span<const XYPoint>, std::size_t> PrecursorSelectionSimulation::pointsAroundPeak(
    std::span<const XYPoint> points, std::size_t index) {
  const double x = points[index].x;
  const auto peak = points.begin() + static_cast<std::ptrdiff_t>(index);
  // Each search covers one side of the peak, so the peak is part of the result whatever the reach.
  auto first = std::ranges::lower_bound(points.begin(), peak, x - chargeDeterminationReach, {}, &XYPoint::x);
  auto last = std::ranges::upper_bound(peak, points.end(), x + chargeDeterminationReach, {}, &XYPoint::x);
  if (first != points.begin()) --first;
  if (last != points.end()) ++last;
  // The index is counted from the start of the part: a peak at 1000 in a part that begins at 950
  // becomes 50.
  return {std::span<const XYPoint>(first, last), static_cast<std::size_t>(peak - first)};
}

void PrecursorSelectionSimulation::excludeSelectedPrecursors(std::span<const SelectedPrecursor> precursors, double t) {
  // In minutes, as t is: a selection at 10 with an exclusion time of 0.5 is excluded until 10.5.
  const auto until = static_cast<float>(t + settings_.precursorExclusionTime);
  // A precursor for which the model gives no isotope extension adds no exclusion.
  for (const SelectedPrecursor& precursor : precursors)
    if (std::optional<Interval> pattern = peptideModel_.isotopeExtensionWithFirstIsotopeAtXForChargeStateAndThreshold(
            precursor.firstIsotopeMZ, precursor.chargeState, isotopeExtensionThreshold))
      exclusions_.add(PrecursorExclusionList::entryForExtension(*model_, *pattern, until));
}

// The order counts from 1, so the first fragment spectrum already lies one acquisition time after
// t. The setting is in seconds and t in minutes: order 2 at 3 s each and t = 10 gives 10.1.
float PrecursorSelectionSimulation::fragmentationTime(double t, std::size_t order) const {
  return static_cast<float>(t + static_cast<double>(order) * settings_.acquisitionTimePerFragmentSpectrum / 60.0);
}

std::uint64_t PrecursorSelectionSimulation::gridIndex(double mz) const { return model_->indexForX(mz); }

}  // namespace tessivane
