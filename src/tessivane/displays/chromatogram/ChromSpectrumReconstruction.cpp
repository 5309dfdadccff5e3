// ChromSpectrumReconstruction - what the chromatogram pane shows: the run's stored traces, a given
// trace, and traces reconstructed in the background under a tinted front layer.
#include "tessivane/displays/chromatogram/ChromSpectrumReconstruction.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>

#include "foundations/ErrorSupport.h"
#include "foundations/ProcessReportSink.h"
#include "numerics/chemistry/PeptideModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumView.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/DerivedSpectrumPath.h"
#include "tessivane/displays/ErrorCodes.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_DisplayManager.h"
#include "tessivane/displays/chromatogram/ChromatogramTimeMarkers.h"
#include "tessivane/displays/chromatogram/LinkedPanes.h"
#include "tessivane/displays/chromatogram/MapInfo_DisplayManager.h"
#include "tessivane/displays/chromatogram/rules/ChromatogramTraceRules.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/spectrum/SharedSheets.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumPanePoints.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/FindByTag.h"

namespace tessivane {

namespace {

// The veil over a pane whose trace is being reconstructed, and the clear front layer.
const Color reconstructionTint = Color::sRGB(0.0, 0.0, 0.3, 0.2);
const Color clearFront = Color::sRGB(1.0, 1.0, 1.0, 0.0);
constexpr double peptidePeakThreshold = 0.5;
constexpr double peptideIsotopeThreshold = 0.5;
constexpr std::int64_t peptideChromatogramErrorCode = DisplaysErrorCodes::code("peptideChromatogramNotShown");

void enqueueOn(MainQueue& queue, std::shared_ptr<Operation> operation) {
  ignoreResult(queue.addOperation(std::move(operation)),
               "the main queue refuses operations only while the process ends");
}

IsotopePeakExtension windowOf(Interval mz) {
  return IsotopePeakExtension{mz, 1.0};
}

// Windows that can be reconstructed: finite bounds and a positive width. The others are left out
// with one log line.
std::vector<Interval> usableWindows(const std::vector<Interval>& windows) {
  // The order of the input is kept. Of the windows {500, 0.5}, {600, 0} and {NaN, 1} only the
  // first is returned, and the log line counts two.
  std::vector<Interval> usable;
  for (const Interval& window : windows)
    if (std::isfinite(window.location) && std::isfinite(window.length) && window.length > 0.0) usable.push_back(window);
  if (usable.size() != windows.size())
    logWarning(displaysLogCategory,
               std::to_string(windows.size() - usable.size()) +
                   " m/z window(s) without width or with bounds that are no numbers were left out of a chromatogram.");
  return usable;
}

// Keeps only the m/z interval of each window. Going back through windowsOf would set the second
// value to 1.0 everywhere, which is why the peptide path sends its original windows and uses these
// intervals just for bounds and selection info.
std::vector<Interval> intervalsOf(const MzRangeList& windows) {
  std::vector<Interval> intervals;
  intervals.reserve(windows.size());
  for (const IsotopePeakExtension& window : windows) intervals.push_back(window.mzInterval);
  return intervals;
}

MzRangeList windowsOf(const std::vector<Interval>& intervals) {
  MzRangeList windows;
  windows.reserve(intervals.size());
  for (const Interval& interval : intervals) windows.push_back(windowOf(interval));
  return windows;
}

// Read from the settings at each call, so a changed width applies from the next trace on.
double widthOfChromatogram() {
  return UserDefaults::standard().doubleForKey("widthOfChromatogram");
}

std::string locationsName(std::size_t windows) {
  return std::to_string(windows) + " location(s) chrom.";
}

// The second time of a spectrum: the end of its time range, else its time.
std::optional<double> endTimeOf(const SpectrumSingle& spectrum) {
  // A spectrum that is not a Spectrum has no time range to offer and gives no time.
  const auto* ranged = dynamic_cast<const Spectrum*>(&spectrum);
  if (ranged == nullptr) return std::nullopt;
  return ranged->endX2() ? ranged->endX2() : ranged->startX2();
}

// The first and last time of the run's (fragment) spectra.
std::pair<std::optional<double>, std::optional<double>> timesOfSpectra(const Chromatogram& run, bool fragment) {
  // The spectra need not be in time order, since each one is compared: ranges 1.0 to 1.2 and 0.5
  // to 0.6 give 0.5 and 1.2. Both times stay empty if no spectrum has a start time.
  std::optional<double> first;
  std::optional<double> last;
  for (const SpectrumSingle* spectrum : fragment ? run.fragmentSpectrum() : run.spectrum()) {
    const auto* ranged = dynamic_cast<const Spectrum*>(spectrum);
    if (ranged == nullptr || !ranged->startX2()) continue;
    first = first ? std::min(*first, *ranged->startX2()) : *ranged->startX2();
    const double end = endTimeOf(*spectrum).value_or(*ranged->startX2());
    last = last ? std::max(*last, end) : end;
  }
  return {first, last};
}

// A missing field and a blank one both read as an empty string. The const_cast only satisfies
// findByTag's parameter; the widget is not changed here.
std::string textOfField(const QWidget& sheet, int tag) {
  const auto* field = qobject_cast<const QLineEdit*>(findByTag(const_cast<QWidget*>(&sheet), tag));
  return field != nullptr ? field->text().trimmed().toStdString() : std::string();
}

}  // namespace

// startReconstruction reaches the background work only through starter_, which is set here to the
// one for stored chromatograms.
ChromSpectrumReconstruction::ChromSpectrumReconstruction(ChromSpectrum_Display& pane)
    : pane_(pane), starter_(storedChromatogramReconstructionStarter()) {}

MainQueue& ChromSpectrumReconstruction::mainQueue() const {
  return pane_.paneEnvironment().mainThreadQueue();
}

// Used on the early exits: a caller's completion has to run even when no trace is extracted, or
// whatever waits for it would never go on. A method that reaches startReconstruction hands its
// completion over instead and must not call this as well.
void ChromSpectrumReconstruction::runCallersCompletion(const std::shared_ptr<Operation>& completion) const {
  if (completion != nullptr) enqueueOn(mainQueue(), completion);
}

// ---- Stored and given traces

void ChromSpectrumReconstruction::showStoredTrace(ChromatogramSpectrum* trace, MapMarker mapMarker) {
  // A missing trace or view leaves the pane as it is. A reconstruction still running is not
  // cancelled here; its points are turned away by showReconstructedPoints, because the pane then
  // shows a trace with another ID.
  SpectrumView* view = pane_.spectrumDisplayManager().spectrumView();
  if (trace == nullptr || view == nullptr) return;
  view->setSpectrum(trace);
  pane_.spectrumDisplayManager().drawSpectrum();
  pane_.displayTitleOfContent();
  if (mapMarker == MapMarker::refreshed) refreshMapLinkMarker();
}

// Without a run the pane's own run is used; if that is missing too, nothing changes. The three
// methods after this one follow the same rule.
void ChromSpectrumReconstruction::displayTotalIonChromatogramWithChromatogram(Chromatogram* run) {
  if (run == nullptr) run = pane_.chromatogram();
  if (run != nullptr) showStoredTrace(totalIonChromatogram(*run), MapMarker::refreshed);
}

void ChromSpectrumReconstruction::displayBasePeakChromatogramWithChromatogram(Chromatogram* run) {
  if (run == nullptr) run = pane_.chromatogram();
  if (run != nullptr) showStoredTrace(basePeakChromatogram(*run), MapMarker::refreshed);
}

void ChromSpectrumReconstruction::displayTotalIonFragmentChromatogramWithChromatogram(Chromatogram* run) {
  if (run == nullptr) run = pane_.chromatogram();
  // Without parallel fragmentation the request passes silently. The map marker is left alone for
  // fragment traces, unlike for the two traces above.
  if (run != nullptr && run->parallelFragmentation().value_or(false))
    showStoredTrace(totalFragmentIonChromatogram(*run), MapMarker::left);
}

void ChromSpectrumReconstruction::displayBasePeakFragmentChromatogramWithChromatogram(Chromatogram* run) {
  if (run == nullptr) run = pane_.chromatogram();
  if (run != nullptr && run->parallelFragmentation().value_or(false))
    showStoredTrace(basePeakFragmentChromatogram(*run), MapMarker::left);
}

void ChromSpectrumReconstruction::displayNullSpectrum() {
  if (Chromatogram* run = pane_.chromatogram()) showEmptyTraceOf(*run);
}

// Puts a fresh, empty trace on show for startReconstruction to fill, and returns null if the pane
// has no view or the trace cannot be made.
ChromatogramSpectrum* ChromSpectrumReconstruction::showEmptyTraceOf(Chromatogram& run) {
  Spectrum_DisplayManager& manager = pane_.spectrumDisplayManager();
  SpectrumView* view = manager.spectrumView();
  // The view is tested first so that no trace is made that could not be shown.
  ChromatogramSpectrum* trace = view != nullptr ? nullChromatogram(run) : nullptr;
  if (trace == nullptr) return nullptr;
  // Read before the trace is exchanged, so that this is still the range of the former one.
  const Rect shown = manager.displayedDataBounds();
  view->setSpectrum(trace);
  // A pane zoomed to the times 20 to 25 keeps that section with the new trace. An all-zero
  // rectangle offers no section to keep, so the trace is drawn in full.
  if (isZeroRect(shown))
    manager.drawSpectrum();
  else
    manager.drawSpectrumFromXToXConsideringLabels(shown.x, shown.maxX(), true);
  pane_.displayTitleOfContent();
  return trace;
}

void ChromSpectrumReconstruction::displayChromatogramSpectrum(ChromatogramSpectrum* trace) {
  if (trace != nullptr) pane_.displaySpectrum(trace);
}

// ---- Reconstructed traces

void ChromSpectrumReconstruction::displayChromatogramFromXToX(double fromX, double toX,
                                                              std::optional<double> aroundTimePoint,
                                                              std::shared_ptr<Operation> completion) {
  startSingleWindow(pane_.chromatogram(), fromX, toX, nullptr, false, aroundTimePoint, std::move(completion));
}

void ChromSpectrumReconstruction::displayFragmentChromatogramFromXToX(double fromX, double toX,
                                                                      PrecursorSelection* precursor,
                                                                      std::optional<double> aroundTimePoint,
                                                                      std::shared_ptr<Operation> completion) {
  startSingleWindow(pane_.chromatogram(), fromX, toX, precursor, true, aroundTimePoint, std::move(completion));
}

void ChromSpectrumReconstruction::displayMZChromatogramWithChromatogram(Chromatogram* run, double fromX, double toX,
                                                                        std::optional<double> aroundTimePoint,
                                                                        std::shared_ptr<Operation> completion) {
  // With a run given, the trace now on show is assigned to that run before the new one is made.
  // Without one this step is skipped and the pane's own run is used.
  if (run != nullptr)
    if (ChromatogramSpectrum* shown = pane_.shownTrace()) shown->setChromatogramDerived(run);
  startSingleWindow(run != nullptr ? run : pane_.chromatogram(), fromX, toX, nullptr, false, aroundTimePoint,
                    std::move(completion));
}

// Common end of the entry points that take two m/z bounds. On every path the completion is either
// queued here or moved into the start, never both.
void ChromSpectrumReconstruction::startSingleWindow(Chromatogram* run, double fromX, double toX,
                                                    PrecursorSelection* precursor, bool fragment,
                                                    std::optional<double> aroundTimePoint,
                                                    std::shared_ptr<Operation> completion) {
  if (run == nullptr) {
    logInfo(displaysLogCategory, "No chromatogram was extracted: the pane shows no trace of a run.");
    runCallersCompletion(completion);
    return;
  }
  // The bounds may come in either order: 501 and 500 give the window from 500 with width 1. Equal
  // bounds give no width, so usableWindows drops the window and no reconstruction starts.
  const double lower = std::min(fromX, toX);
  const std::vector<Interval> window = usableWindows({Interval{lower, std::max(fromX, toX) - lower}});
  if (window.empty()) {
    runCallersCompletion(completion);
    return;
  }
  TraceStart start;
  start.run = run;
  start.request = TraceReconstructionRequest{
      .windows = windowsOf(window),
      .timeRange = reconstructionTimeRange(aroundTimePoint, widthOfChromatogram(), run->timeSpan(), true),
      .fragment = fragment,
      .precursor = precursor};
  // These two keep the caller's order; only the request and the selection info use the ordered
  // window. The centre computed from them is the same either way.
  start.windowStart = fromX;
  start.windowEnd = toX;
  start.selectionInfo = selectionInfoOfWindows(window);
  start.completion = std::move(completion);
  startReconstruction(std::move(start));
}

void ChromSpectrumReconstruction::displayPeptideChromatogramWithChromatogram(
    Chromatogram* run, std::optional<double> mass, std::int64_t chargeState, double degreeOf18OLabel,
    std::optional<double> aroundTimePoint, std::shared_ptr<Operation> completion) {
  // A missing run leaves the model null, so the test below covers both and the run can be
  // dereferenced after it.
  std::shared_ptr<const SpectrumModel> model = run != nullptr ? run->spectrumModel() : nullptr;
  // The mass has to be present and finite. Negative charges are let through here; only zero is
  // refused.
  if (model == nullptr || !mass || !std::isfinite(*mass) || chargeState == 0) {
    logInfo(displaysLogCategory,
            "No peptide chromatogram was extracted: it needs a run with a spectrum model, a mass and a charge.");
    runCallersCompletion(completion);
    return;
  }
  // A run without spectra is no obstacle: the peptide model is then built on the null spectrum.
  const Spectrum* first = firstSpectrum(*run);
  const PeptideModel peptide(model, first != nullptr ? first->sharedSpectrumAccess() : SpectrumSingle::nullSpectrum());
  // A degree that is no finite number counts as zero. Zero and negative degrees take the
  // unlabelled calculation.
  const double degree = std::isfinite(degreeOf18OLabel) ? degreeOf18OLabel : 0.0;
  Expected<std::vector<IsotopePeakExtension>> windows =
      degree > 0.0 ? peptide.isotopePeakExtensionsForPeptideMassDegreeOf18OLabel(
                         mass, chargeState, degree, peptidePeakThreshold, peptideIsotopeThreshold, nullptr)
                   : peptide.isotopePeakExtensionsForPeptideMass(mass, chargeState, peptidePeakThreshold,
                                                                 peptideIsotopeThreshold, nullptr);
  // A failed calculation is shown to the user, whereas an empty result below is only logged. Both
  // still run the completion.
  if (!windows) {
    const Error error = customErrorWithDomainCodeErrorMessage(
        windows.error(), std::string(tessivaneErrorDomain), peptideChromatogramErrorCode,
        std::string(ChromSpectrum_Display::peptideChromatogramErrorMessage));
    presentErrorWithMessage(error, std::string(ChromSpectrum_Display::peptideChromatogramErrorMessage),
                            pane_.reportSink());
    runCallersCompletion(completion);
    return;
  }
  if (windows->empty()) {
    logInfo(displaysLogCategory,
            "No peptide chromatogram was extracted: the peptide's model gives no isotope windows.");
    runCallersCompletion(completion);
    return;
  }
  // Has to be taken before the windows are moved into the request just below; afterwards they can
  // no longer be read.
  const std::vector<Interval> intervals = intervalsOf(*windows);
  TraceStart start;
  start.run = run;
  start.request = TraceReconstructionRequest{
      .windows = std::move(*windows),
      .timeRange = reconstructionTimeRange(aroundTimePoint, widthOfChromatogram(), run->timeSpan(), false)};
  // The first and last window are taken as the outer bounds without sorting, so this relies on the
  // model giving its windows in ascending m/z.
  start.windowStart = intervals.front().location;
  start.windowEnd = intervals.back().end();
  start.selectionInfo = selectionInfoOfWindows(intervals);
  start.spectrumName =
      "Peptide Chrom. Charge: " + std::to_string(chargeState) + ", " + std::to_string(intervals.size()) + " Isotopes";
  start.infoLayer = InfoLayer::cleared;
  start.completion = std::move(completion);
  startReconstruction(std::move(start));
}

void ChromSpectrumReconstruction::displayChromatogramFromXRanges(std::vector<Interval> windows,
                                                                 std::optional<Interval> timeRange) {
  Chromatogram* run = pane_.chromatogram();
  // Unusable windows are removed before sorting. After it the first window gives the lower and the
  // last the upper bound: {600, 1} and {500, 1} are recorded as 500 to 601.
  const std::vector<Interval> sorted = sortedMzWindows(usableWindows(windows));
  if (run == nullptr || sorted.empty()) {
    logInfo(displaysLogCategory, "No chromatogram of several windows was extracted: no run or no windows.");
    return;
  }
  TraceStart start;
  start.run = run;
  // Without a time range the whole run is covered; the width from the settings plays no part here.
  start.request =
      TraceReconstructionRequest{.windows = windowsOf(sorted), .timeRange = timeRange.value_or(run->timeSpan())};
  start.windowStart = sorted.front().location;
  start.windowEnd = sorted.back().end();
  start.selectionInfo = selectionInfoOfWindows(sorted);
  start.spectrumName = locationsName(sorted.size());
  start.mapMarker = MapMarker::left;
  startReconstruction(std::move(start));
}

void ChromSpectrumReconstruction::displayFragmentChromatogramFromXRanges(std::vector<Interval> windows,
                                                                         std::optional<Interval> timeRange,
                                                                         PrecursorSelection* precursor,
                                                                         std::shared_ptr<Operation> completion) {
  Chromatogram* run = pane_.chromatogram();
  const std::vector<Interval> sorted = sortedMzWindows(usableWindows(windows));
  // The fragment spectrum model is only tested for presence: it tells whether the run has fragment
  // spectra to extract from.
  if (run == nullptr || run->fragmentSpectrumModel() == nullptr || sorted.empty()) {
    logInfo(displaysLogCategory,
            "No fragment chromatogram was extracted: no run with fragment spectra, or no windows.");
    runCallersCompletion(completion);
    return;
  }
  TraceStart start;
  start.run = run;
  start.request = TraceReconstructionRequest{.windows = windowsOf(sorted),
                                             .timeRange = timeRange.value_or(run->timeSpan()),
                                             .fragment = true,
                                             .precursor = precursor};
  // No outer m/z bounds are set on this path, so the trace gets the defaults of TraceStart for
  // them; the windows themselves are described by the selection info.
  start.selectionInfo = selectionInfoOfWindows(sorted);
  start.spectrumName = locationsName(sorted.size());
  start.infoLayer = InfoLayer::cleared;
  start.completion = std::move(completion);
  startReconstruction(std::move(start));
}

void ChromSpectrumReconstruction::displayFragmentIonsChromatogramWithChromatogram(
    Chromatogram* run, MarkerFragmentGroup* group, std::optional<double> aroundTimePoint,
    std::shared_ptr<Operation> completion) {
  // As in the peptide method, a null model also stands for a null run, which makes the later uses
  // of the run valid.
  std::shared_ptr<const SpectrumModel> model = run != nullptr ? run->fragmentSpectrumModel() : nullptr;
  if (group == nullptr || model == nullptr || !run->parallelFragmentation().value_or(false)) {
    logInfo(displaysLogCategory,
            "No fragment ion chromatogram was extracted: it needs a group and a run with parallel fragmentation.");
    runCallersCompletion(completion);
    return;
  }
  // Sorted so that the windows built from the fragments follow in order of m/z.
  std::vector<double> fragments = group->markerFragmentsMZValues();
  std::sort(fragments.begin(), fragments.end());
  std::vector<Interval> extensions;
  // A fragment without a peak extension in the model is left out without a message. If one of
  // three has none, the trace is built from the other two, and only a group with none at all stops
  // here.
  for (const double mz : fragments)
    if (std::optional<Interval> extension = model->peakExtensionWithMaximumAtX(mz)) extensions.push_back(*extension);
  if (extensions.empty()) {
    logInfo(displaysLogCategory,
            "No fragment ion chromatogram was extracted: no fragment of the group has a peak in the run's model.");
    runCallersCompletion(completion);
    return;
  }
  const MolecularMarker* marker = group->molecularMarker();
  TraceStart start;
  start.run = run;
  start.request = TraceReconstructionRequest{
      .windows = windowsOf(extensions),
      .timeRange = reconstructionTimeRange(aroundTimePoint, widthOfChromatogram(), run->timeSpan(), false),
      .fragment = true};
  // The precursor is noted on the trace but not put into the request, so the reconstruction is not
  // told to keep to it. fillNewTrace falls back to it because the request names none.
  start.tracePrecursor = marker != nullptr ? marker->precursorSelectionWithOptimalFragmentCoverageIn(*run) : nullptr;
  start.selectionInfo = selectionInfoOfWindows(extensions);
  start.spectrumName = "Frag. Ion Group: " + group->name().value_or("");
  start.infoLayer = InfoLayer::cleared;
  start.completion = std::move(completion);
  startReconstruction(std::move(start));
}

// ---- The chromatogram sheet

void ChromSpectrumReconstruction::displayChromatogramFromPanelWithChromatogram(Chromatogram* run,
                                                                               const QWidget& sheet) {
  displayFromPanel(run, sheet, false);
}

void ChromSpectrumReconstruction::displayFragmentChromatogramFromPanelWithChromatogram(Chromatogram* run,
                                                                                       const QWidget& sheet) {
  displayFromPanel(run, sheet, true);
}

void ChromSpectrumReconstruction::displayChromatogramPanel(Chromatogram* run, bool fragment) {
  // The context is required because the run is found again through it, by ID, once the sheet has
  // ended.
  if (run == nullptr || run->managedObjectContext() == nullptr) return;
  const SharedSheets::ChromatogramForm form =
      fragment ? SharedSheets::ChromatogramForm::fragment : SharedSheets::ChromatogramForm::chromatogram;
  // The run is looked up again when the sheet ends: it may have gone while the sheet was open.
  SharedSheets::shared().begin(
      SharedSheets::Sheet::chromatogram, pane_.window(), UserDefaults::standard().boolForKey("displayInfoMessages"),
      [pane = QPointer<ChromSpectrum_Display>(&pane_), context = run->managedObjectContext(), runID = run->objectID(),
       fragment](int returnCode, const QDialog& sheet) {
        // The pane may have been closed while the sheet was open, so this test has to come before
        // anything is reached through it.
        if (pane == nullptr) return;
        // A failed lookup and an object of another class both become null, which
        // showChromatogramSheetResult answers by doing nothing.
        auto* chosen = dynamic_cast<Chromatogram*>(context->existingObjectWithID(runID).value_or(nullptr));
        pane->reconstruction().showChromatogramSheetResult(chosen, returnCode, fragment, sheet);
      },
      form);
}

void ChromSpectrumReconstruction::showChromatogramSheetResult(Chromatogram* run, int returnCode, bool fragment,
                                                              const QWidget& sheet) {
  if (run == nullptr) return;
  // The fields of the sheet matter only for the execute code. The base peak and total ion codes
  // show stored traces and ignore what was typed, and other codes leave the pane unchanged.
  switch (returnCode) {
    case SharedSheets::executeCode:
      displayFromPanel(run, sheet, fragment);
      break;
    case SharedSheets::basePeakCode:
      fragment ? displayBasePeakFragmentChromatogramWithChromatogram(run)
               : displayBasePeakChromatogramWithChromatogram(run);
      break;
    case SharedSheets::totalIonCode:
      fragment ? displayTotalIonFragmentChromatogramWithChromatogram(run)
               : displayTotalIonChromatogramWithChromatogram(run);
      break;
    default:
      break;
  }
}

// Looks for a pane in order of closeness: the requester itself, then a linked chromatogram pane,
// then a new one below the requester. The result may be null if the new pane cannot be made.
ChromSpectrum_Display* ChromSpectrumReconstruction::chromatogramPaneForSheet(Spectrum_Display& requester,
                                                                             Chromatogram& run, bool fragment) {
  // The class has to match exactly, which makes the static_cast valid; a derived pane goes on to
  // the search through the links.
  if (typeid(requester) == typeid(ChromSpectrum_Display)) return static_cast<ChromSpectrum_Display*>(&requester);
  const LinkKind kind = fragment ? LinkKind::ChromFragSpec : LinkKind::ChromSpec;
  // Only the first link of the kind is looked at. If its other end is no chromatogram pane, the
  // search falls through to a new pane.
  if (const std::shared_ptr<Link> link = firstLinkOfKind(requester.spectrumDisplayManager().viewLinks(), kind))
    if (ChromSpectrum_Display* partner = linkedPaneOfClass<ChromSpectrum_Display>(*link)) return partner;
  // A new pane needs an object to open with, so it starts on an empty trace of the kind asked for.
  ChromatogramSpectrum* placeholder = fragment ? nullFragmentChromatogram(run) : nullChromatogram(run);
  return dynamic_cast<ChromSpectrum_Display*>(insertPaneBelow(requester, placeholder));
}

// The opposite direction: from this chromatogram pane to a spectrum pane. A new pane is linked as
// it is inserted, so the next call can find it through the link instead of opening another.
Spectrum_Display* ChromSpectrumReconstruction::spectrumSheetTarget(Chromatogram& run) {
  if (const std::shared_ptr<Link> link =
          firstLinkOfKind(pane_.spectrumDisplayManager().viewLinks(), LinkKind::ChromSpec))
    if (Spectrum_Display* partner = linkedPaneOfClass<Spectrum_Display>(*link)) return partner;
  return dynamic_cast<Spectrum_Display*>(insertLinkedPaneBelow(pane_, nullSpectrum(run), LinkKind::ChromSpec));
}

// Works in two stages: an empty trace spanning the run's times is stored and shown first, then the
// m/z range is read from the sheet and a reconstruction started. That reconstruction puts a
// further trace of its own on show, so the first one remains visible only when the second stage is
// not reached.
void ChromSpectrumReconstruction::displayFromPanel(Chromatogram* run, const QWidget& sheet, bool fragment) {
  if (run == nullptr) return;
  const Spectrum* first = fragment ? static_cast<const Spectrum*>(firstFragmentSpectrum(*run)) : firstSpectrum(*run);
  SpectrumView* view = pane_.spectrumDisplayManager().spectrumView();
  ManagedObjectContext* context = run->managedObjectContext();
  // All three are checked before the trace is inserted, so a refusal leaves no object behind in
  // the store.
  if (first == nullptr || view == nullptr || context == nullptr) {
    logInfo(displaysLogCategory,
            "No chromatogram was extracted from the sheet: the run has no spectra of the kind asked for.");
    return;
  }
  ChromatogramSpectrum* trace = insertEmptyPanelTrace(*run, *first, fragment);
  if (trace == nullptr) return;
  view->setSpectrum(trace);
  pane_.spectrumDisplayManager().drawSpectrum();
  pane_.displayTitleOfContent();
  ignoreResult(context->processPendingChanges(),
               "a delete rule that refuses fails the next save, where it is reported");

  std::vector<PrecursorSelection*> precursors;
  if (fragment) {
    precursors = run->precursorSelections();
    // With no precursor or several there is no single one to pass on, so no reconstruction is
    // started.
    if (precursors.size() != 1) return;  // the empty trace stays, without selection info
  }
  // Without a model the grid starts at 0 and the peak lookup finds nothing, leaving the range to
  // the typed limits.
  std::shared_ptr<const SpectrumModel> model = first->spectrumModel();
  const double gridStart = model != nullptr ? model->xForIndex(0) : 0.0;
  const MzRange range = panelMzRange(
      PanelFields{textOfField(sheet, ChromSpectrum_Display::lowerMzFieldTag),
                  textOfField(sheet, ChromSpectrum_Display::upperMzFieldTag),
                  textOfField(sheet, ChromSpectrum_Display::peakMzFieldTag)},
      gridStart,
      [&model](double peak) { return model != nullptr ? model->peakExtensionWithMaximumAtX(peak) : std::nullopt; });
  // This describes the panel trace only; the trace of the reconstruction gets its own selection
  // info from startSingleWindow.
  trace->setSelectionInfo(selectionInfoOfWindows(std::vector<Interval>{{range.lower, range.upper - range.lower}}));
  if (fragment)
    displayFragmentChromatogramFromXToX(range.lower, range.upper, precursors.front(), std::nullopt);
  else
    displayChromatogramFromXToX(range.lower, range.upper, std::nullopt);
}

// A new stored trace of run with the four points of the empty panel trace in a file of its own.
ChromatogramSpectrum* ChromSpectrumReconstruction::insertEmptyPanelTrace(Chromatogram& run, const Spectrum& first,
                                                                         bool fragment) {
  // The run's context is dereferenced without a test, so callers have to make sure of it first, as
  // displayFromPanel does.
  Expected<ChromatogramSpectrum*> made =
      run.managedObjectContext()->insertNewObject<ChromatogramSpectrum>("ChromatogramSpectrum");
  if (!made) {
    logError(displaysLogCategory,
             "The empty trace of the chromatogram sheet could not be made: " + made.error().message());
    return nullptr;
  }
  ChromatogramSpectrum* trace = *made;
  trace->setChromatogramDerived(&run);
  trace->setPolarity(first.polarity());
  if (fragment) trace->setIsFragmentChromatogram(true);
  // The times come from the same kind of spectra as the trace, so a fragment trace spans the
  // fragment spectra's times. Either may be empty when no spectrum has a time.
  const auto [firstTime, lastTime] = timesOfSpectra(run, fragment);
  const std::vector<XYPoint> points = emptyPanelTracePoints(firstTime, lastTime);
  // The path is derived from the trace itself, so the trace has to exist before its file can be
  // named.
  Expected<std::string> path = derivedDataFileRelativePath(run, "nullSpectrum", *trace);
  // A missing path or a failed write is logged, and the trace is still returned, so the caller
  // goes on with a trace whose points were not stored.
  if (path) {
    Expected<bool> written = trace->importDataPointsDataToRelativeFilePath(points, *path);
    if (!written)
      logError(displaysLogCategory, "The points of an empty trace were not written: " + written.error().message());
  } else {
    logError(displaysLogCategory, "The points of an empty trace have no place: " + path.error().message());
  }
  return trace;
}

// ---- The start of a reconstruction and its end

void ChromSpectrumReconstruction::cancelRunningReconstruction() {
  // No operation, or a finished one, is left alone. Cancelling only asks the operation to stop;
  // points it may still deliver are sorted out by trace ID in showReconstructedPoints.
  const std::shared_ptr<Operation>& running = pane_.spectrumDisplayManager().reconstructionOperation();
  if (running != nullptr && !running->isFinished()) running->cancel();
}

// Common end of the methods that extract a trace. It shows an empty trace, tints the pane, fills
// in the trace's description and only then starts the work, which delivers its points later
// through the display block. The order matters: the trace's ID must be known before the block is
// built, and the description is read from the request before that is moved away. On each way out
// the caller's completion is either queued here or handed to the starter.
void ChromSpectrumReconstruction::startReconstruction(TraceStart start) {
  if (start.cancelsRunning) cancelRunningReconstruction();
  ChromatogramSpectrum* trace = showEmptyTraceOf(*start.run);
  if (trace == nullptr) {
    logError(displaysLogCategory, "No chromatogram was extracted: the empty trace to fill could not be made.");
    runCallersCompletion(start.completion);
    return;
  }
  // Set only once there is a trace to fill; the failure above returns before any operation that
  // would remove the tint exists.
  setReconstructionTint(true);
  // Has to come before the starter is called, because it reads the request that is moved into that
  // call.
  fillNewTrace(*trace, start);

  std::shared_ptr<Operation> ending = tintEnd(start.mapMarker);
  // The operation that the starter is to run at its end: the caller's completion if there is one,
  // otherwise the end of the tint.
  std::shared_ptr<Operation> handed = ending;
  // With a completion the sequence is reconstruction, completion, end of the tint. The end of the
  // tint is queued at once and held back by the dependency, which therefore has to be added before
  // queueing.
  if (start.completion != nullptr) {
    ignoreResult(ending->addDependency(start.completion),
                 "an operation not yet added cannot have finished, so the dependency holds");
    enqueueOn(mainQueue(), ending);
    handed = start.completion;
  }
  if (start.infoLayer == InfoLayer::cleared) clearInfoLayerFeedback();

  QPointer<ChromSpectrum_Display> pane(&pane_);
  // The points may come on another thread, which reads neither the pane nor its environment.
  MainQueue* queue = &mainQueue();
  // The trace ID is captured by value, which ties the points to this trace even if the pane has
  // moved on to another before they arrive.
  ChromatogramDisplayBlock display = [pane, queue, traceID = trace->objectID()](
                                         const std::string& name, const std::vector<double>& times,
                                         const std::vector<double>& intensities, double deltaXMin) {
    // The name and the points are copied because a queued block runs after this call has returned,
    // when the references may no longer be valid.
    auto show = [pane, traceID, name, times, intensities, deltaXMin] {
      if (pane != nullptr) pane->reconstruction().showReconstructedPoints(traceID, name, times, intensities, deltaXMin);
    };
    if (queue->isMainThread())
      show();
    else
      enqueueOn(*queue, std::make_shared<BlockOperation>(std::move(show)));
  };
  std::shared_ptr<Operation> operation = starter_(*start.run, std::move(start.request), std::move(display), handed);
  // Stored even when null, so that cancelRunningReconstruction does not find the operation of the
  // former trace.
  pane_.spectrumDisplayManager().setReconstructionOperation(operation);
  // Nothing started: the handed operation was not queued, and the tint ends with it.
  if (operation == nullptr) enqueueOn(mainQueue(), handed);
}

// Completes the trace that showEmptyTraceOf has already put on show, so the values appear in the
// pane only through the title refresh at the end.
void ChromSpectrumReconstruction::fillNewTrace(ChromatogramSpectrum& trace, const TraceStart& start) {
  trace.setChromatogramDerived(start.run);
  trace.setPolarity(start.run->spectrumPolarity());
  // In a trace X2 holds the m/z window and X the time range. The spectra read by timesOfSpectra
  // keep their times in X2 instead, so the two must not be mixed up.
  trace.setStartX2(start.windowStart);
  trace.setEndX2(start.windowEnd);
  trace.setStartX(start.request.timeRange.location);
  trace.setEndX(start.request.timeRange.end());
  if (start.request.fragment) {
    trace.setIsFragmentChromatogram(true);
    // The precursor of the request has priority; the one kept only for the trace is used when the
    // request names none, and both may be null.
    trace.setPrecursorSelection(start.request.precursor != nullptr ? start.request.precursor : start.tracePrecursor);
  }
  trace.setSelectionInfo(start.selectionInfo);
  if (start.spectrumName) trace.setSpectrumName(*start.spectrumName);
  // The title was already shown when the empty trace was set, before these values were known, so
  // it is refreshed here.
  pane_.displayTitleOfContent();
}

// The feedback of the former trace (integration marks) goes; the bands of linked spectra stay, since
// their links still name them.
void ChromSpectrumReconstruction::clearInfoLayerFeedback() {
  // If the info layer has not been loaded there is nothing to clear, and it is not loaded just for
  // that.
  DrawContainer* layer = pane_.spectrumDisplayManager().infoDisplayManager().viewIfLoaded();
  if (layer == nullptr) return;
  auto& groups = layer->managedDrawElements();
  // Erasing invalidates the iterator of the erased group, so the loop goes on from the one that
  // erase returns; an increment in the loop header would break this.
  for (auto group = groups.begin(); group != groups.end();)
    group = group->first == ChromatogramTimeMarkers::linkRepresentationKey ? std::next(group) : groups.erase(group);
  layer->update();
}

// Builds the operation that takes the tint away and, if asked, redraws the marker in the linked
// map. It may be run on another thread, so the part that touches the pane is passed to the main
// queue unless it is already there.
std::shared_ptr<Operation> ChromSpectrumReconstruction::tintEnd(MapMarker mapMarker) {
  // Guarded because the operation can run after the pane has been closed; it then does nothing.
  QPointer<ChromSpectrum_Display> pane(&pane_);
  auto end = [pane, mapMarker] {
    if (pane == nullptr) return;
    pane->reconstruction().setReconstructionTint(false);
    if (mapMarker == MapMarker::refreshed) pane->reconstruction().refreshMapLinkMarker();
  };
  MainQueue* queue = &mainQueue();
  return std::make_shared<BlockOperation>([end, queue] {
    if (queue->isMainThread())
      end();
    else
      enqueueOn(*queue, std::make_shared<BlockOperation>(end));
  });
}

void ChromSpectrumReconstruction::showReconstructedPoints(const ManagedObjectID& traceID, const std::string& name,
                                                          const std::vector<double>& times,
                                                          const std::vector<double>& intensities, double deltaXMin) {
  // A reconstruction can deliver after the pane has changed to another trace. Comparing IDs keeps
  // its points from being written over the trace now on show, and they are discarded with a log
  // line.
  ChromatogramSpectrum* shown = pane_.shownTrace();
  if (shown == nullptr || shown->objectID() != traceID) {
    logInfo(displaysLogCategory, "The points of an earlier chromatogram were dropped: the pane shows another trace.");
    return;
  }
  // The name from the reconstruction is turned into a data file name for this trace before the
  // points replace the empty ones.
  const Expected<void> replaced = pane_.spectrumDisplayManager().points().redisplaySpectrumWithXValues(
      times, intensities, derivedDataFileName(name, *shown), deltaXMin);
  // An error is presented to the user, but the title is refreshed in either case.
  if (!replaced) presentErrorWithMessage(replaced.error(), "The chromatogram could not be shown.", pane_.reportSink());
  pane_.displayTitleOfContent();
}

// Switched on by startReconstruction and off by the operation from tintEnd. The flag and the
// colour are set together so that they agree.
void ChromSpectrumReconstruction::setReconstructionTint(bool tinted) {
  tinted_ = tinted;
  pane_.layers().viewOfFrontSelection()->setBackgroundColor(tinted ? reconstructionTint : clearFront);
  pane_.layers().viewOfFrontSelection()->update();
}

// The band of the first "ChromMap" link in the chromatogram map pane at its other end.
void ChromSpectrumReconstruction::refreshMapLinkMarker() {
  const ViewLinks& links = pane_.spectrumDisplayManager().viewLinks();
  const auto found = links.find(std::string(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(LinkKind::ChromMap))));
  // A kind may be present in the table with an empty list, so both tests are needed before the
  // first link is taken.
  if (found == links.end() || found->second.empty()) return;
  const Link& link = *found->second.front();
  // The map pane can be at either end of the link, depending on which pane was dragged, so both
  // ends are tried. The exact class test also makes the static_cast valid, and the search stops at
  // the first match.
  for (DisplayPane_DisplayManager* end : {link.sourceOfLinkManager(), link.targetOfLinkManager()})
    if (end != nullptr && typeid(*end) == typeid(ChromatogramMap_DisplayManager)) {
      static_cast<ChromatogramMap_DisplayManager*>(end)->infoDisplayManager().drawMapLinkMarker();
      return;
    }
}

}  // namespace tessivane
