// PrecursorListGroup_DisplayManager - the chromatograms behind the m/z links of the candidate and
// fragment tables: a candidate's ion chromatogram around the list's retention time with the
// fragment chromatograms of its correlated fragments laid over it, and a fragment's own fragment
// ion chromatogram.
#include <QtCore/QPointer>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/SpectrumView.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "stored/quantification/PrecursorSelectionFragmentTraces.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/DerivedTraceStore.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/LinkedPaneLocator.h"
#include "tessivane/displays/markers/MarkerChromatogramPanes.h"
#include "tessivane/displays/markers/PrecursorListGroup_Display.h"
#include "tessivane/displays/markers/PrecursorListGroup_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumDisplayOverlays.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/ui/ModifierMap.h"

namespace tessivane {

namespace Rules = FragmentOverlayRules;

// What a click needs from the store. When inputsOf returns a value, the three pointers are set;
// they are borrowed, not owned here, so they serve the current call only, and later work goes
// through handles.
struct PrecursorListGroup_DisplayManager::CandidateInputs {
  PrecursorList* list = nullptr;
  Chromatogram* chromatogram = nullptr;
  PrecursorSelection* selection = nullptr;
  // Empty when the candidate gave no fragments to look at, which stops overlayAllChromatograms but
  // not overlayOneChromatogram, since that one brings its own fragment.
  std::optional<MarkerFragments> correlatedFragments;
};

namespace {

using MarkerChromatogramPanes::shownWindow;
using MarkerChromatogramPanes::windowOfModel;
using MarkerChromatogramPanes::zoomLater;

ChromSpectrum_Display* chromatogramPaneLinked(PrecursorListGroup_DisplayManager& owner, LinkKind kind,
                                              Chromatogram& chromatogram, ChromatogramSpectrum* (*placeholder)(Chromatogram&)) {
  return MarkerChromatogramPanes::chromatogramPaneLinked(owner, kind, chromatogram, placeholder).pane;
}

}  // namespace

// Resolves a candidate to its stored objects, or gives nothing if one is missing. The list is the
// selected one, so the caller must have the candidate's own list selected.
std::optional<PrecursorListGroup_DisplayManager::CandidateInputs>
PrecursorListGroup_DisplayManager::inputsOf(const std::shared_ptr<CorrelatedPrecursor>& candidate) const {
  PrecursorList* list = selectedPrecursorList();
  PrecursorListGroup* group = precursorListGroup();
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  // A context implies a group, because it is null without one; this check therefore also covers
  // the use of group below.
  if (candidate == nullptr || list == nullptr || context == nullptr) return std::nullopt;
  CandidateInputs inputs{.list = list, .chromatogram = group->chromatogram(), .selection = nullptr, .correlatedFragments = std::nullopt};
  inputs.selection = existingPrecursorSelection(*context, candidate->precursorSelectionID());
  if (inputs.chromatogram == nullptr || inputs.selection == nullptr) return std::nullopt;
  inputs.correlatedFragments = candidate->correlatedFragments(*context);
  return inputs;
}

// A plain click shows the candidate's ion chromatogram with all correlated fragments laid over it;
// with Option the fragment set is empty and the chromatogram stands alone. In both cases the
// earlier overlays are removed.
void PrecursorListGroup_DisplayManager::overlayAllChromatograms(std::size_t candidateRow, LogicalModifiers modifiers) {
  if (candidateRow >= candidates_.count()) return;
  // The clicked row becomes the selected candidate first, so the fragments table shows its fragments.
  candidates_.setSelectionIndexes({candidateRow});
  const std::shared_ptr<CorrelatedPrecursor> candidate = candidates_.objectAtArrangedIndex(candidateRow);
  const std::optional<CandidateInputs> inputs = inputsOf(candidate);
  if (!inputs || !inputs->correlatedFragments) return;
  const MarkerFragments fragments = modifiers.option ? MarkerFragments{} : *inputs->correlatedFragments;
  showIonChromatogram(fragments, *inputs->chromatogram, *inputs->selection, true, candidate->precursorMZ(),
                      inputs->list->retentionTime().value_or(0.0));
}

// Three outcomes: a plain click replaces the overlays with this fragment, Option adds it to those
// already there, and Option with Command draws the fragment's own chromatogram over the whole run.
void PrecursorListGroup_DisplayManager::overlayOneChromatogram(std::size_t fragmentRow, LogicalModifiers modifiers) {
  if (fragmentRow >= fragments_.count()) return;
  const std::shared_ptr<MarkerFragment> fragment = fragments_.objectAtArrangedIndex(fragmentRow);
  // The precursor is not read from the fragment: it is taken from the selected candidate, whose
  // fragments the table shows.
  const std::shared_ptr<CorrelatedPrecursor> candidate = selectedCandidate();
  const std::optional<CandidateInputs> inputs = inputsOf(candidate);
  if (fragment == nullptr || !inputs) return;
  // Tested before Option alone is looked at, since both keys together would otherwise count as a
  // plain Option click.
  if (modifiers.option && modifiers.command) {
    showFragmentIonChromatogram(*fragment, *inputs->selection, *inputs->chromatogram);
    return;
  }
  showIonChromatogram({fragment}, *inputs->chromatogram, *inputs->selection, !modifiers.option, candidate->precursorMZ(),
                      inputs->list->retentionTime().value_or(0.0));
}

// Gets the linked pane, then either has it build the precursor's trace or reuses the one on show.
// Overlays and zoom follow in the same order on both paths; only the first has to wait for a
// completion.
ChromSpectrum_Display* PrecursorListGroup_DisplayManager::showIonChromatogram(const MarkerFragments& fragments,
                                                                             Chromatogram& chromatogram,
                                                                             PrecursorSelection& selection,
                                                                             bool removingOverlays, double precursorMZ,
                                                                             double retentionTime) {
  const Rules::TimeWindow time = Rules::ionChromatogramTimeWindow(chromatogram.timeSpan(), retentionTime);
  ChromSpectrum_Display* pane = chromatogramPaneLinked(*this, LinkKind::IonChromatogram, chromatogram, &nullChromatogram);
  const Interval window = windowOfModel(chromatogram.spectrumModel(), precursorMZ);
  // Read before anything is displayed, so that it describes the trace the pane has now; the
  // comparison with the wanted window decides whether a rebuild is needed.
  const Interval shown = shownWindow(pane);
  // Comes before new overlays are added, in either branch, or they would be cleared too.
  if (removingOverlays && pane != nullptr) pane->overlays().removeAllOverlays();

  QPointer<ChromSpectrum_Display> held(pane);
  QPointer<PrecursorListGroup_DisplayManager> self(this);
  if (pane != nullptr && Rules::needsReconstruction(shown.location, shown.length, window)) {
    // The completion may run after these objects were deleted, so it keeps handles and looks them
    // up again then; raw pointers could dangle.
    ManagedObjectHandle run(&chromatogram);
    ManagedObjectHandle precursor(&selection);
    auto completion = std::make_shared<BlockOperation>([self, held, run, precursor, fragments, time] {
      auto* stillRun = run.as<Chromatogram>();
      auto* stillSelection = precursor.as<PrecursorSelection>();
      // The overlays need the trace on show, so they wait for the rebuild. If one of the objects
      // is gone they are left out, while the zoom is still asked for.
      if (self != nullptr && !fragments.empty() && stillRun != nullptr && stillSelection != nullptr)
        self->addFragmentChromatogramOverlays(held, *stillRun, fragments, *stillSelection, time);
      zoomLater(held, time.from, time.to);
    });
    pane->displayChromatogramFromXToX(window.location, window.end(), std::nullopt, std::move(completion));
  } else if (pane != nullptr) {
    if (!fragments.empty()) addFragmentChromatogramOverlays(pane, chromatogram, fragments, selection, time);
    zoomLater(held, time.from, time.to);
  }
  if (PrecursorListGroup_Display* own = precursorListGroupDisplay()) own->restorableStateChanged();
  return pane;
}

// Extracts one trace per fragment, stores it as a derived spectrum of the run and lays it over the
// pane's trace. A fragment with too few points or a failed store is skipped, and the rest go on.
void PrecursorListGroup_DisplayManager::addFragmentChromatogramOverlays(ChromSpectrum_Display* pane,
                                                                       Chromatogram& chromatogram,
                                                                       const MarkerFragments& fragments,
                                                                       PrecursorSelection& selection,
                                                                       Rules::TimeWindow window) {
  if (pane == nullptr || pane->shownTrace() == nullptr || fragments.empty()) return;
  const std::shared_ptr<const SpectrumModel> model = chromatogram.fragmentSpectrumModel();
  const Rules::TimeWindow measured = Rules::fragmentTraceTimeWindow(window);
  // Counts the overlays really added, so skipped fragments leave no gap in the scale steps: of
  // three fragments with the second skipped, the third is scaled as step 1, not 2, though the
  // total passed stays 3.
  std::size_t shownBefore = 0;
  for (const std::shared_ptr<MarkerFragment>& fragment : fragments) {
    // Without a model the fragment's window is the default one, as for its fragment ion chromatogram.
    const Interval mzWindow = windowOfModel(model, fragment->mzValue());
    // The fragment spectra the correlation measured the fragment in: those of the precursor
    // selection, which the run-wide extraction of a run without parallel fragmentation lacks.
    const std::vector<XYPoint> points = fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
        selection, mzWindow.location, mzWindow.end(), measured.from, measured.to, 1);
    if (points.size() < Rules::minimumTracePoints) {
      logInfo(displaysLogCategory, "The fragment at m/z " + std::to_string(fragment->mzValue()) +
                                       " has too few points in the fragment spectra to be laid over.");
      continue;
    }
    // The points are split into two parallel arrays with the same index for the same point, the
    // time from x and the intensity from y.
    std::vector<double> times;
    std::vector<double> intensities;
    times.reserve(points.size());
    intensities.reserve(points.size());
    for (const XYPoint& point : points) times.push_back(point.x), intensities.push_back(point.y);
    const DerivedTraceContent content{.fileStem = Rules::fragmentTraceFileStem(mzWindow),
                                      .xValues = times,
                                      .yValues = intensities,
                                      .startX2 = mzWindow.location,
                                      .endX2 = mzWindow.end(),
                                      .selectionInfo = Rules::fragmentTraceSelectionInfo(mzWindow)};
    // A failure is logged by the store, and the fragment takes no step.
    Expected<ChromatogramSpectrum*> trace = DerivedTraceStore::storeTrace(chromatogram, content);
    if (!trace) continue;
    (*trace)->setIsFragmentChromatogram(true);
    const double factor = Rules::scaleFactor(fragments.size(), shownBefore++);
    pane->spectrumPaneAccess().addOverlayWithSpectrum(RepresentedObject{.storedObject = *trace}, factor);
  }
}

// Unlike showIonChromatogram, it asks for a new trace on each call, uses the model of the fragment
// spectra for the m/z window and zooms to the whole time span of the run.
ChromSpectrum_Display* PrecursorListGroup_DisplayManager::showFragmentIonChromatogram(const MarkerFragment& fragment,
                                                                                     PrecursorSelection& selection,
                                                                                     Chromatogram& chromatogram) {
  const Interval span = chromatogram.timeSpan();
  ChromSpectrum_Display* pane =
      chromatogramPaneLinked(*this, LinkKind::FragIonChrom, chromatogram, &nullFragmentChromatogram);
  const Interval window = windowOfModel(chromatogram.fragmentSpectrumModel(), fragment.mzValue());
  if (pane != nullptr) {
    QPointer<ChromSpectrum_Display> held(pane);
    // Only the guarded pane and the copied span are captured, so the completion does not depend on
    // the run or the fragment still existing.
    auto completion = std::make_shared<BlockOperation>([held, span] { zoomLater(held, span.location, span.end()); });
    pane->displayFragmentChromatogramFromXToX(window.location, window.end(), &selection, std::nullopt, std::move(completion));
  }
  if (PrecursorListGroup_Display* own = precursorListGroupDisplay()) own->restorableStateChanged();
  return pane;
}

}  // namespace tessivane
