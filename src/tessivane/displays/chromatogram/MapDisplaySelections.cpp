// Map_Display: the coordinates its gestures use, the selection areas, the zoom and its history,
// and the measured intensity sum.
#include <QtGui/QColor>

#include "foundations/Color.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "operations/MapSumCalculationOperation.h"
#include "platform/core/Fatal.h"
#include "platform/core/ResultIntent.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/text/NumberFormatter.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "stored/extraction/ChromatogramWindowQueries.h"
#include "stored/runs/MapDataFilling.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/chromatogram/rules/MapGestureGeometry.h"
#include "tessivane/drawing/BezierPath.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/TextRunLayout.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {

namespace {

constexpr double selectionAlpha = 0.6;
constexpr std::string_view sumReason = "Calculating ion intensities";
constexpr std::string_view sumDoneReason = "Ion intensities calculated";

Rect rectOfQt(const QRectF& rect) { return Rect{rect.x(), rect.y(), rect.width(), rect.height()}; }

bool isEmptyEntry(const ChromatogramMapDataDictionary& entry) { return entry == ChromatogramMapDataDictionary{}; }

// Keeps sudden and automatic termination off while a sum runs.
class SumTerminationHold {
public:
  explicit SumTerminationHold(ProcessDelegateProtocol& delegate) : delegate_(delegate) {
    delegate_.disableSuddenAndAutomaticTermination(sumReason);
  }
  ~SumTerminationHold() { delegate_.enableSuddenAndAutomaticTermination(sumReason, sumDoneReason); }
  SumTerminationHold(const SumTerminationHold&) = delete;
  SumTerminationHold& operator=(const SumTerminationHold&) = delete;

private:
  ProcessDelegateProtocol& delegate_;
};

}  // namespace

// ---- Coordinates

Rect Map_Display::mapRegionInPaneView() const {
  return frontView_->viewRectFromWidget(QRectF(mapDisplayRegion()));
}

Point Map_Display::mapViewPointFromPaneView(Point point) const {
  const QPointF inPane = frontView_->widgetRectFromView(Rect{point.x, point.y, 0.0, 0.0}).topLeft();
  const QPointF inMap = mapView_->mapFrom(this, inPane);
  return Point{inMap.x(), mapView_->height() - inMap.y()};
}

Rect Map_Display::mapViewRectFromPaneView(const Rect& rect) const {
  const Point corners[] = {mapViewPointFromPaneView(Point{rect.x, rect.y}),
                           mapViewPointFromPaneView(Point{rect.maxX(), rect.maxY()})};
  return rectEnclosingPoints(corners);
}

Rect Map_Display::dataRectFromMapView(const Rect& rect) const {
  return rectOfQt(mapView_->viewToDataTransformation().mapRect(QRectF(rect.x, rect.y, rect.width, rect.height)));
}

void Map_Display::followMapTransform() {
  if (selectionView_ != nullptr && mapView_ != nullptr)
    selectionView_->setDataToViewTransformation(mapView_->dataToViewTransformation());
}

// ---- Selection areas

std::shared_ptr<DrawElement> Map_Display::makeSelectionArea(const Rect& dataRect) const {
  auto area = std::make_shared<DrawElement>();
  BezierPath path;
  path.path.addRect(QRectF(dataRect.x, dataRect.y, dataRect.width, dataRect.height));
  area->setGraphic(std::move(path));
  area->setFillBezierPath(true);
  const QColor selected = NamedColors::color(NamedColor::selectedTextBackgroundColor).toRgb();
  area->setColor(Color::sRGB(selected.redF(), selected.greenF(), selected.blueF(), selectionAlpha));
  area->setCompleteTransform(mapView_->dataToViewTransformation());
  return area;
}

void Map_Display::addSelectionFromXToXFromYToY(double fromX, double toX, double fromY, double toY) {
  const Rect dataRect = rectSpannedBy(Point{fromX, fromY}, Point{toX, toY});
  selectionView_->show();
  DrawContainer::Drawables areas = selectionView_->drawElements();
  areas.push_back(makeSelectionArea(dataRect));
  const Rect inView = rectOfQt(mapView_->dataToViewTransformation().mapRect(
      QRectF(dataRect.x, dataRect.y, dataRect.width, dataRect.height)));
  selectionView_->setDrawElements(std::move(areas), insetRect(inView, -1.0, -1.0));
}

void Map_Display::removeAllSelections() {
  selectionView_->setDrawElements({});
  selectionView_->hide();
}

// ---- Zoom and its history

void Map_Display::pushMapDataToMapDataStack() {
  auto stack = manager_.mapDataStack();
  std::move_backward(stack.begin(), stack.end() - 1, stack.end());
  stack.front() = manager_.mapData();
  manager_.setMapDataStack(std::move(stack));
}

void Map_Display::zoomToPaneViewRect(const Rect& rect) {
  pushMapDataToMapDataStack();
  manager_.pushMapDataToMapDataStackOfLinkedMapViews();
  const QTransform toData = mapView_->viewToDataTransformation();
  const Point origin = mapViewPointFromPaneView(Point{rect.x, rect.y});
  const Point opposite = mapViewPointFromPaneView(Point{rect.maxX(), rect.maxY()});
  const QPointF first = toData.map(QPointF(origin.x, origin.y));
  const QPointF second = toData.map(QPointF(opposite.x, opposite.y));
  manager_.drawMapFromXToXFromYToY(first.x(), second.x(), first.y(), second.y());
}

void Map_Display::actionMouseDownInMapRegion_DoubleClick(const GestureEvent& /*press*/) {
  auto stack = manager_.mapDataStack();
  const ChromatogramMapDataDictionary former = stack.front();
  if (isEmptyEntry(former) || !former.xyRange) {
    manager_.drawMap();
    return;
  }
  if (const std::shared_ptr<MapDataFilling>& running = manager_.currentDataExtractionOperation();
      running != nullptr && !running->isFinished() && !running->isCancelled())
    running->cancel();
  const Rect range{former.xyRange->x, former.xyRange->y, former.xyRange->width, former.xyRange->height};
  NotificationCenter::defaultCenter().post(
      std::string(MapView_DisplayManager::dataExtractionTermination), mapView_.data(),
      Value(Value::Dictionary{{std::string(MapView_DisplayManager::dataRangeOfInterestKey),
                               MapView_DisplayManager::valueOfDataRange(range)}}));
  manager_.setMapData(former);
  std::move(stack.begin() + 1, stack.end(), stack.begin());
  stack.back() = {};
  manager_.setMapDataStack(std::move(stack));
  manager_.drawMapFromXToXFromYToY(range.x, range.maxX(), range.y, range.maxY());
}

// ---- The intensity sum

bool Map_Display::canSumIntensities() const { return manager_.chromatogramMap() != nullptr; }

std::shared_ptr<Operation> Map_Display::startIntensitySum(const MapRect& dataRect, SumDelivery deliver) {
  if (intensitySumStarter_) return intensitySumStarter_(dataRect, std::move(deliver));
  return startStoredIntensitySum(dataRect, std::move(deliver));
}

std::shared_ptr<Operation> Map_Display::startStoredIntensitySum(const MapRect& dataRect, SumDelivery deliver) {
  ChromatogramMap* map = manager_.chromatogramMap();
  const std::optional<ProcessServices> services =
      map != nullptr ? ProcessServices::of(map->managedObjectContext()) : std::nullopt;
  if (!services) return nullptr;
  auto sum = std::make_shared<MapSumCalculationOperation>(*services);
  sum->setChromatogramMapID(map->objectID());
  sum->setDataRect(dataRect);
  auto hold = std::make_shared<SumTerminationHold>(services->delegate());
  auto shown = std::make_shared<BlockOperation>([sum, hold, deliver = std::move(deliver)]() mutable {
    deliver(sum->isCancelled() ? std::nullopt : std::optional<double>(sum->intensitySum()));
    hold.reset();
  });
  if (!shown->addDependency(sum)) fatalError("a map's intensity sum cannot be waited for");
  ignoreResult(MainQueue::shared().addOperation(shown), "the main queue refuses operations only while the process ends");
  if (!services->defaultQueue().addOperation(sum)) fatalError("a map's intensity sum cannot be queued");
  return sum;
}

void Map_Display::drawDeferredIntensitySum(double intensitySum) {
  auto& managed = frontView_->managedDrawElements();
  const auto found = managed.find(intensitySumKey);
  if (found == managed.end()) return;
  const auto* single = std::get_if<std::shared_ptr<Drawable>>(&found->second);
  const auto calculating = single != nullptr ? std::dynamic_pointer_cast<DrawPrimitive>(*single) : nullptr;
  const QString* oldText = calculating != nullptr ? std::get_if<QString>(&calculating->graphic()) : nullptr;
  if (oldText == nullptr) return;
  NumberFormatter scientific;
  scientific.setStyle(NumberFormatter::Style::scientific);
  scientific.setExponentSymbol("e");
  scientific.setMaximumFractionDigits(4);
  const QString text = QString::fromUtf8("\u2211: ") + QString::fromStdString(scientific.stringFromNumber(intensitySum));
  const TextAttributes& attributes = calculating->textAttributes();
  const double oldWidth = TextRunLayout(*oldText, attributes).size().width();
  const QSizeF size = TextRunLayout(text, attributes).size();
  const Point origin = recentredTextOrigin(Point{calculating->viewX(), calculating->viewY()}, oldWidth, size.width());
  auto shown = std::make_shared<DrawPrimitive>();
  shown->setGraphic(text);
  shown->setTextAttributes(attributes);
  shown->setColor(calculating->color());
  shown->setViewX(origin.x);
  shown->setViewY(origin.y);
  shown->setDrawView(frontView_);
  const Rect dirty = unionRect(calculating->bounds(), Rect{origin.x, origin.y, size.width(), size.height()});
  found->second = std::shared_ptr<Drawable>(std::move(shown));
  frontView_->update(frontView_->widgetRectFromView(insetRect(dirty, -1.0, -1.0)).toAlignedRect());
}

Map_Display::SelectionDataValues Map_Display::calculateDataValuesFromSelection(const Rect& mapViewRect) const {
  const Rect data = dataRectFromMapView(mapViewRect);
  Chromatogram* run = manager_.chromatogram();
  const double sum =
      run != nullptr ? ySumFromXToXBetweenTimeAndTimeForOperation(*run, data.x, data.maxX(), data.y, data.maxY(), nullptr)
                     : 0.0;
  return SelectionDataValues{.deltaX = static_cast<float>(data.width),
                             .deltaY = static_cast<float>(data.height),
                             .intensitySum = static_cast<float>(sum)};
}

}  // namespace tessivane
