// DataGraph_Display - the view of the generic graph pane: the graph view of its manager between the
// y axis at the left and the x axis along the bottom, the title line "Data sets: n" above, the
// selection layer under the graph (bands in data coordinates, following the graph's transform),
// the front layer over the whole pane (the bands of the axis drags), the legend at the bottom left
// and the movable labels of selected peaks, which are children of the graph view.
//
// Presses go by region, the x axis first, then the y axis, then the graph: a drag along an axis
// zooms to the band it draws (a release within the click time, or one without a band, zooms
// nothing), a double click on the x axis shows the whole data, on the y axis the y range of the data
// and with Option a y range from 0. Every zoom records the range shown before it in the manager's
// zoom history. In the graph an Option click selects the series under it; the graph's other
// gestures are not offered yet.
//
// The pane's help entries, context menu and tool tips name the three regions "Graph", "x-Axis" and
// "y-Axis". Labels are kept as typed records in the manager's archive. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include <QtCore/QPointer>

#include "platform/observe/Subscription.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/graph/LabelHost.h"
#include "tessivane/displays/graph/rules/DataGraphLayout.h"
#include "tessivane/displays/graph/rules/LabelRecord.h"
#include "tessivane/ui/ExtensibleTextField.h"

namespace tessivane {

class DataGraphLabel;
class DataGraph_DisplayManager;
class DrawContainer;
class Gesture;

class DataGraph_Display : public DisplayPane, public LabelHost {
public:
  // The pasteboard types the pane is to take drops of, in its order of preference.
  static constexpr std::string_view dragTypes[] = {"IonGroupLinkage", "NormIonGroup", "ChromatogramGroupLinkage",
                                                   "ProteinIDObjects", "ProteinObjects"};
  static constexpr std::string_view labelSelectedPeaksSelector = "labelSelectedPeaks:";
  static constexpr std::string_view removeAllLabelsSelector = "removeAllLabels:";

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

  // ---- The legend: the manager's texts in a disclosure label at the bottom left, 10 points above
  // the pane's bottom edge; none while the manager has none.
  ExtensibleTextField* legend() const { return legend_; }
  // Shows the manager's legend (or takes it away) and places it.
  void insertLegend();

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
  void actionMouseDownInGraphRegion_Alt(const GestureEvent& press);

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

private:
  enum class Axis { x, y };
  std::unique_ptr<Gesture> axisBandGesture(const GestureEvent& press, Axis axis);
  void zoomToAxisBand(Axis axis, const Rect& band, const Rect& shownAtPress);
  Point panePointOf(QPointF widgetPosition) const;
  QRect widgetRectOf(const Rect& paneRect) const;
  void placeLayers();

  DataGraph_DisplayManager& manager_;
  QPointer<DrawContainer> viewOfSelection_;
  QPointer<DrawContainer> viewOfInfoText_;
  QPointer<DrawContainer> viewOfFrontSelection_;
  QPointer<ExtensibleTextField> legend_;
  DataGraphLayout::Frames frames_;
  // Series labels and axis texts take their colours when drawn: a new appearance draws them anew.
  Subscription appearanceFollowing_;
};

}  // namespace tessivane
