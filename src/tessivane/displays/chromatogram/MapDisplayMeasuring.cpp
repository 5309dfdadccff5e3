/*
 * Measures the ion intensity in a rectangle of the map, either at once on the calling thread or by
 * an operation in the background. The background route queues the sum and a second operation on
 * the main queue that waits for it and delivers the result; drawDeferredIntensitySum can then swap
 * the waiting text on the front selection for the number. Termination of the app is held off from
 * the start of the stored map's sum until its delivery.
 */
#include "tessivane/displays/chromatogram/MapDisplayCoordinates.h"
#include "tessivane/displays/chromatogram/MapDisplayMeasuring.h"

#include <string>
#include <string_view>
#include <variant>

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "operations/MapSumCalculationOperation.h"
#include "platform/core/Fatal.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/text/NumberFormatter.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "stored/extraction/ChromatogramWindowQueries.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/chromatogram/rules/MapGestureGeometry.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/drawing/TextRunLayout.h"

namespace tessivane {

namespace {

constexpr std::string_view sumReason = "Calculating ion intensities";
constexpr std::string_view sumDoneReason = "Ion intensities calculated";

// Keeps sudden and automatic termination off while a sum runs.
class SumTerminationHold {
public:
  // Construction and destruction form a pair with the same reason text, so copying is ruled out: a
  // copy would lift the hold twice.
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

MapDisplayMeasuring::MapDisplayMeasuring(Map_Display& pane, Map_DisplayManager& manager) : pane_(pane), manager_(manager) {}

// Tests for the map alone; a start can still fail when the map's context yields no services.
bool MapDisplayMeasuring::canSumIntensities() const { return manager_.chromatogramMap() != nullptr; }

std::shared_ptr<Operation> MapDisplayMeasuring::startIntensitySum(const MapRect& dataRect, SumDelivery deliver) {
  if (intensitySumStarter_) return intensitySumStarter_(dataRect, std::move(deliver));
  return startStoredIntensitySum(dataRect, std::move(deliver));
}

std::shared_ptr<Operation> MapDisplayMeasuring::startStoredIntensitySum(const MapRect& dataRect, SumDelivery deliver) {
  ChromatogramMap* map = manager_.chromatogramMap();
  const std::optional<ProcessServices> services =
      map != nullptr ? ProcessServices::of(map->managedObjectContext()) : std::nullopt;
  // Leaves before anything is queued or held, so deliver is not called.
  if (!services) return nullptr;
  auto sum = std::make_shared<MapSumCalculationOperation>(*services);
  sum->setChromatogramMapID(map->objectID());
  sum->setDataRect(dataRect);
  auto hold = std::make_shared<SumTerminationHold>(services->delegate());
  // The block holds the sum to read its result. Delivery comes before the hold is released, and a
  // cancelled sum yields no value, so a partial total cannot pass for the answer.
  auto shown = std::make_shared<BlockOperation>([sum, hold, deliver = std::move(deliver)]() mutable {
    deliver(sum->isCancelled() ? std::nullopt : std::optional<double>(sum->intensitySum()));
    hold.reset();
  });
  // The dependency must stand before either operation is queued; otherwise delivery could run
  // before the sum has ended.
  if (!shown->addDependency(sum)) fatalError("a map's intensity sum cannot be waited for");
  ignoreResult(MainQueue::shared().addOperation(shown), "the main queue refuses operations only while the process ends");
  if (!services->defaultQueue().addOperation(sum)) fatalError("a map's intensity sum cannot be queued");
  return sum;
}

void MapDisplayMeasuring::drawDeferredIntensitySum(double intensitySum) {
  DrawContainer* front = pane_.viewOfFrontSelection();
  auto& managed = front->managedDrawElements();
  const auto found = managed.find(Map_Display::intensitySumKey);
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
  // Both texts are measured with the same attributes, so their widths differ only by the wording,
  // and the new origin is worked out from the old one and the two widths.
  const double oldWidth = TextRunLayout(*oldText, attributes).size().width();
  const QSizeF size = TextRunLayout(text, attributes).size();
  const Point origin = recentredTextOrigin(Point{calculating->viewX(), calculating->viewY()}, oldWidth, size.width());
  auto shown = std::make_shared<DrawPrimitive>();
  shown->setGraphic(text);
  shown->setTextAttributes(attributes);
  shown->setColor(calculating->color());
  shown->setViewX(origin.x);
  shown->setViewY(origin.y);
  shown->setDrawView(front);
  // Covers the old text and the new one; redrawing just the new would leave the ends of a wider
  // old text on screen.
  const Rect dirty = unionRect(calculating->bounds(), Rect{origin.x, origin.y, size.width(), size.height()});
  found->second = std::shared_ptr<Drawable>(std::move(shown));
  // The negative inset widens the area by 1 on each side, so 40 by 12 becomes 42 by 14;
  // toAlignedRect then rounds outwards to whole pixels.
  front->update(front->widgetRectFromView(insetRect(dirty, -1.0, -1.0)).toAlignedRect());
}

MapDisplayMeasuring::SelectionDataValues MapDisplayMeasuring::calculateDataValuesFromSelection(const Rect& mapViewRect) const {
  const Rect data = pane_.coordinates().dataRectFromMapView(mapViewRect);
  Chromatogram* run = manager_.chromatogram();
  // Without a run the extents are still answered and the sum is 0.
  const double sum =
      run != nullptr ? ySumFromXToXBetweenTimeAndTimeForOperation(*run, data.x, data.maxX(), data.y, data.maxY(), nullptr)
                     : 0.0;
  return SelectionDataValues{.deltaX = static_cast<float>(data.width),
                             .deltaY = static_cast<float>(data.height),
                             .intensitySum = static_cast<float>(sum)};
}

}  // namespace tessivane
