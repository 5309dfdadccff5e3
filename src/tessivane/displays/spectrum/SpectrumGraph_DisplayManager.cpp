/*
 * Manages one spectrum curve: which stored view and spectrum it shows, the range and look, and the
 * elements drawn for them. The spectrum is reached through the view entity held as represented
 * object, so both may be null at any time. Drawing requests end in drawSpectrumFromXToXFromYToY,
 * which generates points, scales and magnifies them, builds and styles the paths and hands them to
 * the curve view if there is one. The same state is archived, copied and, after a deletion,
 * brought back through the undo manager.
 */
#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include "foundations/AttributesCopyDelete.h"
#include "platform/core/Log.h"
#include "platform/core/UndoManager.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/spectrum/SpectrumCurveElements.h"
#include "tessivane/displays/spectrum/SpectrumGraphArchive.h"
#include "tessivane/displays/spectrum/StoredSpectrumPoints.h"
#include "tessivane/displays/spectrum/rules/CurveRuns.h"
#include "tessivane/displays/spectrum/rules/DrawnPointReduction.h"
#include "tessivane/displays/spectrum/rules/DynamicScaling.h"
#include "tessivane/displays/spectrum/rules/FollowedBounds.h"
#include "tessivane/displays/spectrum/rules/Magnifiers.h"
#include "tessivane/displays/spectrum/rules/PointSource.h"
#include "tessivane/drawing/ColorManager.h"
#include "tessivane/drawing/Drawable.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

// A new view entity of spectrum in its context.
SpectrumView* newSpectrumView(SpectrumSingle& spectrum) {
  ManagedObjectContext* context = spectrum.managedObjectContext();
  // A spectrum outside a context cannot have a view entity; the manager then starts without a
  // represented object.
  if (context == nullptr) return nullptr;
  Expected<SpectrumView*> view = context->insertNewObject<SpectrumView>(SpectrumGraph_DisplayManager::entityNameOfView);
  if (!view) {
    logError(displaysLogCategory, "A view of the spectrum could not be made: " + view.error().message());
    return nullptr;
  }
  (*view)->setSpectrum(&spectrum);
  return *view;
}

// Logs a failure and lets the caller go on, so that one failed step of a deletion does not stop
// the steps after it.
void logIfFailed(const Expected<void>& done, std::string_view what) {
  if (!done) logError(displaysLogCategory, std::string(what) + ": " + done.error().message());
}

CurveMode curveModeOf(const SpectrumSingle& spectrum) {
  const bool isTrace = typeid(spectrum) == typeid(ChromatogramSpectrum);
  // A spectrum that does not say whether it is centroided counts as not centroided.
  return curveModeFor(spectrum.centroided().value_or(false), UserDefaults::standard().boolForKey("modelSpectrum"), isTrace);
}

// The drawing that knows what the manager beneath an overlay is: the display manager of the
// widget the curve view lies in (the pane, or the graph view of the pane).
const SpectrumGraph_DisplayManager* curveBeneath(const DrawContainer* curve) {
  if (curve == nullptr) return nullptr;
  QWidget* parent = curve->parentWidget();
  // The cast to DrawContainer is tried first, then the one to DisplayPane; a parent of neither
  // kind means there is no curve beneath.
  if (auto* container = dynamic_cast<DrawContainer*>(parent)) return dynamic_cast<const SpectrumGraph_DisplayManager*>(container->displayManager());
  if (auto* pane = dynamic_cast<DisplayPane*>(parent)) return dynamic_cast<const SpectrumGraph_DisplayManager*>(pane->displayManager());
  return nullptr;
}

}  // namespace

SpectrumGraph_DisplayManager::SpectrumGraph_DisplayManager(std::string nibName, SpectrumSingle* spectrum)
    : DisplayPane_DisplayManager(std::move(nibName)) {
  // Without a spectrum (an empty manager to decode into) no view entity is made.
  if (spectrum != nullptr)
    if (SpectrumView* view = newSpectrumView(*spectrum)) setRepresentedObject(RepresentedObject{.storedObject = view});
  // Setting the represented object above must not make a fresh manager count as changed.
  setHasChanges(false);
}

// Only the curve view owned here is deleted; one set through setCurveView alone belongs to someone
// else.
SpectrumGraph_DisplayManager::~SpectrumGraph_DisplayManager() { delete ownCurveView_.data(); }

SpectrumView* SpectrumGraph_DisplayManager::spectrumView() const { return representedObject().storedObject.as<SpectrumView>(); }

SpectrumSingle* SpectrumGraph_DisplayManager::spectrum() const {
  SpectrumView* view = spectrumView();
  return view != nullptr ? view->spectrum() : nullptr;
}

void SpectrumGraph_DisplayManager::setSpectrumView(SpectrumView* view) {
  // The early return needs a stored object to be present. Setting null on an empty manager
  // therefore still runs spectrumViewChanged and invalidates the state.
  if (view == spectrumView() && !representedObject().storedObject.isEmpty()) return;
  setRepresentedObject(RepresentedObject{.storedObject = view});
  spectrumViewChanged();
  invalidateState();
}

// ---- The curve view

DrawContainer* SpectrumGraph_DisplayManager::curveView() {
  // The view is made on first demand and owned by this manager. Code that must not create one uses
  // curveViewIfLoaded, as the drawing does.
  if (curveView_ == nullptr) {
    ownCurveView_ = new DrawContainer();
    ownCurveView_->resize(100, 100);
    setCurveView(ownCurveView_);
  }
  return curveView_;
}

DrawContainer* SpectrumGraph_DisplayManager::curveViewIfLoaded() const { return curveView_; }

void SpectrumGraph_DisplayManager::setCurveView(DrawContainer* container) {
  // This takes no ownership; adoptCurveView is the way to hand a container over for good.
  curveView_ = container;
  if (container != nullptr) container->setDisplayManager(this);
}

void SpectrumGraph_DisplayManager::adoptCurveView(DrawContainer* container) {
  DrawContainer* former = ownCurveView_;
  ownCurveView_ = container;
  setCurveView(container);
  // The former view goes last, when curveView_ already points to the new one, so no pointer to a
  // deleted widget is left. Adopting the same container again must not delete it.
  if (former != container) delete former;
}

double SpectrumGraph_DisplayManager::deviceWidth() const {
  // A width that has been set wins over the screen's.
  if (deviceWidth_) return *deviceWidth_;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 0.0;
  // The geometry is in logical pixels, so the ratio turns it into device pixels: 1440 at a ratio
  // of 2 gives 2880.
  return screen->availableGeometry().width() * screen->devicePixelRatio();
}

// ---- State

void SpectrumGraph_DisplayManager::setDisplayedDataBounds(const Rect& bounds) {
  // Equal bounds send no notification and leave the saved state valid, which lets the drawing set
  // the same bounds twice at no cost.
  if (bounds == displayedDataBounds_) return;
  willChangeValueForKey(displayedDataBoundsKey);
  displayedDataBounds_ = bounds;
  didChangeValueForKey(displayedDataBoundsKey);
  invalidateState();
}

void SpectrumGraph_DisplayManager::setXShift(double shift) {
  // A new shift is only stored and announced here; the curve moves at the next drawing, when its
  // points are generated with it.
  if (shift == xShift_) return;
  willChangeValueForKey(xShiftKey);
  xShift_ = shift;
  didChangeValueForKey(xShiftKey);
}

void SpectrumGraph_DisplayManager::setYShift(double shift) {
  if (shift == yShift_) return;
  willChangeValueForKey(yShiftKey);
  yShift_ = shift;
  didChangeValueForKey(yShiftKey);
}

void SpectrumGraph_DisplayManager::setMagnifiers(std::vector<Rect> magnifiers) {
  SpectrumSingle* shown = spectrum();
  const std::unique_ptr<PointSource> source = pointSource();
  // The callback gives the lowest y of the spectrum between two x values, or 0 without a spectrum
  // or points there. It captures source by reference, so source has to live until the call
  // returns.
  magnifiers_ = normalizedMagnifiers(std::move(magnifiers), [&](double from, double to) {
    if (shown == nullptr || source == nullptr) return 0.0;
    const std::optional<YExtrema> extrema = source->yExtremaBetween(from, to);
    return extrema ? extrema->lowest.y : 0.0;
  });
  invalidateState();
}

void SpectrumGraph_DisplayManager::setDrawObjects(DrawContainer::Drawables elements) {
  // The elements are kept even without a curve view, so they can still be copied into another
  // manager.
  drawObjects_ = std::move(elements);
  if (DrawContainer* container = curveViewIfLoaded()) container->setDrawElements(drawObjects_);
}

std::unique_ptr<PointSource> SpectrumGraph_DisplayManager::pointSource() const {
  const SpectrumSingle* shown = spectrum();
  if (shown == nullptr) return nullptr;
  // Each call makes a new source over the present spectrum, and the result is null exactly when
  // there is no spectrum.
  return std::make_unique<StoredSpectrumPoints>(*shown);
}

// ---- Drawing

void SpectrumGraph_DisplayManager::drawSpectrum() {
  SpectrumSingle* shown = spectrum();
  if (shown == nullptr || !pointSource()->hasPoints()) return;
  // The whole x range is drawn with an explicit y range, unlike drawSpectrumFromXToX, which leaves
  // the height to the curve.
  drawSpectrumFromXToXFromYToY(shown->startX().value_or(0.0), shown->endX().value_or(0.0), shown->yMin().value_or(0.0),
                               yMaxWithContext(*shown, SpectrumSingle::drawingPurpose));
}

void SpectrumGraph_DisplayManager::drawSpectrumFromXToX(double fromX, double toX) {
  drawSpectrumFromXToXFromYToY(fromX, toX, 0.0, 0.0);
}

void SpectrumGraph_DisplayManager::redrawSpectrum() {
  const Rect bounds = displayedDataBounds();
  // The stored origin and size are turned back into ends, so the bounds drawn last are asked for
  // again, y range included.
  drawSpectrumFromXToXFromYToY(bounds.x, bounds.maxX(), bounds.y, bounds.maxY());
}

std::vector<XYPoint> SpectrumGraph_DisplayManager::generatePointsOfSpectrum(double fromX, double toX) const {
  const SpectrumSingle* shown = spectrum();
  const std::unique_ptr<PointSource> source = pointSource();
  if (shown == nullptr || source == nullptr) return {};
  return generateDrawnPoints(*source, DrawnPointRequest{.fromX = fromX, .toX = toX, .mode = curveModeOf(*shown),
                                                         .deviceWidth = deviceWidth(), .xShift = xShift(), .yShift = yShift()});
}

std::vector<XYPoint> SpectrumGraph_DisplayManager::dynamicallyScaleAndSetPointsOfDrawnSpectrum(std::vector<XYPoint> points,
                                                                                            const Rect& intendedBounds) {
  const SpectrumGraph_DisplayManager* beneath = curveBeneath(curveViewIfLoaded());
  const double scale = dynamicScaleValue();
  // Each condition guards the scaling: something must lie beneath, it must not be this manager,
  // the scale must not be 0 and there must be points to scale.
  if (beneath != nullptr && beneath != this && scale != 0.0 && !points.empty()) {
    const auto [highest, lowest] = beneath->maxDrawnPointsBetweenXAndX(intendedBounds.x, intendedBounds.maxX());
    points = dynamicallyScaledPoints(std::move(points), intendedBounds, scale, CurveSpan{highest.y, lowest.y});
  }
  // What is stored here has the scaling but not the magnifiers, since those are applied to the
  // returned points.
  setPointsOfDrawnSpectrum(points);
  return points;
}

void SpectrumGraph_DisplayManager::drawSpectrumFromXToXFromYToY(double fromX, double toX, double fromY, double toY) {
  SpectrumSingle* shown = spectrum();
  if (shown == nullptr || !pointSource()->hasPoints()) return;
  // Non-finite ends must not get into the bounds, which are archived and which other curves
  // follow.
  if (!std::isfinite(fromX) || !std::isfinite(toX) || !std::isfinite(fromY) || !std::isfinite(toY)) {
    logWarning(displaysLogCategory, "A spectrum was not drawn over a range that is not finite.");
    return;
  }
  // The larger end is used, so swapped ends give the same uncertainty.
  const double u = shown->xUncertaintyAtX(std::max(fromX, toX));
  Rect bounds = requestedDrawingBounds(fromX, toX, fromY, toY, u);
  std::vector<XYPoint> points =
      dynamicallyScaleAndSetPointsOfDrawnSpectrum(generatePointsOfSpectrum(bounds.x - u, bounds.maxX() + u), bounds);
  // Magnifying comes before the runs are measured, so a fitted height has room for the magnified
  // parts.
  if (!magnifiers_.empty()) applyMagnifiers(points, magnifiers_);

  const std::vector<CurveRun> runs = curveRuns(points.size());
  DrawContainer::Drawables elements = curvePathElements(points, runs);
  // Only a request without a height is fitted; a y range that was asked for stays even if the
  // curve leaves it.
  if (bounds.height == 0.0 && !runs.empty()) {
    const Rect curve = boundsOfCurveRuns(points, runs);
    bounds.y = curve.y;
    bounds.height = curve.height;
  }
  // viewSpecificModification reads displayedDataBounds_ for the overlay fills, so the new bounds
  // must be in place before it runs.
  setDisplayedDataBounds(bounds);
  viewSpecificModification(elements);
  // Appended after the styling, the zero lines keep their own faint colour.
  appendZeroLines(elements, bounds);
  setDrawObjects(std::move(elements));
  // This does nothing while the bounds are still those set above; it puts them back if a step in
  // between changed them.
  setDisplayedDataBounds(bounds);
  if (DrawContainer* curve = curveViewIfLoaded()) curve->update();
}

// ---- Styling

QColor SpectrumGraph_DisplayManager::curveColor(const QColor& color) const {
  QColor result = color;
  // The alpha replaces the colour's own and does not multiply it: 0.5 on a colour of alpha 0.25
  // gives 0.5, while 1.0 leaves the 0.25 as it is.
  if (alpha_ != 1.0) result.setAlphaF(static_cast<float>(alpha_));
  return result;
}

void SpectrumGraph_DisplayManager::viewSpecificModification(DrawContainer::Drawables& elements) {
  QColor color = curveColor(NamedColors::resolve(lineColor_, Appearance::shared().isDark()));
  double lineWidth = 1.0;
  // A top overlay ignores lineColor_ and takes the overlay colour from the settings with a doubled
  // line width; alpha_ still applies to it.
  if (drawsAsTopOverlay_) {
    color = curveColor(ColorManager(UserDefaults::standard()).colorOfOverlay());
    lineWidth = 2.0;
  }
  for (const std::shared_ptr<Drawable>& element : elements) {
    element->setColor(Color::sRGB(color.redF(), color.greenF(), color.blueF(), color.alphaF()));
    element->setLineWidth(lineWidth);
  }
  // The fills are added after the loop, so its colour and width do not touch them. The y passed
  // lies one shown height below the range: for y = 0 and a height of 100 it is -100.
  if (drawsAsTopOverlay_) appendOverlayFills(elements, displayedDataBounds_.y - displayedDataBounds_.height);
}

// ---- Following the curve beneath

void SpectrumGraph_DisplayManager::followDisplayedDataBoundsOf(const SpectrumGraph_DisplayManager& beneath) {
  const Rect to = beneath.displayedDataBounds();
  const SpectrumSingle* shown = spectrum();
  const DrawContainer* own = curveViewIfLoaded();
  // The tolerances depend on the size of the curve's own view, so a curve without a loaded view
  // does not follow.
  if (shown == nullptr || own == nullptr) return;
  const FollowTolerances tolerances =
      followTolerances(to, own->width(), own->height(), shown->xUncertaintyAtX(to.x + to.width));
  // Only the x range is taken over; the y range is fitted to this curve's own points. Differences
  // the rule finds too small cause no redraw.
  if (followedRedraw(displayedDataBounds_, to, tolerances, false)) drawSpectrumFromXToX(to.x, to.x + to.width);
}

// ---- Saved state

void SpectrumGraph_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  SpectrumGraphAddresses addresses;
  // Without a view both addresses stay empty, and the archive then holds neither.
  if (const SpectrumView* view = spectrumView()) {
    addresses.spectrumViewURI = uriOfObject(*view);
    if (const SpectrumSingle* shown = view->spectrum()) addresses.spectrumURI = uriOfObject(*shown);
  }
  const SpectrumGraphSavedState state{.xShift = xShift_,
                                      .yShift = yShift_,
                                      .lineColor = lineColor_,
                                      .alpha = alpha_,
                                      .dynamicScaleValue = dynamicScaleValue_,
                                      .displayedDataBounds = displayedDataBounds_,
                                      .magnifiers = magnifiers_};
  // The qualified call runs the base's version directly; a plain encodeState here would call this
  // method again without end.
  SpectrumGraphArchive::encode(archiver, addresses, state, [&] { DisplayPane_DisplayManager::encodeState(archiver); });
}

Expected<void> SpectrumGraph_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
  Expected<std::optional<std::string>> viewURI = SpectrumGraphArchive::decodeAddress(unarchiver, spectrumViewURIKey);
  if (!viewURI) return unexpected(viewURI.error());
  // An address whose object no longer exists, or is of another type, gives a null view and not an
  // error.
  auto* view = *viewURI ? dynamic_cast<SpectrumView*>(environment().objectOfURI(**viewURI)) : nullptr;
  // The spectrum's own address is needed only when the view has lost its spectrum; a spectrum the
  // view already has is kept.
  if (view != nullptr && view->spectrum() == nullptr) {
    Expected<std::optional<std::string>> spectrumURI = SpectrumGraphArchive::decodeAddress(unarchiver, spectrumURIKey);
    if (!spectrumURI) return unexpected(spectrumURI.error());
    if (*spectrumURI)
      if (auto* shown = dynamic_cast<SpectrumSingle*>(environment().objectOfURI(**spectrumURI))) view->setSpectrum(shown);
  }
  // An archive without a view address is normal and stays silent. In both cases decoding goes on
  // with a null view.
  if (view == nullptr && *viewURI)
    logWarning(displaysLogCategory, "A spectrum display was restored without its spectrum view, which no longer exists.");
  setRepresentedObject(RepresentedObject{.storedObject = view});
  // The present line colour serves as the default for archives that hold none.
  Expected<SpectrumGraphSavedState> saved = SpectrumGraphArchive::decodeState(unarchiver, lineColor_);
  if (!saved) return unexpected(saved.error());
  // The fields are assigned directly and not through the setters, so no key is announced.
  // Everything is decoded by now, so an error above leaves them as they were.
  xShift_ = saved->xShift;
  yShift_ = saved->yShift;
  lineColor_ = saved->lineColor;
  alpha_ = saved->alpha;
  dynamicScaleValue_ = saved->dynamicScaleValue;
  displayedDataBounds_ = saved->displayedDataBounds;
  magnifiers_ = std::move(saved->magnifiers);
  // Points and elements are not archived, and the old ones belong to the former state; the curve
  // has to be drawn again after decoding.
  pointsOfDrawnSpectrum_.clear();
  drawObjects_.clear();
  // This comes last, because the restored state is the saved one and must not count as a change.
  setHasChanges(false);
  return {};
}

// ---- Copies and mutation

void SpectrumGraph_DisplayManager::copyCurveStateInto(SpectrumGraph_DisplayManager& copy) const {
  // The copy gets its own view entity of the same spectrum. Sharing one would let deleting either
  // display take away the other's view, and the spectrum's number of views would be too low.
  if (SpectrumView* view = spectrumView()) {
    ManagedObjectContext* context = view->managedObjectContext();
    Expected<SpectrumView*> copiedView = context->insertNewObject<SpectrumView>(entityNameOfView);
    if (copiedView) {
      (*copiedView)->setSpectrum(view->spectrum());
      copy.setRepresentedObject(RepresentedObject{.storedObject = *copiedView});
    } else {
      logError(displaysLogCategory, "The copy of a spectrum display has no view of its own: " + copiedView.error().message());
    }
  }
  copy.displayedDataBounds_ = displayedDataBounds_;
  copy.dynamicScaleValue_ = dynamicScaleValue_;
  copy.pointsOfDrawnSpectrum_ = pointsOfDrawnSpectrum_;
  copy.magnifiers_ = magnifiers_;
  copy.drawObjects_.clear();
  // The elements are copied one by one, since copying the shared pointers would let the styling of
  // one curve recolour the other.
  for (const std::shared_ptr<Drawable>& element : drawObjects_) copy.drawObjects_.push_back(element->copyDrawable());
  // Shifts, colour and alpha are not taken over: the copy starts with the plain look, while the
  // scale value, the range and the magnifiers carry over.
  copy.xShift_ = 0.0;
  copy.yShift_ = 0.0;
  copy.lineColor_ = Color::named(NamedColor::textColor);
  copy.alpha_ = 1.0;
}

std::shared_ptr<SpectrumGraph_DisplayManager> SpectrumGraph_DisplayManager::copySpectrumGraph() const {
  auto copied = std::dynamic_pointer_cast<SpectrumGraph_DisplayManager>(copy());
  // The base's copy() makes the object and this adds the curve's part; the result is null if the
  // copy is not a curve manager.
  if (copied != nullptr) copyCurveStateInto(*copied);
  return copied;
}

bool SpectrumGraph_DisplayManager::isOfClassOrSubclassOf(const DisplayPane_DisplayManager& other) const {
  // The cast succeeds for derived managers too, so this asks whether other is a curve manager of
  // any kind.
  return dynamic_cast<const SpectrumGraph_DisplayManager*>(&other) != nullptr;
}

void SpectrumGraph_DisplayManager::mutateToViewController(DisplayPane_DisplayManager& other) {
  auto* graph = dynamic_cast<SpectrumGraph_DisplayManager*>(&other);
  // A manager of another kind leaves this one as it is.
  if (graph == nullptr || !graph->isOfClassOrSubclassOf(*this)) return;
  // The bounds must be set first, because redrawSpectrum takes its range from them.
  setDisplayedDataBounds(graph->displayedDataBounds());
  redrawSpectrum();
  magnifiers_ = graph->magnifiers_;
}

// ---- Deletion with undo

void SpectrumGraph_DisplayManager::deleteWithUndo(UndoManager* undo) {
  SpectrumView* view = spectrumView();
  SpectrumSingle* shown = spectrum();
  // The context is fetched while the view still exists, as it is needed after the view has been
  // deleted.
  ManagedObjectContext* context = view != nullptr ? view->managedObjectContext() : nullptr;
  SpectrumRestoration restoration;
  // The spectrum goes with the display only if it is not permanent and this is its last view;
  // otherwise just the view is deleted.
  if (shown != nullptr && !shown->isPermanent() && shown->numberOfViews() == 1) {
    if (undo != nullptr) {
      // Attributes and points must be read before the deletion, and only when there is an undo
      // manager to use them.
      if (Expected<ObjectDictionary> dictionary = objectAsDictionary(*shown)) restoration.spectrumDictionary = std::move(*dictionary);
      restoration.spectrumData = shown->dataArray();
    }
    logIfFailed(shown->managedObjectContext()->deleteObject(shown), "The spectrum shown only by a deleted display stays");
  } else if (undo != nullptr && shown != nullptr) {
    // A spectrum that stays is remembered by its ID alone, so undo links to the same object and
    // does not make a second one.
    restoration.spectrumID = shown->objectID();
  }
  if (view != nullptr) logIfFailed(context->deleteObject(view), "The view of a deleted spectrum display stays");
  DisplayPane_DisplayManager::deleteWithUndo(undo);
  // The deletions take effect in the context before the undo step is registered.
  if (context != nullptr) logIfFailed(context->processPendingChanges(), "Deleting a spectrum display");
  if (undo == nullptr) return;
  // The weak pointer keeps the undo stack from holding the manager alive; if it is gone by then,
  // undoing does nothing.
  std::weak_ptr<DisplayPane_DisplayManager> weak = weak_from_this();
  undo->registerUndo(this, [weak, restoration] {
    if (auto manager = std::dynamic_pointer_cast<SpectrumGraph_DisplayManager>(weak.lock())) manager->restoreAfterDeletion(restoration);
  });
}

SpectrumSingle* SpectrumGraph_DisplayManager::restoredSpectrum(const SpectrumRestoration& restoration,
                                                               ManagedObjectContext& context) {
  // The ID is tried first. If its object is missing or deleted, the saved dictionary is used, and
  // without one the result is null.
  if (restoration.spectrumID) {
    Expected<ManagedObject*> object = context.existingObjectWithID(*restoration.spectrumID);
    auto* existing = object ? dynamic_cast<SpectrumSingle*>(*object) : nullptr;
    if (existing != nullptr && !existing->isDeleted()) return existing;
  }
  if (!restoration.spectrumDictionary) return nullptr;
  Expected<SpectrumSingle*> made = context.insertNewObject<SpectrumSingle>(restoration.spectrumDictionary->entityName);
  if (!made) return nullptr;
  SpectrumSingle* restored = *made;
  // A failure here is only logged, and the spectrum is returned with whatever attributes could be
  // set.
  logIfFailed(restoreObjectFromDictionary(*restored, *restoration.spectrumDictionary), "The restored spectrum lacks attributes");
  // The import takes a free name beside the old file, which may still be the deleted spectrum's.
  const std::optional<std::string> path = restored->dataFileRelativePath();
  // Points are written only if the restored attributes name a data file and points were saved; if
  // writing fails, the spectrum still comes back without them.
  if (path && !restoration.spectrumData.empty()) {
    Expected<bool> written = restored->importDataPointsDataToRelativeFilePath(restoration.spectrumData, *path);
    if (!written) logError(displaysLogCategory, "The restored spectrum has no points: " + written.error().message());
  }
  return restored;
}

void SpectrumGraph_DisplayManager::restoreAfterDeletion(const SpectrumRestoration& restoration) {
  ManagedObjectContext* context = environment().mainContext;
  if (context == nullptr) return;
  SpectrumSingle* restored = restoredSpectrum(restoration, *context);
  // The deleted view entity is not revived; a new one takes its place and is linked to the
  // spectrum, which may be null.
  Expected<SpectrumView*> view = context->insertNewObject<SpectrumView>(entityNameOfView);
  if (!view) return;
  (*view)->setSpectrum(restored);
  // Going through setSpectrumView runs spectrumViewChanged and invalidates the state, as for any
  // other change of view.
  setSpectrumView(*view);
}

}  // namespace tessivane
