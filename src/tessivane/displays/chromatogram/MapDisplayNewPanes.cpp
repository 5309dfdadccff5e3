/*
 * Opens a new pane below the map and fills it with a chromatogram, a spectrum or a fragment
 * spectrum cut from the map's run. Each method follows the same path: get the run, insert a pane
 * on a placeholder of the wanted kind, then tell that pane what to show. For a run without
 * parallel fragmentation, a single stored fragment spectrum is chosen by time and then by
 * precursor. A null result means that no run or fitting pane was there, and in some methods that
 * the run does not suit the request.
 */
#include "tessivane/displays/chromatogram/MapDisplayNewPanes.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "tessivane/displays/chromatogram/ChromSpectrumReconstruction.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/LinkedPanes.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/chromatogram/rules/FragmentSpectrumChoice.h"
#include "tessivane/displays/spectrum/FragSpectrumSums.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"

namespace tessivane {

MapDisplayNewPanes::MapDisplayNewPanes(Map_Display& pane, Map_DisplayManager& manager) : pane_(pane), manager_(manager) {}

ChromSpectrum_Display* MapDisplayNewPanes::newChromatogramViewWithChromatogramFromTo(double fromMz, double toMz) {
  Chromatogram* run = manager_.chromatogram();
  if (run == nullptr) return nullptr;
  // The cast gives nullptr both when no pane was inserted and when it is of another type.
  auto* made = dynamic_cast<ChromSpectrum_Display*>(insertPaneBelow(pane_, nullChromatogram(*run)));
  // The limits may come in either order: 500 to 400 is shown as 400 to 500.
  if (made != nullptr) made->displayChromatogramFromXToX(std::min(fromMz, toMz), std::max(fromMz, toMz), std::nullopt);
  return made;
}

ChromSpectrum_Display* MapDisplayNewPanes::newChromatogramViewWithChromatogramFromMZRanges(const std::vector<Interval>& windows) {
  Chromatogram* run = manager_.chromatogram();
  if (run == nullptr) return nullptr;
  auto* made = dynamic_cast<ChromSpectrum_Display*>(insertPaneBelow(pane_, nullChromatogram(*run)));
  if (made != nullptr) made->displayChromatogramFromXRanges(windows, std::nullopt);
  return made;
}

ChromSpectrum_Display* MapDisplayNewPanes::newChromatogramViewWithFragmentChromatogramFromToForPrecursor(
    double fromMz, double toMz, PrecursorSelection* precursor) {
  Chromatogram* run = manager_.chromatogram();
  // An unset flag counts as no parallel fragmentation. The test comes before the insertion, so a
  // run that does not qualify leaves the window unchanged.
  if (run == nullptr || !run->parallelFragmentation().value_or(false)) return nullptr;
  auto* made = dynamic_cast<ChromSpectrum_Display*>(insertPaneBelow(pane_, nullFragmentChromatogram(*run)));
  if (made != nullptr)
    made->displayFragmentChromatogramFromXToX(std::min(fromMz, toMz), std::max(fromMz, toMz), precursor, std::nullopt);
  return made;
}

ChromSpectrum_Display* MapDisplayNewPanes::newChromatogramViewWithFragmentChromatogramFromMZRangesForPrecursor(
    const std::vector<Interval>& windows, PrecursorSelection* precursor) {
  Chromatogram* run = manager_.chromatogram();
  if (run == nullptr || !run->parallelFragmentation().value_or(false)) return nullptr;
  auto* made = dynamic_cast<ChromSpectrum_Display*>(insertPaneBelow(pane_, nullFragmentChromatogram(*run)));
  // Here the precursor comes last, after the optional argument; the call for a single window takes
  // it before that.
  if (made != nullptr) made->displayFragmentChromatogramFromXRanges(windows, std::nullopt, precursor);
  return made;
}

Spectrum_Display* MapDisplayNewPanes::newSpectrumViewWithSpectrumFromTo(double fromTime, double toTime) {
  Chromatogram* run = manager_.chromatogram();
  if (run == nullptr) return nullptr;
  auto* made = dynamic_cast<Spectrum_Display*>(insertPaneBelow(pane_, nullSpectrum(*run)));
  if (made != nullptr) made->displaySpectrumFromTimeToTime(std::min(fromTime, toTime), std::max(fromTime, toTime), std::nullopt);
  return made;
}

namespace {

// The run's fragment spectra of "time" predicate (all without one), by ascending time; none when
// the fetch fails, which is noted as the context's read error.
std::vector<FragmentSpectrum*> fragmentSpectraByTime(Chromatogram& run, std::optional<Predicate> predicate) {
  // The condition on the run is present in each fetch, so spectra of other runs in the same store
  // stay out.
  std::vector<Predicate> conditions{
      Predicate::keyPath(SpectrumSingle::Keys::precursorChromatogram, PredicateOperator::equalTo, &run)};
  if (predicate) conditions.push_back(std::move(*predicate));
  FetchRequest request;
  request.entityName = std::string(FragmentSpectrum::entityName);
  request.predicate = Predicate::andPredicate(std::move(conditions));
  // pickFragmentSpectrum relies on this order when it takes a stretch of neighbouring positions as
  // neighbours in time.
  request.sortDescriptors = {SortDescriptor{std::string(FragmentSpectrum::Keys::time)}};
  Expected<ObjectList> objects = run.managedObjectContext()->executeFetchRequest(request);
  std::vector<FragmentSpectrum*> spectra;
  if (!objects) {
    // A failed read yields an empty list like a run without spectra; the noted error is what tells
    // them apart.
    run.managedObjectContext()->noteReadError(objects.error().withContext("The fragment spectra of a run could not be read"));
    return spectra;
  }
  for (ManagedObject* object : *objects)
    if (auto* spectrum = dynamic_cast<FragmentSpectrum*>(object)) spectra.push_back(spectrum);
  return spectra;
}

// Separates two kinds of nothing: a run without fragment spectra, which makes the caller answer
// nullptr, and spectra among which none could be picked, which leaves the new pane as it is.
struct FragmentSpectrumPick {
  bool runHasFragmentSpectra = true;
  FragmentSpectrum* picked = nullptr;
};

// Of the fragment spectra acquired from earlier to later (else of those nearest in time), the one
// whose precursor lies nearest to precursorMz.
FragmentSpectrumPick pickFragmentSpectrum(Chromatogram& run, double earlier, double later, double precursorMz) {
  const std::string time(FragmentSpectrum::Keys::time);
  // Both ends count, so a spectrum acquired exactly at earlier or later is a candidate.
  std::vector<FragmentSpectrum*> candidates =
      fragmentSpectraByTime(run, Predicate::andPredicate({Predicate::keyPath(time, PredicateOperator::greaterThanOrEqualTo, earlier),
                                                          Predicate::keyPath(time, PredicateOperator::lessThanOrEqualTo, later)}));
  if (candidates.empty()) {
    std::vector<FragmentSpectrum*> all = fragmentSpectraByTime(run, std::nullopt);
    std::vector<double> times;
    times.reserve(all.size());
    // One entry per spectrum, with 0 for a missing time, so that a position in times is the same
    // position in all.
    for (const FragmentSpectrum* spectrum : all) times.push_back(spectrum->time().value_or(0.0));
    const std::optional<FragmentSpectrumPositions> near = fragmentSpectraNearTimeRange(times, earlier, later);
    if (!near) return FragmentSpectrumPick{.runHasFragmentSpectra = false};
    // The last position is itself included, hence the + 1: positions 2 to 4 take three spectra,
    // and the end iterator stands at 5.
    candidates.assign(all.begin() + static_cast<std::ptrdiff_t>(near->first),
                      all.begin() + static_cast<std::ptrdiff_t>(near->last) + 1);
  }
  std::vector<std::optional<double>> precursorMzs;
  precursorMzs.reserve(candidates.size());
  for (const FragmentSpectrum* candidate : candidates) {
    const std::vector<PrecursorSelection*> selections = candidate->precursorSelections();
    // Only the first selection counts. A spectrum without one gets an empty entry and is not
    // skipped, so positions still match candidates; for 480.2, none and 500.6 with a target of
    // 500, position 2 is the nearest.
    precursorMzs.push_back(selections.empty() ? std::nullopt : std::optional(selections.front()->mz().value_or(0.0)));
  }
  const std::optional<std::size_t> nearest = candidateWithNearestPrecursor(precursorMzs, precursorMz);
  return FragmentSpectrumPick{.picked = nearest ? candidates[*nearest] : nullptr};
}

}  // namespace

FragSpectrum_Display* MapDisplayNewPanes::newFragmentSpectrumViewFromToForPrecursor(double fromTime, double toTime,
                                                                           PrecursorSelection* precursor) {
  Chromatogram* run = manager_.chromatogram();
  if (run == nullptr) return nullptr;
  std::vector<PrecursorSelection*> precursors;
  if (precursor != nullptr) precursors.push_back(precursor);
  auto* made = dynamic_cast<FragSpectrum_Display*>(insertPaneBelow(pane_, nullFragmentSpectrumForPrecursors(*run, precursors)));
  if (made == nullptr) return nullptr;
  const double earlier = std::min(fromTime, toTime);
  const double later = std::max(fromTime, toTime);
  // With parallel fragmentation the pane sums over the whole time range for the precursor, and no
  // single spectrum is picked.
  if (run->parallelFragmentation().value_or(false)) {
    made->fragmentSums().displaySpectrumFromTimeToTimeForPrecursor(earlier, later, precursor, std::nullopt);
    return made;
  }
  const double precursorMz = precursor != nullptr ? precursor->mz().value_or(0.0) : 0.0;
  const FragmentSpectrumPick pick = pickFragmentSpectrum(*run, earlier, later, precursorMz);
  // The pane stays in the window with its placeholder when the run has no fragment spectrum.
  if (!pick.runHasFragmentSpectra) return nullptr;
  // Without a pick the pane keeps its placeholder and is still answered, so the caller can go on
  // with it.
  if (pick.picked != nullptr) made->displaySpectrum(pick.picked);
  return made;
}

ChromSpectrum_Display* MapDisplayNewPanes::displayFragmentIonsChromatogramForMarkerFragmentGroup(MarkerFragmentGroup* group) {
  Chromatogram* run = manager_.chromatogram();
  if (run == nullptr) return nullptr;
  auto* made = dynamic_cast<ChromSpectrum_Display*>(insertPaneBelow(pane_, nullChromatogram(*run)));
  // Both the run and the group are handed to the pane's reconstruction, which puts its result in
  // place of the placeholder chromatogram.
  if (made != nullptr) made->reconstruction().displayFragmentIonsChromatogramWithChromatogram(run, group, std::nullopt);
  return made;
}

}  // namespace tessivane
