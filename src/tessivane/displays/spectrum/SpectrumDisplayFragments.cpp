/*
 * Shows data related to the shown spectrum in the panes linked to it: a fragment spectrum, or the
 * ion chromatogram of an m/z range. A request first finds its data in the run and then its target
 * pane. A pane at the end of the first link of the wanted kind is reused, a link that leads to no
 * fitting pane is logged and ends the request, and without such a link a new linked pane is
 * inserted above. Failures the user can mend by selecting differently raise an alert; the others
 * are logged or end quietly.
 */
#include "tessivane/displays/spectrum/SpectrumDisplayFragments.h"

#include <QtCore/QPointer>

#include "platform/core/Log.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/quantification/ChromatogramPrecursorLookup.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/ChromatogramTracePane.h"
#include "tessivane/displays/spectrum/LinkedMarkerDrawer.h"
#include "tessivane/displays/spectrum/PartnerPanes.h"
#include "tessivane/displays/spectrum/RangeLineGesture.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/Alert.h"

namespace tessivane {

namespace {

constexpr const char* precursorFragmentSpectrumMessage = "Can not show the precursor's fragment spectrum";
constexpr const char* exactlyOnePrecursorText = "Precisely one precursor has to be selected.";
constexpr const char* noFragmentedPrecursorText = "No fragmented precursor could be found for the ion selected.";

// Gives nothing for a null spectrum and for one that is not a Spectrum. The chromatogram request
// passes that absence on, while the fragment lookups replace it with 0.0.
std::optional<double> shownStartTime(const SpectrumSingle* spectrum) {
  const auto* ranged = dynamic_cast<const Spectrum*>(spectrum);
  return ranged != nullptr ? ranged->startX2() : std::nullopt;
}

// No run and a run whose flag is not set both count as having no parallel fragmentation.
bool hasParallelFragmentation(const Chromatogram* run) {
  return run != nullptr && run->parallelFragmentation().value_or(false);
}

// The headline is the same for each cause; informativeText tells the user what was wrong with the
// selection.
void presentCriticalAlert(QWidget& pane, const char* informativeText) {
  auto* alert = new Alert(&pane);
  alert->setAlertStyle(Alert::Style::critical);
  alert->setMessageText(QString::fromUtf8(precursorFragmentSpectrumMessage));
  alert->setInformativeText(QString::fromUtf8(informativeText));
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(pane.window(), [](int) {});
}

// The fragment pane at the other end of the first "FragSpec" link of manager, shown spectrum,
// or a new one above pane linked so.
void showInFragmentPartner(Spectrum_Display& pane, FragmentSpectrum& spectrum) {
  // Three cases follow: a fitting partner shows the spectrum, a link without a fitting pane is
  // logged and leaves partner null, and no link at all inserts a new pane that starts with the
  // spectrum. A second pane is therefore not made while a link of this kind exists.
  DisplayPane* partner = partnerOverFirstLink(pane.spectrumDisplayManager(), LinkKind::FragSpec, isFragmentSpectrumPane);
  if (partner != nullptr)
    static_cast<Spectrum_Display*>(partner)->displaySpectrum(&spectrum);
  else if (firstLinkOfKind(pane.spectrumDisplayManager().viewLinks(), LinkKind::FragSpec) != nullptr)
    logWarning(displaysLogCategory, "The spectrum's fragment spectrum link leads to no fragment spectrum pane; nothing was shown.");
  else
    partner = insertLinkedPaneAbove(pane, &spectrum, LinkKind::FragSpec);
  // The cast also takes the null partner of the logged case, so one test ends both that case and a
  // pane of another type.
  auto* fragmentPane = dynamic_cast<Spectrum_Display*>(partner);
  if (fragmentPane == nullptr) return;
  // The fragment pane's chromatogram shows where the spectrum lies.
  const std::shared_ptr<Link> link = firstLinkOfKind(fragmentPane->spectrumDisplayManager().viewLinks(), LinkKind::ChromFragSpec);
  // This link belongs to the fragment pane, not to the pane that was clicked; a newly inserted
  // pane without a chromatogram link simply gets no marker.
  if (link == nullptr) return;
  if (Spectrum_DisplayManager* chromatogram = chromatogramManagerOfLink(*link))
    static_cast<LinkedMarkerDrawer&>(*chromatogram).drawLinkMarkerForSpectrum(spectrum, *link);
}

}  // namespace

SpectrumDisplayFragments::SpectrumDisplayFragments(Spectrum_Display& pane, Spectrum_DisplayManager& manager,
                                                   SpectrumDisplaySelections& selections)
    : pane_(pane), manager_(manager), selections_(selections) {}

std::unique_ptr<Gesture> SpectrumDisplayFragments::chromatogramDrag(const GestureEvent& /*press*/, DrawContainer& frontLayer) {
  // Without a run there is nothing to extract from, and returning no gesture keeps the drag from
  // starting.
  if (pane_.chromatogramOfShownSpectrum() == nullptr) return nullptr;
  // The gesture calls back later, when the pane may already be destroyed; the guarded pointer is
  // tested before this object, which the pane owns, is touched.
  return std::make_unique<RangeLineGesture>(pane_, frontLayer, RangeLineGesture::Lines::sidewaysOnly,
                                            [this, pane = QPointer<Spectrum_Display>(&pane_)](const Rect& range, bool) {
                                              if (pane == nullptr) return;
                                              // The swept rectangle is in view coordinates and
                                              // must be turned into m/z values before it can serve
                                              // as an extraction range.
                                              const Interval mz = pane_.layers().dataRangeOfFrontViewRect(range);
                                              displayChromatogramOfMzRange(mz.location, mz.end());
                                            });
}

void SpectrumDisplayFragments::displayChromatogramOfMzRange(double fromX, double toX) {
  Chromatogram* run = pane_.chromatogramOfShownSpectrum();
  if (run == nullptr) return;
  // The target pane needs a trace of this run before a range can be extracted in it, so the empty
  // trace is made first; if that fails, no pane is touched.
  ChromatogramSpectrum* emptyTrace = nullChromatogram(*run);
  if (emptyTrace == nullptr) {
    logWarning(displaysLogCategory, "No chromatogram was extracted: no empty trace of the run could be made.");
    return;
  }
  DisplayPane* partner = partnerOverFirstLink(manager_, LinkKind::ChromSpec, isChromatogramPane);
  if (ChromatogramTracePane* linked = chromatogramPaneOf(partner)) {
    // A linked pane may be showing something else, so it is first set to this run's empty trace
    // and then takes the same extraction step as a new pane.
    linked->displayChromatogramSpectrum(emptyTrace);
  } else if (firstLinkOfKind(manager_.viewLinks(), LinkKind::ChromSpec) != nullptr) {
    logWarning(displaysLogCategory, "The spectrum's chromatogram link leads to no chromatogram pane; nothing was extracted.");
    return;
  } else {
    partner = insertLinkedPaneAbove(pane_, emptyTrace, LinkKind::ChromSpec);
  }
  // Asked again because partner may now be the inserted pane; if that is not a chromatogram pane,
  // nothing is extracted.
  if (ChromatogramTracePane* target = chromatogramPaneOf(partner))
    target->displayChromatogramFromXToX(fromX, toX, shownStartTime(manager_.spectrum()), nullptr);
}

void SpectrumDisplayFragments::displayCorrespondingFragmentSpectrum() {
  Chromatogram* run = pane_.chromatogramOfShownSpectrum();
  if (!hasParallelFragmentation(run)) return;
  // A spectrum without a start time is looked up at time 0.0.
  FragmentSpectrum* fragment = fragmentSpectrumAtTimePoint(*run, shownStartTime(manager_.spectrum()).value_or(0.0));
  if (fragment == nullptr) {
    logInfo(displaysLogCategory, "No fragment spectrum was shown: the run has none at the spectrum's time.");
    return;
  }
  showInFragmentPartner(pane_, *fragment);
}

void SpectrumDisplayFragments::displayFragmentSpectrumForSelectedPrecursor() {
  Chromatogram* run = pane_.chromatogramOfShownSpectrum();
  if (!hasParallelFragmentation(run)) return;
  const std::vector<Interval> ranges = selections_.getSelectionRanges();
  // With no range or several, the precursor would be ambiguous, so the user is asked for exactly
  // one.
  if (ranges.size() != 1) {
    presentCriticalAlert(pane_, exactlyOnePrecursorText);
    return;
  }
  const std::vector<XYPoint> extrema = yExtremaBetweenXAndX(*manager_.spectrum(), ranges.front().location, ranges.front().end());
  // The second extremum is read below as the highest point, so two entries are needed. A range
  // that yields fewer gets the same alert as a wrong number of ranges.
  if (extrema.size() < 2) {
    presentCriticalAlert(pane_, exactlyOnePrecursorText);
    return;
  }
  // The peak's x is used, not the middle of the range: if 500.0 to 501.0 is selected and its
  // highest point lies at 500.3, the precursor closest to 500.3 is taken.
  PrecursorSelection* precursor = closestPrecursorTo(*run, extrema[1].x);
  if (precursor == nullptr) {
    presentCriticalAlert(pane_, noFragmentedPrecursorText);
    return;
  }
  // The lookup is limited to this one precursor, unlike displayCorrespondingFragmentSpectrum,
  // which goes by time alone.
  FragmentSpectrum* fragment =
      fragmentSpectrumAtTimePointForPrecursors(*run, shownStartTime(manager_.spectrum()).value_or(0.0), {precursor});
  if (fragment == nullptr) {
    logInfo(displaysLogCategory, "No fragment spectrum was shown: the selected precursor has none.");
    return;
  }
  showInFragmentPartner(pane_, *fragment);
}

}  // namespace tessivane
