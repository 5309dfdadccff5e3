/*
 * Manages one spectrum pane: it holds the curve's container, two axis managers and an info layer,
 * and draws them together when the shown spectrum or range changes. Requests to show something end
 * in one draw function, which draws the curve through the base class, fits the range to the
 * labels, then titles, aligns and draws the axes. A new range reaches the views in
 * setDisplayedDataBounds, through the pane when one is loaded, else straight to the curve. Labels
 * likewise belong to the loaded pane and are kept in storedLabels_ without one. The rest follows
 * linked panes, takes over the state of a replaced pane, and archives and copies the manager.
 */
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

#include <map>
#include <string>
#include <typeinfo>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Sequence.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumView.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "tessivane/displays/graph/rules/LabelRecord.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/graph/SpectrumLabel.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLabels.h"
#include "tessivane/displays/spectrum/SpectrumArchiveValues.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumPaneArchive.h"
#include "tessivane/displays/spectrum/SpectrumPaneIonChromatograms.h"
#include "tessivane/displays/spectrum/SpectrumPanePoints.h"
#include "tessivane/displays/spectrum/SpectrumPaneProteinMasses.h"
#include "tessivane/displays/spectrum/SpectrumPaneSequences.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/rules/FollowedBounds.h"
#include "tessivane/displays/spectrum/rules/PointSource.h"
#include "tessivane/displays/spectrum/rules/ShownSpectrumRules.h"
#include "tessivane/drawing/ColorManager.h"
#include "tessivane/ui/TimerDelayedTaskScheduler.h"

namespace tessivane {

// The helpers made here keep a reference to a manager that is still being built. The parts are
// attached before the axes get their titles, and the change flag is cleared last, so that the
// set-up does not count as an edit.
Spectrum_DisplayManager::Spectrum_DisplayManager(std::string nib, SpectrumSingle* spectrum)
    : SpectrumGraph_DisplayManager(std::move(nib), spectrum),
      xAxis_(std::make_shared<Axis_DisplayManager>(Axis_DisplayManager::xAxis)),
      yAxis_(std::make_shared<Axis_DisplayManager>(Axis_DisplayManager::yAxis)),
      info_(std::make_shared<SpectrumInfo_DisplayManager>()),
      ionChromatograms_(std::make_unique<SpectrumPaneIonChromatograms>(*this)),
      proteinMasses_(std::make_unique<SpectrumPaneProteinMasses>(*this)),
      points_(std::make_unique<SpectrumPanePoints>(*this)),
      overlays_(std::make_unique<SpectrumPaneOverlays>(*this)),
      axisIntervalStack_(3, zeroRect) {
  attachParts();
  graphView();
  titleAxes();
  setHasChanges(false);
}

// The x title depends on the nib, the y title on whether the shown spectrum is drawn from modeled
// data. Call this again whenever one of them may have changed; with no spectrum the y axis gets
// the plain intensity title.
void Spectrum_DisplayManager::titleAxes() {
  xAxis_->setAxisLabel(nibName() == chromSpectrumViewNib ? timeAxisLabel : massToChargeAxisLabel);
  const SpectrumSingle* shown = spectrum();
  const bool expanded = shown != nullptr && usesModeledDataFor(*shown, SpectrumSingle::drawingPurpose);
  yAxis_->setAxisLabel(expanded ? expandedIntensityAxisLabel : intensityAxisLabel);
}

Spectrum_DisplayManager::~Spectrum_DisplayManager() {
  // Sequence links go while this is still a spectrum pane, so that the sequences' panes hear it.
  const std::string sequenceLinks(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(LinkKind::SequenceLink)));
  // The loop walks a copy of the list, so that unregister() may take links out of viewLinks()
  // meanwhile.
  if (auto found = viewLinks().find(sequenceLinks); found != viewLinks().end())
    for (const std::shared_ptr<Link>& link : LinkList(found->second)) link->unregister();
  linkedSequences_.reset();
  // The parts are held by shared pointers and may outlive this manager, so their pointers back to
  // it are cleared.
  xAxis_->setMainDisplayManager(nullptr);
  yAxis_->setMainDisplayManager(nullptr);
  info_->setMainDisplayManager(nullptr);
  // A Qt parent deletes its children, so a selection view placed in a pane is left to that pane;
  // one without a parent has to go here.
  if (selectionView_ != nullptr && selectionView_->parent() == nullptr) delete selectionView_.data();
  // Deleted even while it has a parent: a QWidget takes itself out of its parent when it is
  // destroyed, and deleting nullptr does nothing.
  delete graphView_.data();
}

// Made on first use. The destructor drops it by hand, while the manager's other members are still
// there.
SpectrumPaneSequences& Spectrum_DisplayManager::linkedSequences() {
  if (linkedSequences_ == nullptr) linkedSequences_ = std::make_unique<SpectrumPaneSequences>(*this);
  return *linkedSequences_;
}

// Runs again after decodeState and copySpectrumPane have put in other parts; a replaced part does
// not know its manager until then.
void Spectrum_DisplayManager::attachParts() {
  xAxis_->setMainDisplayManager(this);
  yAxis_->setMainDisplayManager(this);
  info_->setMainDisplayManager(this);
}

// Makes the curve's container on first request, unless a curve view is already set. graphView_
// remembers only a container made here, which is the one the destructor deletes; the answer comes
// from curveViewIfLoaded(). The 100 by 100 size gives the container an extent before a pane lays
// it out.
DrawContainer* Spectrum_DisplayManager::graphView() {
  if (curveViewIfLoaded() == nullptr) {
    graphView_ = new DrawContainer();
    graphView_->resize(100, 100);
    graphView_->setIsMasterView(true);
    setCurveView(graphView_);
  }
  return curveViewIfLoaded();
}

DrawContainer* Spectrum_DisplayManager::curveView() { return graphView(); }

// A scheduler lent by the environment goes first; otherwise one is made once and kept for the
// manager's life. The panes made in makeView hold a reference to it and need it to outlive them.
DelayedTaskScheduler& Spectrum_DisplayManager::delayedTaskScheduler() {
  if (DelayedTaskScheduler* lent = environment().delayedTasks) return *lent;
  if (ownScheduler_ == nullptr) ownScheduler_ = std::make_unique<TimerDelayedTaskScheduler>();
  return *ownScheduler_;
}

// A nib whose pane class lives in a later folder (the chromatogram pane of "ChromSpectrumView") gets
// the pane its kinds registered; the other nibs get a Spectrum_Display.
DisplayPane* Spectrum_DisplayManager::makeView() {
  // A registered maker may answer nullptr; the choice then falls through to the panes built in
  // below.
  if (const PaneKindRegistry::PaneMaker* maker = environment().kinds().paneMaker(nibName()))
    if (DisplayPane* pane = (*maker)(*this, delayedTaskScheduler())) return pane;
  if (nibName() == fragSpectrumViewNib) return new FragSpectrum_Display(*this, delayedTaskScheduler());
  return new Spectrum_Display(*this, delayedTaskScheduler());
}

// Reaches only a loaded view that also implements LinkedMarkerDrawer; with another view, or none,
// nothing happens.
void Spectrum_DisplayManager::redrawLinkMarkers() {
  if (auto* drawer = dynamic_cast<LinkedMarkerDrawer*>(viewIfLoaded())) drawer->redrawLinkMarkers();
}

void Spectrum_DisplayManager::drawLinkMarkerForSpectrum(SpectrumSingle& spectrum, Link& link) {
  if (auto* drawer = dynamic_cast<LinkedMarkerDrawer*>(viewIfLoaded())) drawer->drawLinkMarkerForSpectrum(spectrum, link);
}

// Made on first use and tied to the curve's coordinates, so that selection bands stay over their
// data when the range changes. Calling graphView() here makes the curve as well if it does not
// exist yet.
DrawContainer* Spectrum_DisplayManager::spectrumSelectionView() {
  if (selectionView_ == nullptr) {
    selectionView_ = new DrawContainer();
    selectionView_->resize(100, 100);
    selectionView_->setHandleMouseDownEvent(false);
    selectionView_->followCoordinatesOf(graphView());
    selectionView_->linkCoordinates(*graphView());
  }
  return selectionView_;
}

// The info layer follows the spectrum of the new view entity.
void Spectrum_DisplayManager::spectrumViewChanged() { info_->setMainDisplayManager(this); }

// The masses are part of what encodeState writes, so replacing them invalidates the state.
void Spectrum_DisplayManager::setProjectedProteinMasses(std::optional<std::vector<ProjectedProteinMass>> masses) {
  projectedProteinMasses_ = std::move(masses);
  invalidateState();
}

// ---- Drawing

void Spectrum_DisplayManager::drawSpectrum() {
  SpectrumSingle* shown = spectrum();
  // Without points the function ends before anything is touched, so the range and axes of the last
  // drawing stay.
  if (shown == nullptr || !pointSource()->hasPoints()) return;
  // Shows the whole spectrum: its own x range, and y up to the maximum for drawing. A bound the
  // spectrum lacks counts as 0, and the range is then fitted to the labels.
  drawSpectrumFromXToXFromYToYConsideringLabels(shown->startX().value_or(0.0), shown->endX().value_or(0.0),
                                                shown->yMin().value_or(0.0),
                                                yMaxWithContext(*shown, SpectrumSingle::drawingPurpose), true);
}

void Spectrum_DisplayManager::drawSpectrumFromXToX(double fromX, double toX) {
  drawSpectrumFromXToXConsideringLabels(fromX, toX, false);
}

// Callers that name only an x range pass 0 to 0 for y, an empty interval that stands for no y
// range given.
void Spectrum_DisplayManager::drawSpectrumFromXToXConsideringLabels(double fromX, double toX, bool labels) {
  drawSpectrumFromXToXFromYToYConsideringLabels(fromX, toX, 0.0, 0.0, labels);
}

void Spectrum_DisplayManager::drawSpectrumFromXToXFromYToYConsideringLabels(double fromX, double toX, double fromY,
                                                                            double toY, bool labels) {
  // The label step below reads displayedDataBounds() and not the arguments, so the base class has
  // to draw and settle the range first.
  drawSpectrumFromXToXFromYToY(fromX, toX, fromY, toY);
  if (labels) setDisplayedDataBoundsConsideringLabels(displayedDataBounds());
  titleAxes();  // the spectrum shown, or how centroided spectra are drawn, may have changed
  // Has to follow every change of the range above and come before drawAxis(), which measures
  // labels through the transforms set here.
  alignAxisViewsWithCurve();
  xAxis_->drawAxis();
  yAxis_->drawAxis();
  // A layer the pane has hidden keeps its last labels (a layer not yet shown is not hidden).
  if (const DrawContainer* info = info_->viewIfLoaded();
      info != nullptr && !(info->testAttribute(Qt::WA_WState_ExplicitShowHide) && info->isHidden()))
    info_->drawInfoLabels();
  // In Qt, update() only schedules a repaint, so several redraws in one pass of the event loop
  // cost one painting.
  if (DrawContainer* graph = curveViewIfLoaded()) graph->update();
}

// The axes measure their labels in data units through their views' transforms: in a pane, those
// follow the new range before the axes are drawn, or labels would be measured against the old one.
void Spectrum_DisplayManager::alignAxisViewsWithCurve() {
  const DrawContainer* graph = curveViewIfLoaded();
  DrawContainer* xAxisView = xAxis_->viewIfLoaded();
  DrawContainer* yAxisView = yAxis_->viewIfLoaded();
  const Rect shown = displayedDataBounds();
  // A zero rectangle means that no range has been shown yet, so there is nothing to align to.
  if (graph == nullptr || xAxisView == nullptr || yAxisView == nullptr || isZeroRect(shown)) return;
  // The offsets below subtract widget positions, which can be compared only between children of
  // the same parent.
  if (graph->parentWidget() == nullptr || xAxisView->parentWidget() != graph->parentWidget() ||
      yAxisView->parentWidget() != graph->parentWidget())
    return;
  // Widget y grows downwards, so a bottom edge is y plus height. With the axis view at y 0 and 400
  // high, and the curve at y 10 and 360 high, the bottoms are 400 and 370, and the curve starts 30
  // above the axis view's bottom.
  const double graphBottomInYAxis = (yAxisView->y() + yAxisView->height()) - (graph->y() + graph->height());
  // The curve's place is given relative to the axis view: a curve at x 60 and an axis view at x 20
  // give an offset of 40, so ticks stand under their data although the axis view begins further
  // left.
  xAxisView->zoomXAxisToDataBounds(shown, Rect{static_cast<double>(graph->x() - xAxisView->x()), 0.0,
                                               static_cast<double>(graph->width()), 0.0});
  yAxisView->zoomYAxisToDataBounds(shown, Rect{0.0, graphBottomInYAxis, 0.0, static_cast<double>(graph->height())});
}

// Unlike the draw functions this takes no range, and it neither titles the axes anew nor draws the
// info labels. It does pass the redraw on to the overlays, which lie over the same curve.
void Spectrum_DisplayManager::redrawSpectrum() {
  SpectrumGraph_DisplayManager::redrawSpectrum();
  alignAxisViewsWithCurve();
  xAxis_->drawAxis();
  yAxis_->drawAxis();
  for (const std::shared_ptr<SpectrumGraph_DisplayManager>& overlay : overlays()) overlay->redrawSpectrum();
}

void Spectrum_DisplayManager::viewSpecificModification(DrawContainer::Drawables& elements) {
  // The colors are read from the user defaults on each call, so a changed preference shows with
  // the next drawing.
  const ColorManager colors(UserDefaults::standard());
  QColor color = colors.colorOfSpectrum();
  if (nibName() == chromSpectrumViewNib) {
    const SpectrumSingle* shown = spectrum();
    // A trace without the flag counts as an ordinary chromatogram.
    const bool fragment = shown != nullptr && shown->isFragmentChromatogram().value_or(false);
    color = fragment ? colors.colorOfMSMSChromatogram() : colors.colorOfChromatogramSpectrum();
  }
  for (const std::shared_ptr<Drawable>& element : elements)
    element->setColor(Color::sRGB(color.redF(), color.greenF(), color.blueF(), color.alphaF()));
}

void Spectrum_DisplayManager::setDisplayedDataBounds(const Rect& bounds) {
  // Equal bounds end here, so the views are not scaled again for a range they already have.
  if (bounds == displayedDataBounds()) return;
  // The base class gets the range before the curve is looked up, so it is kept even when there is
  // no curve view yet.
  SpectrumGraph_DisplayManager::setDisplayedDataBounds(bounds);
  DrawContainer* graph = curveViewIfLoaded();
  if (graph == nullptr) return;
  // A loaded spectrum pane scales its stacked views together; scaling the curve alone there would
  // part it from the layers above it.
  if (auto* pane = dynamic_cast<Spectrum_Display*>(viewIfLoaded()))
    pane->paneLayout().scaleSpectrumViewsToDataBounds(bounds);
  else
    graph->zoomToDataBounds(bounds);
}

// A loaded pane is the one source of labels, because the user can move and edit them there.
// storedLabels_ answers only while there is no such pane, so code that needs the current labels
// should come through here.
LabelRecords Spectrum_DisplayManager::labelRecords() const {
  if (const auto* pane = dynamic_cast<const Spectrum_Display*>(viewIfLoaded())) return pane->labels().collectLabels();
  return storedLabels_;
}

// Replaces the labels and does not add to them: a loaded pane is emptied before the new ones go
// in. In that case storedLabels_ is left alone, as labelRecords() does not read it then.
void Spectrum_DisplayManager::setStoredLabels(LabelRecords labels) {
  if (auto* pane = dynamic_cast<Spectrum_Display*>(viewIfLoaded())) {
    pane->labels().removeAllLabels();
    pane->labels().insertLabels(labels);
    return;
  }
  storedLabels_ = std::move(labels);
}

// Empty without a loaded pane, even when storedLabels_ has records: only labels in a pane have a
// frame and so a size.
std::vector<PlacedLabel> Spectrum_DisplayManager::placedLabels() const {
  std::vector<PlacedLabel> placed;
  if (const auto* pane = dynamic_cast<const Spectrum_Display*>(viewIfLoaded()))
    for (const SpectrumLabel* label : pane->labels().all())
      placed.push_back(PlacedLabel{label->location(), label->viewFrame().width, label->viewFrame().height});
  return placed;
}

void Spectrum_DisplayManager::setDisplayedDataBoundsConsideringLabels(const Rect& bounds) {
  const DrawContainer* graph = curveViewIfLoaded();
  const std::vector<PlacedLabel> labels = placedLabels();
  if (labels.empty() || graph == nullptr) {
    setDisplayedDataBounds(bounds);
    return;
  }
  // Label sizes are in view units and the bounds in data, so the curve's width and height go along
  // to relate the two.
  setDisplayedDataBounds(boundsConsideringLabels(bounds, labels, graph->width(), graph->height()));
}

void Spectrum_DisplayManager::displaySpectrum(SpectrumSingle* spectrum) {
  if (spectrumView() == nullptr || spectrum == nullptr) return;
  const Rect shown = displayedDataBounds();
  // Nothing was shown before, so there is no range to keep and the spectrum is shown whole.
  if (isZeroRect(shown)) {
    spectrumView()->setSpectrum(spectrum);
    drawSpectrum();
    return;
  }
  // The old spectrum is examined before setSpectrum, after which spectrum() answers the new one.
  const SpectrumSingle* old = this->spectrum();
  const bool showedPlaceholder = old != nullptr && isPlaceholderSpectrum(old->dataArray());
  spectrumView()->setSpectrum(spectrum);
  const std::optional<double> startX = spectrum->startX();
  const std::optional<double> endX = spectrum->endX();
  // Keeps the x range while the user steps through spectra, provided the new one covers it: with
  // 400 to 800 shown, a spectrum from 300 to 1200 stays zoomed. After a placeholder, or when the
  // spectrum lacks a start or an end, it is shown whole.
  if (!showedPlaceholder && startX && endX && coversShownRange(*startX, *endX, shown))
    drawSpectrumFromXToXConsideringLabels(shown.x, shown.maxX(), true);
  else
    drawSpectrum();
}

// Shows the placeholder of the shown spectrum's run and keeps the x range. displaySpectrum
// recognizes the placeholder later and shows its successor whole. Without a run there is no
// placeholder, and the pane stays as it is.
void Spectrum_DisplayManager::displayNullSpectrum() {
  SpectrumSingle* shownSpectrum = spectrum();
  Chromatogram* run = shownSpectrum != nullptr ? shownSpectrum->chromatogram() : nullptr;
  if (run == nullptr || spectrumView() == nullptr) return;
  Spectrum* placeholder = nullSpectrum(*run);
  if (placeholder == nullptr) return;
  const Rect shown = displayedDataBounds();
  spectrumView()->setSpectrum(placeholder);
  if (isZeroRect(shown))
    drawSpectrum();
  else
    drawSpectrumFromXToXConsideringLabels(shown.x, shown.maxX(), true);
}

// Only decides what kind of recalculation fits and changes nothing; recalculateSpectrum acts on
// the answer.
Recalculation Spectrum_DisplayManager::recalculationOfShownSpectrum() const {
  const SpectrumSingle* shown = spectrum();
  // A cast of nullptr gives nullptr, so this also covers the case that no spectrum is shown.
  const auto* spectrumOfRun = dynamic_cast<const Spectrum*>(shown);
  if (spectrumOfRun == nullptr) return NoRecalculation{};
  const double endX = shown->endX().value_or(0.0);
  // The typeid comparison holds for a plain Spectrum alone, where a cast would accept its
  // subclasses too. Missing bounds go in as 0.
  return recalculationFor(RecalculationInput{
      .isChromatogramTrace = dynamic_cast<const ChromatogramSpectrum*>(shown) != nullptr,
      .isExactlySpectrum = typeid(*shown) == typeid(Spectrum),
      .startX2 = spectrumOfRun->startX2().value_or(0.0),
      .endX2 = spectrumOfRun->endX2().value_or(0.0),
      .startX = shown->startX().value_or(0.0),
      .endX = endX,
      .uncertaintyAtEndX = shown->xUncertaintyAtX(endX),
      .widthOfChromatogram = UserDefaults::standard().doubleForKey("widthOfChromatogram")});
}

// Carries out only the three trace choices, which can be derived from the run at once. Another
// choice is returned for the caller to carry out; NoRecalculation means that nothing is left for
// the caller to do, also when the derivation failed.
Recalculation Spectrum_DisplayManager::recalculateSpectrum() {
  const Recalculation choice = recalculationOfShownSpectrum();
  if (!std::holds_alternative<BasePeakTrace>(choice) && !std::holds_alternative<TotalIonTrace>(choice) &&
      !std::holds_alternative<EmptyTrace>(choice))
    return choice;
  // spectrum() is not null here: without a shown spectrum the choice is NoRecalculation, which has
  // already returned.
  Chromatogram* run = spectrum()->chromatogram();
  ChromatogramSpectrum* trace = nullptr;
  if (run != nullptr) {
    if (std::holds_alternative<BasePeakTrace>(choice)) trace = basePeakChromatogram(*run);
    if (std::holds_alternative<TotalIonTrace>(choice)) trace = totalIonChromatogram(*run);
    if (std::holds_alternative<EmptyTrace>(choice)) trace = nullChromatogram(*run);
  }
  if (trace == nullptr) {
    logWarning(displaysLogCategory, "The shown trace could not be derived again: it belongs to no run.");
    return NoRecalculation{};
  }
  spectrumView()->setSpectrum(trace);
  // Setting the trace leaves the displayed bounds alone, so the new trace is drawn over the x
  // range the user was looking at.
  const Rect shown = displayedDataBounds();
  drawSpectrumFromXToXConsideringLabels(shown.x, shown.maxX(), false);
  return NoRecalculation{};
}

// ---- Linked panes, title, mutation

void Spectrum_DisplayManager::observeLinkedDisplayedDataBounds(Link& link, DisplayPane_DisplayManager& observed) {
  // Follows the range of a linked pane. Other kinds of link carry no range and are ignored; an
  // x-axis link follows x alone, an xy link follows both.
  const std::int64_t kind = link.typeOfLink();
  const bool xAxisLink = kind == LinkKinds::value(LinkKind::XAxis);
  if (!xAxisLink && kind != LinkKinds::value(LinkKind::XYAxis)) return;
  const SpectrumSingle* shown = spectrum();
  const DrawContainer* graph = curveViewIfLoaded();
  if (shown == nullptr || graph == nullptr) return;
  const Rect to = observed.displayedDataBounds();
  // The tolerances come from the curve's size and the x uncertainty at the right end of the range,
  // so that followedRedraw can answer none for a range close enough to the own one.
  const FollowTolerances tolerances = followTolerances(to, graph->width(), graph->height(), shown->xUncertaintyAtX(to.maxX()));
  const std::optional<FollowRedraw> redraw = followedRedraw(displayedDataBounds(), to, tolerances, !xAxisLink);
  if (!redraw) return;
  // Labels are not considered in either case: widening the range for them would part it from the
  // one being followed.
  if (*redraw == FollowRedraw::xRange)
    drawSpectrumFromXToXConsideringLabels(to.x, to.maxX(), false);
  else
    drawSpectrumFromXToXFromYToYConsideringLabels(to.x, to.maxX(), to.y, to.maxY(), false);
}

std::string Spectrum_DisplayManager::titleOfContent() const {
  const SpectrumSingle* shown = spectrum();
  if (shown == nullptr) return {};
  TitleParts parts{.descriptiveName = shown->descriptiveName(),
                   .chromatogramName = std::nullopt,
                   .chromatogramHasReferences = false,
                   .centroided = shown->centroided().value_or(false)};
  if (const Chromatogram* run = shown->chromatogram()) {
    // A run without a name gives an empty string, while nullopt, set above, means that there is no
    // run; the title rule can tell the two apart.
    parts.chromatogramName = run->chromatogramName().value_or("");
    const MolecularReferenceGroup* group = run->molecularReferenceGroup();
    parts.chromatogramHasReferences = group != nullptr && group->numberOfReferences() > 0;
  }
  return spectrumPaneTitle(parts);
}

bool Spectrum_DisplayManager::hasMSMSChromatogramMenu() const {
  const SpectrumSingle* shown = spectrum();
  const Chromatogram* run = shown != nullptr ? shown->chromatogram() : nullptr;
  return run != nullptr && run->parallelFragmentation().value_or(false);
}

// Tests only the argument, since this object is a Spectrum_DisplayManager in any case.
bool Spectrum_DisplayManager::isOfClassOrSubclassOf(const DisplayPane_DisplayManager& other) const {
  return dynamic_cast<const Spectrum_DisplayManager*>(&other) != nullptr;
}

// Takes over the state of other, the pane this one replaces: links, sequences, labels, selection
// bands and overlays. A pane of an unrelated kind is refused before anything changes.
void Spectrum_DisplayManager::mutateToViewController(DisplayPane_DisplayManager& other) {
  auto* graph = dynamic_cast<SpectrumGraph_DisplayManager*>(&other);
  if (graph == nullptr || !graph->isOfClassOrSubclassOf(*this)) return;
  SpectrumGraph_DisplayManager::mutateToViewController(other);
  remakeLinksOf(other);
  SpectrumView* own = spectrumView();
  // A sequence that cannot be inserted is logged and the others still follow, so one failure does
  // not stop the takeover.
  if (const SpectrumView* theirs = graph->spectrumView(); theirs != nullptr && own != nullptr)
    for (Sequence* sequence : theirs->sequences())
      if (Expected<void> added = own->mutableSequences().insert(sequence); !added)
        logError(displaysLogCategory, "A sequence of the replaced spectrum display was not carried over: " + added.error().message());
  // Labels, selections and overlays exist only on a full spectrum pane; a simpler graph has given
  // all it has by now.
  auto* pane = dynamic_cast<Spectrum_DisplayManager*>(&other);
  if (pane == nullptr) return;
  setStoredLabels(pane->labelRecords());
  if (const DrawContainer* theirSelection = pane->spectrumSelectionViewIfLoaded()) {
    DrawContainer::Drawables selection;
    // The bands are held by shared pointers, so they are copied; otherwise a change in one pane
    // would show in the other.
    for (const std::shared_ptr<Drawable>& band : theirSelection->drawElements()) selection.push_back(band->copyDrawable());
    spectrumSelectionView()->setDrawElements(std::move(selection));
  }
  // The same overlay managers are handed on, where copySpectrumPane makes copies. When the other
  // pane has none, the own overlays stay.
  if (!pane->overlays().empty()) overlays_->setOverlays(pane->overlays());
}

void Spectrum_DisplayManager::remakeLinksOf(DisplayPane_DisplayManager& other) {
  // Walks a copy of the links, so that registering new ones cannot disturb the loop.
  const ViewLinks links = other.viewLinks();
  for (const auto& [name, list] : links) {
    const std::int64_t kind = Link::typeOfLinkageFromString(name);
    for (const std::shared_ptr<Link>& link : list) {
      // The replaced pane may be at either end of a link; the partner is the opposite end.
      DisplayPane_DisplayManager* partner =
          link->targetOfLinkManager() == &other ? link->sourceOfLinkManager() : link->targetOfLinkManager();
      // A link between the two panes themselves would become a link of this pane to itself, so it
      // is skipped.
      if (partner == nullptr || partner == this) continue;
      // This pane is the first argument whichever end the replaced pane had. The old link is not
      // unregistered here.
      Link::make(this, partner)->registerForLink(kind, true);
    }
  }
}

// ---- Overlays

Spectrum_Display* Spectrum_DisplayManager::loadedPane() const { return dynamic_cast<Spectrum_Display*>(viewIfLoaded()); }

void Spectrum_DisplayManager::dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) {
  overlays_->removeOverlaysOfDeletedObjects(objects);
}

void Spectrum_DisplayManager::zoomOfViewDidEnd() { overlays_->layOverlaysAgain(); }

// ---- Archives, copies and the pasteboard

void Spectrum_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  SpectrumGraph_DisplayManager::encodeState(archiver);
  // labelRecords() supplies the labels of a loaded pane, so changes made there get into the
  // archive.
  SpectrumPaneArchive(environment()).encode(archiver, {.xAxis = xAxis_,
                                                       .yAxis = yAxis_,
                                                       .overlays = overlays(),
                                                       .projectedProteinMasses = projectedProteinMasses_,
                                                       .labels = labelRecords()});
}

Expected<void> Spectrum_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = SpectrumGraph_DisplayManager::decodeState(unarchiver); !base) return base;
  // A pane archived without its view type takes the one its spectrum's class chooses.
  if (nibName().empty()) setNibName(std::string(paneNibOfShownSpectrum()));
  // Decoded as a whole before anything is taken over: on an error the axes, info layer, labels and
  // overlays are still the former ones, though the base class has already read its state.
  Expected<SpectrumPaneArchive::Parts> parts = SpectrumPaneArchive(environment()).decode(unarchiver);
  if (!parts) return unexpected(parts.error());
  xAxis_ = std::move(parts->xAxis);
  yAxis_ = std::move(parts->yAxis);
  // The archive holds no info layer, so a new one is made. The old one is detached first, since
  // others may still hold it.
  info_->setMainDisplayManager(nullptr);
  info_ = std::make_shared<SpectrumInfo_DisplayManager>();
  attachParts();
  // The axes are new objects, and the decoded nib and spectrum decide their titles.
  titleAxes();
  projectedProteinMasses_ = std::move(parts->projectedProteinMasses);
  storedLabels_ = std::move(parts->labels);
  // The interval stack is not archived either and starts over with three empty entries, as in the
  // constructor.
  axisIntervalStack_.assign(3, zeroRect);
  overlays_->setOverlays(std::move(parts->overlays));
  // Comes last, so that loading does not count as an edit.
  setHasChanges(false);
  return {};
}

// With no spectrum shown the choice is that of a plain spectrum. decodeState relies on this to
// give a pane archived without a nib a usable one.
std::string_view Spectrum_DisplayManager::paneNibOfShownSpectrum() const {
  switch (shownSpectrumClass().value_or(ShownSpectrumClass::spectrum)) {
    case ShownSpectrumClass::chromatogramSpectrum: return chromSpectrumViewNib;
    case ShownSpectrumClass::fragmentSpectrum: return fragSpectrumViewNib;
    case ShownSpectrumClass::spectrum:
    case ShownSpectrumClass::spectrumSingle: return spectrumViewNib;
  }
  return spectrumViewNib;
}

std::shared_ptr<Spectrum_DisplayManager> Spectrum_DisplayManager::copySpectrumPane() const {
  // The base class makes the copy; a result that is no spectrum pane gives nullptr, which callers
  // have to check.
  auto copied = std::dynamic_pointer_cast<Spectrum_DisplayManager>(copySpectrumGraph());
  if (copied == nullptr) return nullptr;
  copied->xAxis_ = xAxis_->copy();
  copied->yAxis_ = yAxis_->copy();
  // The copy's own info layer is detached before it is replaced, and attachParts() then ties all
  // three new parts to the copy and not to this manager.
  copied->info_->setMainDisplayManager(nullptr);
  copied->info_ = info_->copy();
  copied->attachParts();
  SpectrumPaneOverlays::Overlays overlayCopies;
  // Overlays are copied one by one, so that the two panes do not share them; one that cannot be
  // copied is left out.
  for (const auto& overlay : overlays())
    if (auto overlayCopy = overlay->copySpectrumGraph()) overlayCopies.push_back(std::move(overlayCopy));
  copied->overlays_->setOverlays(std::move(overlayCopies));
  copied->axisIntervalStack_ = axisIntervalStack_;
  copied->projectedProteinMasses_ = projectedProteinMasses_;
  return copied;
}

std::optional<ShownSpectrumClass> Spectrum_DisplayManager::shownSpectrumClass() const {
  const SpectrumSingle* shown = spectrum();
  if (shown == nullptr) return std::nullopt;
  // Compares exact types, so a subclass not named here counts as spectrumSingle. The null check
  // has to come first, because typeid of a dereferenced null pointer throws.
  const std::type_info& type = typeid(*shown);
  if (type == typeid(ChromatogramSpectrum)) return ShownSpectrumClass::chromatogramSpectrum;
  if (type == typeid(FragmentSpectrum)) return ShownSpectrumClass::fragmentSpectrum;
  if (type == typeid(Spectrum)) return ShownSpectrumClass::spectrum;
  return ShownSpectrumClass::spectrumSingle;
}

// Empty in two cases: nothing is shown, or the rule knows no linkage for the spectrum's class.
std::string_view Spectrum_DisplayManager::linkageType() const {
  const std::optional<ShownSpectrumClass> shown = shownSpectrumClass();
  if (!shown) return {};
  return linkageTypeForSpectrumClass(*shown).value_or(std::string_view());
}

// Writes only the URIs of the view and its spectrum and no data points, so a receiver has to look
// the objects up. Without a view the archive has neither key.
Data Spectrum_DisplayManager::pasteboardData() const {
  KeyedArchiver archiver;
  if (const SpectrumView* view = spectrumView()) {
    archiver.encodeUrl(spectrumViewURIKey, Url{uriOfObject(*view)});
    if (const SpectrumSingle* shown = view->spectrum()) archiver.encodeUrl(spectrumURIKey, Url{uriOfObject(*shown)});
  }
  return archiver.encodedData();
}

}  // namespace tessivane
