// DataGraph_Display - the view of the generic graph pane: the graph view of its manager between the
// y axis at the left and the x axis along the bottom, the title line ("▸" and the manager's title)
// above, the selection layer under the graph (bands in data coordinates, following the graph's
// transform), the front layer over the whole pane (the bands of the axis drags, the zoom frame and
// the measurement), the legend at the bottom left and the movable labels of selected peaks, which
// are children of the graph view.
//
// Presses go by region, the x axis first, then the y axis, then the graph: a drag along an axis
// zooms to the band it draws (a release within the click time, or one without a band, zooms
// nothing), a double click on the x axis shows the whole data, on the y axis the y range of the data
// and with Option a y range from 0. In the graph (Option wins over Command): a drag draws a selection
// band (Shift adds it to the bands there), an Option drag zooms to its rectangle (under 10 points it
// selects the series under the pointer), a Command drag measures, a double click steps back through
// the zoom history and an Option double click opens the properties window of the selected series.
// Every zoom records the range shown before it in the manager's zoom history. The wheel pans the
// graph (the drawing slides, and is drawn anew once the wheel rested); Option and Control arrows
// move the x range by 3 % and 90 % of its width, held to the data. The bands come back with the
// window's state.
//
// The pane owns the roles of its actions on the graphs (DataGraphDisplayActions: the properties
// window, new, cut, delete, hide and show graphs), its drops of ion groups, normalisation groups,
// chromatogram groups and proteins, which become graphs (DataGraphDisplayDrops), and the wheel and
// arrow moves of its range (DataGraphDisplayScrolling). The background colour is taken by the
// labels and the legend, and the properties window follows the active graph pane by it.
//
// The pane's help entries, context menu and tool tips name the three regions "Graph", "x-Axis" and
// "y-Axis". Labels are kept as typed records in the manager's archive. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QtCore/QPointer>
#include <QtCore/QRect>

#include "platform/observe/Subscription.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/graph/LabelHost.h"
#include "tessivane/displays/graph/rules/DataGraphLayout.h"
#include "tessivane/displays/graph/rules/LabelRecord.h"
#include "tessivane/ui/ExtensibleTextField.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/RestorableResponder.h"

class QMimeData;

namespace tessivane {

class DataGraphDisplayActions;
class DataGraphDisplayDrops;
class DataGraphDisplayLegend;
class DataGraphDisplayScrolling;
class DataGraphLabel;
class DataGraphObject;
class DataGraph_DisplayManager;
class DrawContainer;
class Gesture;
struct DragInfo;

class DataGraph_Display : public DisplayPane, public LabelHost, public RestorableResponder {
public:
  // The pasteboard types the pane is to take drops of, in its order of preference.
  static constexpr std::string_view dragTypes[] = {"IonGroupLinkage", "NormIonGroup", "ChromatogramGroupLinkage",
                                                   "ProteinIDObjects", "ProteinObjects"};
  static constexpr std::string_view labelSelectedPeaksSelector = "labelSelectedPeaks:";
  static constexpr std::string_view removeAllLabelsSelector = "removeAllLabels:";
  static constexpr std::string_view displayGraphPropertiesSelector = "displayGraphProperties:";
  static constexpr std::string_view newGraphSelector = "newGraph:";
  static constexpr std::string_view deleteSelectedGraphSelector = "deleteSelectedGraph:";
  static constexpr std::string_view deleteAllGraphsSelector = "deleteAllGraphs:";
  static constexpr std::string_view hideSelectedGraphSelector = "hideSelectedGraph:";
  static constexpr std::string_view showAllGraphsSelector = "showAllGraphs:";
  static constexpr std::string_view selectionViewDrawElementsKey = "selectionViewDrawElements";
  // The wheel rests once a full period passed without wheel events.
  static constexpr double wheelRestPeriodSeconds = 0.25;

  explicit DataGraph_Display(DataGraph_DisplayManager& manager, QWidget* parent = nullptr);
  ~DataGraph_Display() override;

  DataGraph_DisplayManager& dataGraphManager() const { return manager_; }
  DrawContainer* graphView() const;
  DrawContainer* viewOfXAxis() const;
  DrawContainer* viewOfYAxis() const;
  DrawContainer* viewOfSelection() const { return viewOfSelection_; }
  DrawContainer* viewOfFrontSelection() const { return viewOfFrontSelection_; }
  DrawContainer* viewOfInfoText() const { return viewOfInfoText_; }
  const DataGraphLayout::Frames& frames() const { return frames_; }
  // A rectangle of the pane's coordinates (y up) in widget coordinates.
  QRect widgetRectOf(const Rect& paneRect) const;

  // ---- The pane's hooks
  CreationInfo creationInfo() const override;
  std::vector<AssistantEntry> generateAssistantInfoText() override;
  void generateContextMenu() override;
  void addStaticConstraints() override;
  void displayTitleOfContent() override;
  // The help of the region under a widget position (empty without "displayInfoMessages").
  QString toolTipAt(QPointF widgetPosition) const;
  // Places the layers, fits the graph and the axes to the range shown and generates the graph.
  void layoutGraphPane();
  // Zooms both axes and the selection layer to the manager's range along the graph's frame, drawing
  // an axis again when the labels that fit left the band of those it drew; labels follow.
  void fitAxes();

  // ---- The legend (DataGraphDisplayLegend)
  DataGraphDisplayLegend& legend() const { return *legend_; }

  // ---- Labels
  // Labels the highest point of the selected series inside every selection band, then removes the
  // bands.
  void labelSelectedPeaks();
  void insertLabels(const LabelRecords& records);
  void removeAllLabels();
  std::vector<DataGraphLabel*> collectLabels() const;

  // ---- Presses (widget coordinates in the events)
  bool mouseDown(const GestureEvent& press) override;
  void actionMouseDownInXAxisRegion_DoubleClick();
  void actionMouseDownInYAxisRegion_DoubleClick();
  void actionMouseDownInYAxisRegion_AltDoubleClick();
  std::unique_ptr<Gesture> actionMouseDownInXAxisRegion_(const GestureEvent& press);
  std::unique_ptr<Gesture> actionMouseDownInYAxisRegion_(const GestureEvent& press);
  std::unique_ptr<Gesture> actionMouseDownInGraphRegion_(const GestureEvent& press);
  std::unique_ptr<Gesture> actionMouseDownInGraphRegion_Alt(const GestureEvent& press);
  std::unique_ptr<Gesture> actionMouseDownInGraphRegion_Cmd(const GestureEvent& press);
  // Steps back one zoom: the newest range of the zoom history, or the full range when it is empty.
  void actionMouseDownInGraphRegion_DoubleClick();
  // With a selected series: brings the properties window forward, making it when there is none.
  void actionMouseDownInGraphRegion_AltDoubleClick();
  // The selection bands changed: the window state is to be written again.
  void selectionChanged() { invalidateRestorableState(*this); }

  // ---- Wheel and arrow keys (DataGraphDisplayScrolling)
  DataGraphDisplayScrolling& scrolling() const { return *scrolling_; }
  // The crosshair over the graph while Option or Command is held, else the arrow.
  void updateModifierCursor(const LogicalModifiers& held);

  // ---- Actions on the graphs (DataGraphDisplayActions)
  DataGraphDisplayActions& actions() const { return *actions_; }

  // ---- Drops (DataGraphDisplayDrops)
  DataGraphDisplayDrops& drops() const { return *drops_; }
  bool performDragOperation(const DragInfo& info) override;

  void setBackgroundColor(const QColor& color) override;
  bool validateAction(std::string_view selector) const override;

  // ---- RestorableResponder: the selection bands
  Value::Dictionary encodeRestorableState() const override;
  void restoreState(const Value::Dictionary& state) override;

  // ---- LabelHost
  const void* labelCoordinateMaster() const override;
  QTransform labelDataToViewTransformation() const override;
  DrawContainer* labelPlacementLayer() const override;
  Rect labelDataRange() const override;
  LabelDataPoint labelDataPointOfText(std::string_view /*text*/) const override { return {}; }
  void labelsChanged() override;

  bool respondsToAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  enum class Axis { x, y };
  std::unique_ptr<Gesture> axisBandGesture(const GestureEvent& press, Axis axis);
  void zoomToAxisBand(Axis axis, const Rect& band, const Rect& shownAtPress);
  Point panePointOf(QPointF widgetPosition) const;
  void placeLayers();
  bool graphFrameContains(QPointF widgetPosition) const;
  DragInfo withSourceManager(QDropEvent& event);

  DataGraph_DisplayManager& manager_;
  QPointer<DrawContainer> viewOfSelection_;
  QPointer<DrawContainer> viewOfInfoText_;
  QPointer<DrawContainer> viewOfFrontSelection_;
  DataGraphLayout::Frames frames_;
  // Series labels and axis texts take their colours when drawn: a new appearance draws them anew.
  Subscription appearanceFollowing_;
  std::unique_ptr<DataGraphDisplayActions> actions_;
  std::unique_ptr<DataGraphDisplayDrops> drops_;
  std::unique_ptr<DataGraphDisplayScrolling> scrolling_;
  std::unique_ptr<DataGraphDisplayLegend> legend_;
};

}  // namespace tessivane
