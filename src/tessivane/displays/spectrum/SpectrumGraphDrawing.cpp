// SpectrumGraphDrawing - the drawing pipeline of a spectrum's curve: the requested bounds, the
// reduced points, dynamic scaling and magnifiers, the paths of about 40 points, the styling and the
// zero lines.
#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/CurveRuns.h"
#include "tessivane/displays/spectrum/rules/DrawnPointReduction.h"
#include "tessivane/displays/spectrum/rules/DynamicScaling.h"
#include "tessivane/displays/spectrum/rules/Magnifiers.h"
#include "tessivane/displays/spectrum/rules/PointSource.h"
#include "tessivane/drawing/DrawElement.h"

namespace tessivane {
namespace {

CurveMode curveModeOf(const SpectrumSingle& spectrum) {
  // typeid compares the exact dynamic type, so a class derived from ChromatogramSpectrum does not
  // count as a trace.
  const bool isTrace = typeid(spectrum) == typeid(ChromatogramSpectrum);
  return curveModeFor(spectrum.centroided().value_or(false), UserDefaults::standard().boolForKey("modelSpectrum"), isTrace);
}

// A path through points with round caps and joins.
BezierPath roundPathThrough(std::span<const XYPoint> points) {
  BezierPath path;
  path.lineCap = Qt::RoundCap;
  path.lineJoin = Qt::RoundJoin;
  // There must be at least one point, since front() of an empty span is undefined. A single point
  // gives a path with a start and no line.
  path.path.moveTo(points.front().x, points.front().y);
  for (const XYPoint& point : points.subspan(1)) path.path.lineTo(point.x, point.y);
  return path;
}

std::shared_ptr<DrawElement> elementWithPath(BezierPath path) {
  auto element = std::make_shared<DrawElement>();
  element->setGraphic(std::move(path));
  return element;
}

std::shared_ptr<DrawElement> zeroLine(std::initializer_list<QPointF> corners) {
  BezierPath path;
  path.lineCap = Qt::RoundCap;
  path.lineJoin = Qt::RoundJoin;
  auto corner = corners.begin();
  // The first corner starts the path and the others follow as lines, so corners must not be empty.
  path.path.moveTo(*corner);
  for (++corner; corner != corners.end(); ++corner) path.path.lineTo(*corner);
  auto element = elementWithPath(std::move(path));
  element->setColor(Color::sRGB(0.0, 0.0, 0.0, 0.25));
  return element;
}

// The drawing that knows what the manager beneath an overlay is: the display manager of the
// widget the curve view lies in (the pane, or the graph view of the pane).
const SpectrumGraph_DisplayManager* curveBeneath(const DrawContainer* curve) {
  if (curve == nullptr) return nullptr;
  QWidget* parent = curve->parentWidget();
  // The parent may be a graph view or the pane itself; a manager of another kind gives null, as if
  // nothing lay beneath.
  if (auto* container = dynamic_cast<DrawContainer*>(parent)) return dynamic_cast<const SpectrumGraph_DisplayManager*>(container->displayManager());
  if (auto* pane = dynamic_cast<DisplayPane*>(parent)) return dynamic_cast<const SpectrumGraph_DisplayManager*>(pane->displayManager());
  return nullptr;
}

}  // namespace

void SpectrumGraph_DisplayManager::drawSpectrum() {
  SpectrumSingle* shown = spectrum();
  // The null test must come first: pointSource() returns null without a spectrum, and its result
  // is dereferenced at once.
  if (shown == nullptr || !pointSource()->hasPoints()) return;
  drawSpectrumFromXToXFromYToY(shown->startX().value_or(0.0), shown->endX().value_or(0.0), shown->yMin().value_or(0.0),
                               yMaxWithContext(*shown, SpectrumSingle::drawingPurpose));
}

void SpectrumGraph_DisplayManager::drawSpectrumFromXToX(double fromX, double toX) {
  // The zero y range leaves the height open, and the drawing then takes it from the curve's own
  // points.
  drawSpectrumFromXToXFromYToY(fromX, toX, 0.0, 0.0);
}

void SpectrumGraph_DisplayManager::redrawSpectrum() {
  const Rect bounds = displayedDataBounds();
  drawSpectrumFromXToXFromYToY(bounds.x, bounds.maxX(), bounds.y, bounds.maxY());
}

std::vector<XYPoint> SpectrumGraph_DisplayManager::generatePointsOfSpectrum(double fromX, double toX) const {
  const SpectrumSingle* shown = spectrum();
  const std::unique_ptr<PointSource> source = pointSource();
  if (shown == nullptr || source == nullptr) return {};
  // The shifts go into the request, so a changed shift reaches the curve only when its points are
  // generated again.
  return generateDrawnPoints(*source, DrawnPointRequest{.fromX = fromX, .toX = toX, .mode = curveModeOf(*shown),
                                                         .deviceWidth = deviceWidth(), .xShift = xShift(), .yShift = yShift()});
}

std::vector<XYPoint> SpectrumGraph_DisplayManager::dynamicallyScaleAndSetPointsOfDrawnSpectrum(std::vector<XYPoint> points,
                                                                                            const Rect& intendedBounds) {
  const SpectrumGraph_DisplayManager* beneath = curveBeneath(curveViewIfLoaded());
  const double scale = dynamicScaleValue();
  // Scaling needs another manager beneath: a pane's own curve finds itself there and stays
  // unscaled. A scale value of 0 switches scaling off.
  if (beneath != nullptr && beneath != this && scale != 0.0 && !points.empty()) {
    const auto [highest, lowest] = beneath->maxDrawnPointsBetweenXAndX(intendedBounds.x, intendedBounds.maxX());
    points = dynamicallyScaledPoints(std::move(points), intendedBounds, scale, CurveSpan{highest.y, lowest.y});
  }
  // The points are kept scaled but without magnifiers, which the caller applies to the returned
  // ones afterwards.
  setPointsOfDrawnSpectrum(points);
  return points;
}

void SpectrumGraph_DisplayManager::drawSpectrumFromXToXFromYToY(double fromX, double toX, double fromY, double toY) {
  SpectrumSingle* shown = spectrum();
  if (shown == nullptr || !pointSource()->hasPoints()) return;
  // A NaN or infinite end stops here, before any state changes, so the former drawing stays.
  if (!std::isfinite(fromX) || !std::isfinite(toX) || !std::isfinite(fromY) || !std::isfinite(toY)) {
    logWarning(displaysLogCategory, "A spectrum was not drawn over a range that is not finite.");
    return;
  }
  const double u = shown->xUncertaintyAtX(std::max(fromX, toX));
  Rect bounds = requestedDrawingBounds(fromX, toX, fromY, toY, u);
  // The points reach one uncertainty past each side, so the curve runs on to the edges: for bounds
  // from 100 to 200 and u = 0.5 they are asked for from 99.5 to 200.5.
  std::vector<XYPoint> points =
      dynamicallyScaleAndSetPointsOfDrawnSpectrum(generatePointsOfSpectrum(bounds.x - u, bounds.maxX() + u), bounds);
  if (!magnifiers_.empty()) applyMagnifiers(points, magnifiers_);

  DrawContainer::Drawables elements;
  const std::vector<CurveRun> runs = curveRuns(points.size());
  for (const CurveRun& run : runs) elements.push_back(elementWithPath(roundPathThrough(std::span(points).subspan(run.first, run.count))));
  // A height of 0 means that no y range was asked for, so it is taken from the runs, after scaling
  // and magnifying. Without runs the bounds stay flat.
  if (bounds.height == 0.0 && !runs.empty()) {
    const Rect curve = boundsOfCurveRuns(points, runs);
    bounds.y = curve.y;
    bounds.height = curve.height;
  }
  // The bounds must be set before the styling, which reads them to place the fills of an overlay.
  setDisplayedDataBounds(bounds);
  viewSpecificModification(elements);
  // The zero lines come after the styling, which would otherwise give them the curve's colour and
  // width.
  appendZeroLines(elements, bounds);
  setDrawObjects(std::move(elements));
  setDisplayedDataBounds(bounds);
  if (DrawContainer* curve = curveViewIfLoaded()) curve->update();
}

void SpectrumGraph_DisplayManager::appendZeroLines(DrawContainer::Drawables& elements, const Rect& b) const {
  // Zero must lie strictly inside the range, so a range starting at 0 gets no line. For x from -5
  // to 10 and y from 0 to 100 the path runs from (0.1, 0) to (0, 0) and up to (0, 100).
  if (b.x < 0.0 && 0.0 < b.maxX()) elements.push_back(zeroLine({QPointF(0.1, b.y), QPointF(0.0, b.y), QPointF(0.0, b.maxY())}));
  // For x from 100 to 200 and y from -10 to 50 the path runs from (100, 0.1) to (100, 0) and
  // across to (200, 0).
  if (b.y < 0.0 && 0.0 < b.maxY()) elements.push_back(zeroLine({QPointF(b.x, 0.1), QPointF(b.x, 0.0), QPointF(b.maxX(), 0.0)}));
}

}  // namespace tessivane
