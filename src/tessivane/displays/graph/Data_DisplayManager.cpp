/*
 * Keeps one list of data points in step in three places: the shared object, the represented object
 * and the arranged rows that the table, the title and the copied text read. setDataPointsObject
 * replaces all three together, and both construction and decodeState go through it. makeView binds
 * a new pane's table to the rows, and the destructor unbinds it. Copying runs from the selected
 * rows to text, then to mime data, then to the clipboard, and an empty selection stops it at the
 * mime data.
 */
#include "tessivane/displays/graph/Data_DisplayManager.h"

#include <cmath>

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "stored/DataPointsObject.h"
#include "stored/runs/ProcessValueFormatters.h"
#include "tessivane/displays/graph/Data_Display.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane {

Data_DisplayManager::Data_DisplayManager(std::shared_ptr<DataPointsObject> points)
    : DisplayPane_DisplayManager(std::string(dataViewNib)),
      xFormatter_(currentXValueFormatter()),
      yFormatter_(currentYValueFormatter()) {
  // In the body rather than the initialiser list, because refreshing the title may read the rows
  // and the x formatter, which must exist by then.
  setDataPointsObject(std::move(points));
}

Data_DisplayManager::~Data_DisplayManager() {
  // The rows go before the base lets go of the pane, whose table shows them.
  if (auto* pane = static_cast<Data_Display*>(viewIfLoaded())) pane->detachTable();
}

DisplayPane* Data_DisplayManager::makeView() {
  auto* pane = new Data_Display();
  // The pane is already this manager's view when showTable hands the rows to its table.
  setView(pane);
  pane->showTable(*this);
  return pane;
}

Data_Display* Data_DisplayManager::dataDisplay() { return static_cast<Data_Display*>(view()); }

// Null is allowed: it clears the represented object and empties the rows. The title is refreshed
// last because it is built from the new rows.
void Data_DisplayManager::setDataPointsObject(std::shared_ptr<DataPointsObject> points) {
  points_ = std::move(points);
  setRepresentedObject(points_ != nullptr ? RepresentedObject::ofModel(points_) : RepresentedObject{});
  rows_.setContent(points_ != nullptr ? points_->content() : std::vector<std::shared_ptr<DataPoint>>{});
  updateViewsTitleOfContent();
}

std::string Data_DisplayManager::titleOfContent() const {
  std::string title = "\u25B8 ";
  if (rows_.isEmpty()) return title;
  const auto formatted = [this](const std::shared_ptr<DataPoint>& point) {
    // From the double itself: narrowing to single precision would drop digits of an m/z.
    return xFormatter_.stringFromNumber(point->xValue());
  };
  // The ends are the first and last rows as arranged. If they format as 400.1 and 500.3, the title
  // after the marker reads "x-Values: 400.1 - 500.3".
  const std::string first = formatted(rows_.objectAtArrangedIndex(0));
  const std::string last = formatted(rows_.objectAtArrangedIndex(rows_.count() - 1));
  title += " x-Values: " + first;
  // The formatted texts are compared, not the numbers, so a single row, or ends that differ only
  // beyond the digits shown, give one value instead of a range.
  if (last != first) title += " - " + last;
  return title;
}

std::string Data_DisplayManager::selectedPointsText() const {
  std::string text;
  // Selection indexes count arranged rows, so each must be looked up in the arranged list. Every
  // line ends in a carriage return, the last one too, so any selected row makes the text
  // non-empty.
  for (std::size_t row : rows_.selectionIndexes()) {
    const DataPoint& point = *rows_.objectAtArrangedIndex(row);
    text += xFormatter_.stringFromNumber(point.xValue()) + "\t" + yFormatter_.stringFromNumber(point.yValue()) + "\r";
  }
  return text;
}

std::unique_ptr<QMimeData> Data_DisplayManager::selectedPointsMimeData() const {
  const std::string text = selectedPointsText();
  // Null rather than empty data, so that copying without a selection leaves the clipboard as it
  // was.
  if (text.empty()) return nullptr;
  auto data = std::make_unique<QMimeData>();
  const QByteArray bytes = QByteArray::fromStdString(text);
  data->setData(QStringLiteral("text/tab-separated-values"), bytes);
  // The same text goes out under three forms, so a receiver can take the table type, the
  // application's plain text type or ordinary text.
  data->setData(pasteboardType(plainTextPasteboardName), bytes);
  data->setText(QString::fromStdString(text));
  return data;
}

void Data_DisplayManager::copySelectedObjectsToClipboard() const {
  // The clipboard takes ownership of the mime data, hence the release.
  if (std::unique_ptr<QMimeData> data = selectedPointsMimeData()) QGuiApplication::clipboard()->setMimeData(data.release());
}

// ---- Archive: the points as [x, y] pairs of finite numbers

void Data_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  DisplayPane_DisplayManager::encodeState(archiver);
  // Without points an empty list is still written; it reads back as an empty DataPointsObject, not
  // as none.
  ArchiveValue::Array pairs;
  for (const std::shared_ptr<DataPoint>& point : rows_.content())
    pairs.emplace_back(ArchiveValue::Array{point->xValue(), point->yValue()});
  archiver.encodeValue(representedObjectKey, ArchiveValue(std::move(pairs)));
}

Expected<void> Data_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
  // Panes archived before the points were kept as the represented object have them under
  // "dataPoints"; both are read as the same typed list of number pairs.
  const std::string_view key = unarchiver.containsValueForKey(representedObjectKey) ? representedObjectKey
                               : unarchiver.containsValueForKey(dataPointsKey)      ? dataPointsKey
                                                                                    : std::string_view{};
  // An archive with neither key is accepted, and the manager keeps the points it already has.
  if (key.empty()) return {};
  Expected<ArchiveValue> value = unarchiver.decodeValue(key, AllowedTypes{});
  if (!value) return unexpected(value.error());
  const ArchiveValue::Array* pairs = value->arrayValue();
  if (pairs == nullptr) return unexpected(Error::invalidArgument("the points of a data table are not a list"));
  std::vector<std::shared_ptr<DataPoint>> points;
  points.reserve(pairs->size());
  for (const ArchiveValue& pair : *pairs) {
    const ArchiveValue::Array* numbers = pair.arrayValue();
    // An entry of any other length yields no value here, so [500.2] and [1, 2, 3] both end in the
    // error below instead of being read in part.
    const std::optional<double> x = numbers != nullptr && numbers->size() == 2 ? (*numbers)[0].doubleValue() : std::nullopt;
    const std::optional<double> y = numbers != nullptr && numbers->size() == 2 ? (*numbers)[1].doubleValue() : std::nullopt;
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y))
      return unexpected(Error::invalidArgument("a point of a data table is not two finite numbers"));
    points.push_back(std::make_shared<DataPoint>(*x, *y));
  }
  // Reached only when every pair has passed; one bad pair returns earlier and leaves the current
  // points in place.
  setDataPointsObject(std::make_shared<DataPointsObject>(std::move(points)));
  // After the points are installed, so that installing them cannot leave the restored pane marked
  // as changed.
  setHasChanges(false);
  return {};
}

}  // namespace tessivane
