// Data_DisplayManager - the manager of a data table pane: the points of a DataPointsObject as the
// rows of an array controller, the title naming their x range, and the selected points copied as
// text (one "x<TAB>y<CR>" line a point, each value through its column's formatter, from the full
// double). The pane's archive keeps the points under "representedObject" as a typed list of pairs
// of finite numbers; a restored pane starts without unsaved changes.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "foundations/DataPoint.h"
#include "platform/text/NumberFormatter.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

class QMimeData;

namespace tessivane {

class DataPointsObject;
class Data_Display;

class Data_DisplayManager : public DisplayPane_DisplayManager {
public:
  using Rows = ArrangedObjects<std::shared_ptr<DataPoint>>;

  static constexpr std::string_view className = "Data_DisplayManager";
  static constexpr std::string_view dataViewNib = "DataView";
  static constexpr std::string_view xColumnIdentifier = "x - Values";
  static constexpr std::string_view yColumnIdentifier = "y - Values";
  static constexpr std::string_view representedObjectKey = "representedObject";
  static constexpr std::string_view dataPointsKey = "dataPoints";

  explicit Data_DisplayManager(std::shared_ptr<DataPointsObject> points = nullptr);
  ~Data_DisplayManager() override;

  Data_Display* dataDisplay();
  const std::shared_ptr<DataPointsObject>& dataPointsObject() const { return points_; }
  void setDataPointsObject(std::shared_ptr<DataPointsObject> points);
  Rows& dataTableController() { return rows_; }
  const Rows& dataTableController() const { return rows_; }

  // The formatters of the table's columns (the application's x and y value formatters).
  const NumberFormatter& xFormatter() const { return xFormatter_; }
  const NumberFormatter& yFormatter() const { return yFormatter_; }

  std::string titleOfContent() const override;
  // The selected points as text; empty without a selection.
  std::string selectedPointsText() const;
  // Puts selectedPointsText() on the clipboard as tab-separated and plain text; nothing without a
  // selection.
  void copySelectedObjectsToClipboard() const;
  std::unique_ptr<QMimeData> selectedPointsMimeData() const;

  std::string_view archiveTag() const override { return className; }
  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;

protected:
  DisplayPane* makeView() override;

private:
  std::shared_ptr<DataPointsObject> points_;
  Rows rows_;
  NumberFormatter xFormatter_;
  NumberFormatter yFormatter_;
};

}  // namespace tessivane
