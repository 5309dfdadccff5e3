/*
 * Opens or updates the panes that go with a fragment spectrum: its precursor chromatogram, the MS1
 * spectrum of its time, and a fragment ion chromatogram, and also sums fragment spectra over a
 * time range into the pane itself. Each display method starts from the pane's shown spectrum and
 * returns quietly when it does not apply. Partner panes are reached through the manager's links;
 * where no link exists, a linked pane is inserted above. Extractions and sums are handed to the
 * chromatogram panes or the pane's sums object, so what they need is set up before they start.
 */
#include "tessivane/displays/spectrum/FragSpectrumSums.h"

#include <QtCore/QPointer>
#include <QtGui/QPainterPath>
#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/ops/BlockOperation.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/extraction/ExtractionDisplayBlocks.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/extraction/ChromatogramAsyncExtraction.h"
#include "stored/extraction/SpectrumAdding.h"
#include "stored/quantification/ChromatogramPrecursorLookup.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/ChromatogramTracePane.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneGridRows.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/PartnerPanes.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySums.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/MutableDrawElementSet.h"

namespace tessivane {

namespace FragmentRules = FragmentPaneRules;

namespace {

constexpr std::string_view linkRepresentationKey = "linkRepresentation";

// Only a Spectrum carries a start time here; null or another kind of single spectrum gives no
// value.
std::optional<double> startTimeOfSpectrum(const SpectrumSingle* spectrum) {
  const auto* ranged = dynamic_cast<const Spectrum*>(spectrum);
  return ranged != nullptr ? ranged->startX2() : std::nullopt;
}

// Rounds to the nearest float and widens again, so 0.1 comes back as about 0.100000001. Times and
// m/z values passed through it can differ slightly from the doubles they came from.
double singlePrecision(double value) { return static_cast<double>(static_cast<float>(value)); }

// Marks start to end (at least deltaTimeMin wide) over the whole height of chromatogram's pane.
void markPrecursorChromatogramTime(Spectrum_DisplayManager& chromatogram, double start, double end, double deltaTimeMin) {
  // A spectrum with equal start and end would give a rectangle of no width; the minimum width
  // keeps the mark visible.
  const FragmentRules::TimeRange marked = FragmentRules::markedTimeRange(start, end, deltaTimeMin);
  // The rectangle is in data coordinates and takes its height from the range displayed at this
  // moment, so this has to run once the pane shows its trace.
  const Rect shown = chromatogram.displayedDataBounds();
  DrawContainer* info = chromatogram.infoDisplayManager().view();
  QPainterPath path;
  path.addRect(QRectF(marked.from, shown.y, marked.to - marked.from, shown.height));
  const QColor colour = Link::displayColorForLinkType(LinkKinds::value(LinkKind::PrecursorChrom));
  auto element = std::make_shared<DrawElement>();
  element->setGraphic(BezierPath{.path = path, .lineWidth = 0.0});
  element->setFillBezierPath(true);
  element->setLineWidth(0.0);
  element->setColor(Color::sRGB(colour.redF(), colour.greenF(), colour.blueF(), colour.alphaF()));
  element->setDrawView(info);
  auto marker = MutableDrawElementSet::setWithObject(element);
  marker->setDrawView(info);
  // Stored under one fixed key, so a new mark replaces the previous one.
  info->managedDrawElements()[std::string(linkRepresentationKey)] = std::shared_ptr<Drawable>(marker);
  info->update();
  // The pane itself is repainted only if its view already exists; asking here does not create one.
  if (DisplayPane* pane = chromatogram.viewIfLoaded()) pane->update();
}

}  // namespace

FragSpectrumSums::FragSpectrumSums(FragSpectrum_Display& pane, Spectrum_DisplayManager& manager) : pane_(pane), manager_(manager) {}

// ---- The precursor chromatogram

void FragSpectrumSums::displayPrecursorChromatogram() {
  FragmentSpectrum* shown = pane_.shownFragmentSpectrum();
  // Serves only spectra without parallel fragmentation; displayCorrespondingSpectrum takes the
  // opposite case.
  if (shown == nullptr || shown->parallelFragmentation()) return;
  const std::vector<PrecursorSelection*> precursors = shown->precursorSelections();
  Chromatogram* run = shown->chromatogram();
  // The trace is drawn for one m/z, so a spectrum with no precursor or with several has no single
  // chromatogram to show.
  if (precursors.size() != 1 || run == nullptr) return;
  const double time = singlePrecision(shown->startX2().value_or(0.0));
  const double precursorMz = singlePrecision(precursors.front()->mz().value_or(0.0));
  const Spectrum* ms1 = spectrumAtTimePoint(*run, time);
  // The m/z range is built from the precursor's m/z and, if available, the extent of its peak in
  // the MS1 spectrum of the same time. Without an MS1 spectrum the rules get no extent and must
  // choose the range from the m/z alone.
  const FragmentRules::MzRange range =
      FragmentRules::precursorChromatogramRange(precursorMz, ms1 != nullptr ? ms1->peakExtensionWithMaximumAtX(precursorMz) : std::nullopt);

  PaneGridHost* host = manager_.parentViewController();
  const FragmentRules::PanePlace place = host != nullptr ? FragmentRules::precursorChromatogramPlace(pane_.viewLocationInWindow(), paneCountsOfRows(*host))
                                                 : FragmentRules::PanePlace{};
  // The empty trace is requested only once a place is known, so nothing is asked of the run when
  // no pane can be added.
  ChromatogramSpectrum* emptyTrace = place.kind != FragmentRules::PanePlace::Kind::none ? nullChromatogram(*run) : nullptr;
  if (emptyTrace == nullptr) {
    logInfo(displaysLogCategory, "No precursor chromatogram was shown: the pane has no place in a window.");
    return;
  }
  // The new pane starts on the run's empty trace, which gives its manager an object to represent
  // until the extracted chromatogram arrives.
  auto made = makeManager<Spectrum_DisplayManager>(
      manager_.environment(), std::string(Spectrum_DisplayManager::chromSpectrumViewNib), emptyTrace);
  made->setParentViewController(host);
  // Either a new row goes in at the very top, or the pane joins an existing row at the column the
  // rules picked.
  if (place.kind == FragmentRules::PanePlace::Kind::newFirstRow)
    host->addViewOfViewControllerAsRowBeforeRow(made, 0);
  else
    host->addViewOfViewControllerAsColumnBeforeColumnInRow(made, place.column, place.row);
  DisplayPane* pane = made->view();
  ChromatogramTracePane* chromatogram = chromatogramPaneOf(pane);
  if (chromatogram == nullptr) return;

  const double start = shown->startX2().value_or(0.0);
  // Without an end time the spectrum counts as a single moment: a start of 12.5 gives 12.5 to
  // 12.5, which the marking then widens to at least deltaTimeMin.
  const double end = shown->endX2().value_or(start);
  const double deltaTimeMin = run->deltaTimeMin().value_or(0.0);
  // Runs later, when either pane may have been closed. The QPointers turn null in that case and
  // the mark is skipped; the times are captured by value, so the spectrum is not touched again.
  auto marked = std::make_shared<BlockOperation>(
      [self = QPointer<FragSpectrum_Display>(&pane_), manager = QPointer<Spectrum_DisplayManager>(made.get()), start, end, deltaTimeMin] {
        if (self != nullptr && manager != nullptr) markPrecursorChromatogramTime(*manager, start, end, deltaTimeMin);
      });
  chromatogram->displayChromatogramFromXToX(range.from, range.to, shown->startX2(), marked);
  // Passes the pane its own present size, to lay out its subviews again although the size has not
  // changed.
  pane->resizeSubviewsWithOldSize(pane->boundsSize());
}

// ---- The MS1 spectrum of the same time

void FragSpectrumSums::displayCorrespondingSpectrum() {
  // Applies only to parallel fragmentation, the reverse of the test in
  // displayPrecursorChromatogram.
  FragmentSpectrum* shown = pane_.shownFragmentSpectrum();
  if (shown == nullptr || !shown->parallelFragmentation()) return;
  Spectrum* ms1 = spectrumAtTimePoint(*shown->chromatogram(), shown->startX2().value_or(0.0));
  if (ms1 == nullptr) {
    logInfo(displaysLogCategory, "No spectrum was shown: the run has no MS1 spectrum at the fragment spectrum's time.");
    return;
  }
  // Three outcomes: the linked spectrum pane is reused, a link that leads to no spectrum pane is
  // only logged, and a pane is inserted only when there is no such link at all. Inserting in the
  // second case would add another link beside the existing one.
  DisplayPane* partner = partnerOverFirstLink(manager_, LinkKind::FragSpec, isExactlySpectrumPane);
  if (partner != nullptr)
    static_cast<Spectrum_Display*>(partner)->displaySpectrum(ms1);
  else if (firstLinkOfKind(manager_.viewLinks(), LinkKind::FragSpec) != nullptr)
    logWarning(displaysLogCategory, "The fragment spectrum's spectrum link leads to no spectrum pane; nothing was shown.");
  else
    partner = insertLinkedPaneAbove(pane_, ms1, LinkKind::FragSpec);
  // Also covers the logged case above, where partner is still null and the cast gives null.
  auto* spectrumPane = dynamic_cast<Spectrum_Display*>(partner);
  if (spectrumPane == nullptr) return;
  // Follows the MS1 pane's own link on to its chromatogram, so that the marker there moves to the
  // spectrum just shown.
  const std::shared_ptr<Link> link = firstLinkOfKind(spectrumPane->spectrumDisplayManager().viewLinks(), LinkKind::ChromSpec);
  if (link == nullptr) return;
  if (Spectrum_DisplayManager* chromatogram = chromatogramManagerOfLink(*link))
    static_cast<LinkedMarkerDrawer&>(*chromatogram).drawLinkMarkerForSpectrum(*ms1, *link);
}

// ---- Sums

void FragSpectrumSums::displaySpectrumFromTimeToTimeForPrecursor(double t0, double t1, PrecursorSelection* precursor,
                                                                     std::optional<Interval> focus) {
  FragmentSpectrum* shown = pane_.shownFragmentSpectrum();
  if (shown == nullptr || !shown->parallelFragmentation()) return;
  Chromatogram* run = shown->chromatogram();
  // Stops NaN and infinite times before they reach the middle time, the container's stored range
  // or the sum.
  if (!std::isfinite(t0) || !std::isfinite(t1)) {
    logWarning(displaysLogCategory, "No fragment spectrum was summed over a time range that is not a number.");
    return;
  }
  // The spectrum at the middle stands for the whole range: a sum from 10 to 11 takes its
  // precursors, x range and polarity from the one at 10.5. With a precursor given, the search goes
  // through that precursor, otherwise through the whole run.
  const double middle = (t0 + t1) / 2.0;
  FragmentSpectrum* atMiddle = precursor != nullptr ? precursor->fragmentSpectrumAtTimePoint(middle) : fragmentSpectrumAtTimePoint(*run, middle);
  // The precursors the sum describes, read before the container may replace the shown spectrum.
  const std::vector<PrecursorSelection*> precursors =
      precursor != nullptr ? std::vector<PrecursorSelection*>{precursor}
                           : (atMiddle != nullptr ? atMiddle->precursorSelections() : std::vector<PrecursorSelection*>{});
  // The sum needs a container that is a fragment spectrum; with none to be had, nothing is
  // started. From here on its description is filled in before the summing begins.
  auto* container = dynamic_cast<FragmentSpectrum*>(pane_.sums().containerForSum(*run, FragmentSpectrum::entityName));
  if (container == nullptr) return;
  container->setChromatogramDerived(run);
  const FragmentSpectrum* first = firstFragmentSpectrum(*run);
  // Taken from the run's first fragment spectrum, on the footing that it speaks for the run; a run
  // without one leaves the value unset.
  container->setCentroided(first != nullptr ? first->centroided() : std::nullopt);
  // The stored times are rounded to single precision, while the sum below works with the unrounded
  // t0 and t1.
  container->setStartX2(singlePrecision(t0));
  container->setEndX2(singlePrecision(t1));
  // The precursors of an earlier sum are taken off before the new ones go in, so the container
  // describes the present sum only. A failure is logged and does not stop the sum.
  RelationshipSet selections = container->mutablePrecursorSelections();
  for (ManagedObject* old : selections.objects())
    if (!selections.erase(old)) logWarning(displaysLogCategory, "A precursor of an earlier sum could not be taken off the summed spectrum.");
  for (PrecursorSelection* selection : precursors)
    if (!selections.insert(selection)) logWarning(displaysLogCategory, "A precursor could not be given to the summed spectrum.");
  if (atMiddle != nullptr) {
    container->setStartX(atMiddle->startX());
    container->setEndX(atMiddle->endX());
    container->setPolarity(atMiddle->polarity());
  }
  // Pending changes are processed before a sum for a given precursor starts; a run without a
  // context skips this, and a failure is only logged.
  if (precursor != nullptr)
    if (ManagedObjectContext* context = run->managedObjectContext(); context != nullptr && !context->processPendingChanges())
      logWarning(displaysLogCategory, "The changes of a summed fragment spectrum could not be processed.");

  // The container is complete by now. The callback picks the source of the sum: the precursor's
  // own spectra if one was given, otherwise the run's. It holds run and precursor as plain
  // pointers, so both must still exist when it is called.
  pane_.sums().startSum(
      *container,
      [run, precursor, t0, t1](SpectrumDisplayBlock display, std::shared_ptr<Operation> completion) -> std::shared_ptr<Operation> {
        if (precursor != nullptr)
          return precursor->fragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(t0, t1, std::move(display),
                                                                                                     std::move(completion));
        return fragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(*run, t0, t1, std::move(display),
                                                                                         std::move(completion));
      },
      focus);
}

// Follows only the first link to a chromatogram; without a link, or with one that leads to no
// chromatogram manager, nothing is redrawn.
void FragSpectrumSums::redrawLinkedMarkers() {
  const std::shared_ptr<Link> link = firstLinkOfKind(manager_.viewLinks(), LinkKind::ChromFragSpec);
  if (link == nullptr) return;
  if (Spectrum_DisplayManager* chromatogram = chromatogramManagerOfLink(*link)) chromatogram->redrawLinkMarkers();
}

// ---- The fragment ion chromatogram

void FragSpectrumSums::displayFragmentChromatogramOfMzRange(double fromX, double toX) {
  FragmentSpectrum* shown = pane_.shownFragmentSpectrum();
  Chromatogram* run = shown != nullptr ? shown->chromatogram() : nullptr;
  if (run == nullptr) return;
  // Made first because both ways on need it: a linked pane is reset to it, and a new pane is
  // created with it.
  ChromatogramSpectrum* emptyTrace = nullChromatogram(*run);
  if (emptyTrace == nullptr) {
    logWarning(displaysLogCategory, "No fragment chromatogram was extracted: no empty trace of the run could be made.");
    return;
  }
  DisplayPane* partner = partnerOverFirstLink(manager_, LinkKind::ChromFragSpec, isChromatogramPane);
  if (ChromatogramTracePane* linked = chromatogramPaneOf(partner)) {
    // Clears the old trace before extraction. If no precursor is found further down, the pane
    // stays on this empty trace instead of showing one that belongs to another range.
    linked->displayChromatogramSpectrum(emptyTrace);
  } else if (firstLinkOfKind(manager_.viewLinks(), LinkKind::ChromFragSpec) != nullptr) {
    logWarning(displaysLogCategory, "The fragment spectrum's chromatogram link leads to no chromatogram pane; nothing was extracted.");
    // An existing link without a chromatogram pane ends the request here, so no second pane is
    // linked for the same kind.
    return;
  } else {
    partner = insertLinkedPaneAbove(pane_, emptyTrace, LinkKind::ChromFragSpec);
  }
  // Looked up again because partner may be the pane just inserted.
  ChromatogramTracePane* target = chromatogramPaneOf(partner);
  if (target == nullptr) return;
  // Interval takes a start and a length, not two ends: a range from 500.25 to 500.75 becomes
  // 500.25 and 0.5. The shown spectrum is passed along with a time of 0.0, as the search can work
  // from either.
  PrecursorSelection* precursor =
      precursorForMaxFragmentInXRangeForFragmentSpectrumOrAtTimePoint(*run, Interval{fromX, toX - fromX}, shown, 0.0);
  if (precursor == nullptr) {
    logInfo(displaysLogCategory, "No fragment chromatogram was extracted: no precursor carries the fragment range.");
    return;
  }
  // The start time of the shown spectrum goes along, unset if it has none. Unlike the precursor
  // chromatogram, no follow-up operation is given.
  target->displayFragmentChromatogramFromXToX(fromX, toX, precursor, startTimeOfSpectrum(shown), nullptr);
}

}  // namespace tessivane
