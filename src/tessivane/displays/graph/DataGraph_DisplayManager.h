// DataGraph_DisplayManager - the controller of the generic graph pane. Its data object is a
// DataGraphObjectsContainer; for every series it builds draw elements (the point symbols in one
// path, the spline curve, the label placed clear of the others) and hands them with the zero lines
// to the graph view; it keeps the range shown and zooms the graph view and both axes to it, with a
// zoom history of three entries; it gives series without a colour one from its own cycling stack;
// it keeps the selected series (observing its points while it is selected) and finds the series
// under a click; it deletes series; and it keeps the legend's texts, the pane's labels and a short
// content information for the title "Data sets: n".
//
// The picture is rebuilt whole (generateGraph) whenever the range, the selection or the selected
// series changes, a series is deleted or the pane asks. Archived as a typed record: axes, the
// container, the range, the colour stack, the content information, the category class, the labels
// and the legend. A decoded manager without a colour stack leaves new series without colour.
// Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QtCore/QPointer>
#include <QtGui/QPainterPath>
#include <QtGui/QTransform>

#include "foundations/Color.h"
#include "platform/observe/Subscription.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/rules/PaneFactoryTable.h"
#include "tessivane/displays/graph/rules/DataGraphRules.h"
#include "tessivane/displays/graph/rules/LabelRecord.h"
#include "tessivane/drawing/DataGraphObject.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/rules/ExtensibleText.h"

namespace tessivane {

class Axis_DisplayManager;
class DataGraphObjectsContainer;
class DataGraph_Display;
class DrawElement;

class DataGraph_DisplayManager : public DisplayPane_DisplayManager {
public:
  static constexpr std::string_view className = "DataGraph_DisplayManager";
  static constexpr std::string_view xAxisLabelKey = "xAxisLabel";
  static constexpr std::string_view yAxisLabelKey = "yAxisLabel";
  static constexpr std::string_view contentInfoKey = "contentInfo";
  static constexpr std::string_view defaultXAxisLabel = "x-Axis";
  static constexpr std::string_view defaultYAxisLabel = "y-Axis";
  static constexpr std::string_view xAxisDisplayManagerKey = "xAxisDisplayManager";
  static constexpr std::string_view yAxisDisplayManagerKey = "yAxisDisplayManager";
  static constexpr std::string_view representedObjectKey = "representedObject";
  static constexpr std::string_view colorStackKey = "colorStack";
  static constexpr std::string_view xAxisCategoryClassNameKey = "xAxisCategoryClassName";
  // The pane's labels, as typed records (in place of an archive of label views in an archive).
  static constexpr std::string_view dataGraphLabelsKey = "dataGraphLabels";
  static constexpr std::string_view legendKey = "legend";
  static constexpr std::string_view pointsRole = "points";
  static constexpr std::string_view lineRole = "line";
  static constexpr std::string_view labelRole = "label";

  explicit DataGraph_DisplayManager(std::shared_ptr<DataGraphObjectsContainer> container = nullptr);
  ~DataGraph_DisplayManager() override;

  DataGraph_Display* dataGraphDisplay();
  const std::shared_ptr<DataGraphObjectsContainer>& container() const { return container_; }
  // The same container changes nothing; series of a new one without a colour get one from the
  // stack, in content order. No drawing.
  void setContainer(std::shared_ptr<DataGraphObjectsContainer> container);

  DrawContainer* graphView() const { return graphView_.data(); }
  void setGraphView(DrawContainer* view);
  Axis_DisplayManager& xAxisDisplayManager() const { return *xAxis_; }
  Axis_DisplayManager& yAxisDisplayManager() const { return *yAxis_; }

  // ---- The range shown
  Rect displayedDataBounds() const override { return displayedDataBounds_; }
  // An equal range changes nothing; otherwise the graph view and both axes zoom to it, the graph is
  // generated again and the state is invalidated.
  void setDisplayedDataBounds(const Rect& bounds);
  Rect totalDataBounds() const;
  // The whole data with 5 % margins.
  void drawGraph();
  void drawGraphFromXToX(double x1, double x2);
  void drawGraphFromXToXFromYToY(double x1, double x2, double y1, double y2);
  // The range shown applied again in full (drawGraph when there is none).
  void redrawGraph();
  const std::vector<Rect>& axisIntervalStack() const { return axisIntervalStack_; }
  void setAxisIntervalStack(std::vector<Rect> stack) { axisIntervalStack_ = std::move(stack); }
  // Records the range shown at the front of the zoom history.
  void pushDisplayedDataBounds();

  // ---- The picture
  void generateGraph();
  // The elements of one series, in drawing order. viewToData none: the graph view's. occupied: the
  // label rectangles placed so far, in ascending x; a placed label adds its own.
  DrawContainer::Drawables drawElementsForDataGraphObject(DataGraphObject& series, const std::optional<QTransform>& viewToData,
                                                          std::vector<Rect>& occupied);

  // ---- Selection
  std::shared_ptr<DataGraphObject> selectedGraphObject() const { return selected_.lock(); }
  void setSelectedGraphObject(const std::shared_ptr<DataGraphObject>& series);
  // A click at point (graph view coordinates).
  void selectGraphObjectAtGraphViewLocation(Point point);
  void deleteDataGraphObject(const std::shared_ptr<DataGraphObject>& series);
  void deleteAllGraphObjects();

  // ---- Colours
  const std::vector<Color>& colorStack() const { return colorStack_; }
  // Cycles the stack; none when the manager has no stack.
  std::optional<Color> colorFromStack();
  void resetColorStack();

  // ---- Texts
  std::string titleOfContent() const override;
  const std::string& contentInfo() const { return contentInfo_; }
  void setContentInfo(std::string info) { contentInfo_ = std::move(info); }
  std::string xAxisLabel() const;
  void setXAxisLabel(std::string_view label);
  std::string yAxisLabel() const;
  void setYAxisLabel(std::string_view label);
  bool xAxisDiscrete() const;
  void setXAxisDiscrete(bool discrete);
  const std::string& xAxisCategoryClassName() const { return xAxisCategoryClassName_; }
  void setXAxisCategoryClassName(std::string name) { xAxisCategoryClassName_ = std::move(name); }
  const std::optional<ExtensibleText>& legend() const { return legend_; }
  // Keeps the texts and shows them in the pane's legend when the pane is loaded.
  void setLegend(std::optional<ExtensibleText> legend);

  // ---- Labels: the pane's while it is loaded, else those kept from the archive.
  LabelRecords labelRecords() const;
  const LabelRecords& storedLabels() const { return storedLabels_; }

  std::string_view archiveTag() const override { return className; }
  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;
  std::string kindOfObject() const override { return "Graph Objects"; }

protected:
  DisplayPane* makeView() override;

private:
  QTransform graphViewToData() const;
  Rect graphViewBounds() const;
  void zoomViewsTo(const Rect& bounds);
  void colorSeriesWithoutColor();
  // Works out the symbols' points and dense lines of many large series at once, on several
  // threads, for the elements made next.
  void workOutShapesAhead(const std::vector<std::shared_ptr<DataGraphObject>>& content);
  std::shared_ptr<DrawElement> pointsElement(const DataGraphObject& series, QSizeF unit, const Rect& shown) const;
  std::shared_ptr<DrawElement> lineElement(DataGraphObject& series) const;
  std::shared_ptr<DrawElement> labelElement(const DataGraphObject& series, double unitWidth, std::vector<Rect>& occupied) const;
  DrawContainer::Drawables zeroLines() const;
  bool seriesIsHit(DataGraphObject& series, DataGraphRules::SeriesPart part, Point viewPoint, Point dataPoint, QSizeF unit) const;
  void selectedSeriesPointsChanged();

  std::shared_ptr<DataGraphObjectsContainer> container_;
  QPointer<DrawContainer> graphView_;
  std::shared_ptr<Axis_DisplayManager> xAxis_;
  std::shared_ptr<Axis_DisplayManager> yAxis_;
  Rect displayedDataBounds_{0.0, 0.0, 1.0, 1.0};
  std::vector<Rect> axisIntervalStack_;
  std::weak_ptr<DataGraphObject> selected_;
  Subscription selectedPointsObservation_;
  std::vector<Color> colorStack_;
  std::string contentInfo_;
  std::string xAxisCategoryClassName_;
  std::optional<ExtensibleText> legend_;
  LabelRecords storedLabels_;
  // While generateGraph runs: changes it makes to the selected series do not draw again.
  bool generating_ = false;
  // While generateGraph runs: the shapes of series worked out ahead, taken by the element makers.
  struct SeriesShapes {
    std::optional<std::vector<XYPoint>> symbolPoints;
    std::optional<QPainterPath> denseLine;
  };
  mutable std::unordered_map<const DataGraphObject*, SeriesShapes> shapesAhead_;
};

}  // namespace tessivane
