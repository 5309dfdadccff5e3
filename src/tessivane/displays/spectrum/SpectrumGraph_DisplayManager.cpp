#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/spectrum/StoredSpectrumPoints.h"
#include "tessivane/displays/spectrum/rules/FollowedBounds.h"
#include "tessivane/displays/spectrum/rules/Magnifiers.h"
#include "tessivane/displays/spectrum/rules/PointSource.h"
#include "tessivane/drawing/ColorManager.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

// A new view entity of spectrum in its context.
SpectrumView* newSpectrumView(SpectrumSingle& spectrum) {
  ManagedObjectContext* context = spectrum.managedObjectContext();
  if (context == nullptr) return nullptr;
  Expected<SpectrumView*> view = context->insertNewObject<SpectrumView>(SpectrumGraph_DisplayManager::entityNameOfView);
  if (!view) {
    logError(displaysLogCategory, "A view of the spectrum could not be made: " + view.error().message());
    return nullptr;
  }
  (*view)->setSpectrum(&spectrum);
  return *view;
}

}  // namespace

SpectrumGraph_DisplayManager::SpectrumGraph_DisplayManager(std::string nibName, SpectrumSingle* spectrum)
    : DisplayPane_DisplayManager(std::move(nibName)) {
  // Without a spectrum (an empty manager to decode into) no view entity is made.
  if (spectrum != nullptr)
    if (SpectrumView* view = newSpectrumView(*spectrum)) setRepresentedObject(RepresentedObject{.storedObject = view});
  setHasChanges(false);
}

SpectrumGraph_DisplayManager::~SpectrumGraph_DisplayManager() { delete ownCurveView_.data(); }

SpectrumView* SpectrumGraph_DisplayManager::spectrumView() const { return representedObject().storedObject.as<SpectrumView>(); }

SpectrumSingle* SpectrumGraph_DisplayManager::spectrum() const {
  SpectrumView* view = spectrumView();
  return view != nullptr ? view->spectrum() : nullptr;
}

void SpectrumGraph_DisplayManager::setSpectrumView(SpectrumView* view) {
  if (view == spectrumView() && !representedObject().storedObject.isEmpty()) return;
  setRepresentedObject(RepresentedObject{.storedObject = view});
  spectrumViewChanged();
  invalidateState();
}

// ---- The curve view

DrawContainer* SpectrumGraph_DisplayManager::curveView() {
  if (curveView_ == nullptr) {
    ownCurveView_ = new DrawContainer();
    ownCurveView_->resize(100, 100);
    setCurveView(ownCurveView_);
  }
  return curveView_;
}

DrawContainer* SpectrumGraph_DisplayManager::curveViewIfLoaded() const { return curveView_; }

void SpectrumGraph_DisplayManager::setCurveView(DrawContainer* container) {
  curveView_ = container;
  if (container != nullptr) container->setDisplayManager(this);
}

void SpectrumGraph_DisplayManager::adoptCurveView(DrawContainer* container) {
  DrawContainer* former = ownCurveView_;
  ownCurveView_ = container;
  setCurveView(container);
  if (former != container) delete former;
}

double SpectrumGraph_DisplayManager::deviceWidth() const {
  if (deviceWidth_) return *deviceWidth_;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 0.0;
  return screen->availableGeometry().width() * screen->devicePixelRatio();
}

// ---- State

void SpectrumGraph_DisplayManager::setDisplayedDataBounds(const Rect& bounds) {
  if (bounds == displayedDataBounds_) return;
  willChangeValueForKey(displayedDataBoundsKey);
  displayedDataBounds_ = bounds;
  didChangeValueForKey(displayedDataBoundsKey);
  invalidateState();
}

void SpectrumGraph_DisplayManager::setXShift(double shift) {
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
  magnifiers_ = normalizedMagnifiers(std::move(magnifiers), [&](double from, double to) {
    if (shown == nullptr || source == nullptr) return 0.0;
    const std::optional<YExtrema> extrema = source->yExtremaBetween(from, to);
    return extrema ? extrema->lowest.y : 0.0;
  });
  invalidateState();
}

void SpectrumGraph_DisplayManager::setDrawObjects(DrawContainer::Drawables elements) {
  drawObjects_ = std::move(elements);
  if (DrawContainer* container = curveViewIfLoaded()) container->setDrawElements(drawObjects_);
}

std::unique_ptr<PointSource> SpectrumGraph_DisplayManager::pointSource() const {
  const SpectrumSingle* shown = spectrum();
  if (shown == nullptr) return nullptr;
  return std::make_unique<StoredSpectrumPoints>(*shown);
}

// ---- Styling

QColor SpectrumGraph_DisplayManager::curveColor(const QColor& color) const {
  QColor result = color;
  if (alpha_ != 1.0) result.setAlphaF(static_cast<float>(alpha_));
  return result;
}

void SpectrumGraph_DisplayManager::viewSpecificModification(DrawContainer::Drawables& elements) {
  QColor color = curveColor(NamedColors::resolve(lineColor_, Appearance::shared().isDark()));
  double lineWidth = 1.0;
  if (drawsAsTopOverlay_) {
    color = curveColor(ColorManager(UserDefaults::standard()).colorOfOverlay());
    lineWidth = 2.0;
  }
  for (const std::shared_ptr<Drawable>& element : elements) {
    element->setColor(Color::sRGB(color.redF(), color.greenF(), color.blueF(), color.alphaF()));
    element->setLineWidth(lineWidth);
  }
  if (drawsAsTopOverlay_) appendOverlayFills(elements);
}

void SpectrumGraph_DisplayManager::appendOverlayFills(DrawContainer::Drawables& elements) const {
  const double bottom = displayedDataBounds_.y - displayedDataBounds_.height;
  DrawContainer::Drawables fills;
  for (const std::shared_ptr<Drawable>& element : elements) {
    const auto* curve = dynamic_cast<const DrawElement*>(element.get());
    const BezierPath* path = curve != nullptr ? std::get_if<BezierPath>(&curve->graphic()) : nullptr;
    if (path == nullptr) continue;
    BezierPath filled = *path;
    if (!filled.isEmpty()) {
      const QPointF first = filled.path.elementAt(0);
      const QPointF last = filled.path.currentPosition();
      filled.path.lineTo(last.x(), bottom);
      filled.path.lineTo(first.x(), bottom);
      filled.path.lineTo(first);
    }
    auto fill = std::make_shared<DrawElement>();
    fill->setGraphic(std::move(filled));
    fill->setLineWidth(0.0);
    fill->setFillBezierPath(true);
    fill->setColor(Color::sRGB(0.1, 0.1, 0.1, 0.05));
    fills.push_back(std::move(fill));
  }
  elements.insert(elements.end(), fills.begin(), fills.end());
}

// ---- Following the curve beneath

void SpectrumGraph_DisplayManager::followDisplayedDataBoundsOf(const SpectrumGraph_DisplayManager& beneath) {
  const Rect to = beneath.displayedDataBounds();
  const SpectrumSingle* shown = spectrum();
  const DrawContainer* own = curveViewIfLoaded();
  if (shown == nullptr || own == nullptr) return;
  const FollowTolerances tolerances =
      followTolerances(to, own->width(), own->height(), shown->xUncertaintyAtX(to.x + to.width));
  if (followedRedraw(displayedDataBounds_, to, tolerances, false)) drawSpectrumFromXToX(to.x, to.x + to.width);
}

}  // namespace tessivane
