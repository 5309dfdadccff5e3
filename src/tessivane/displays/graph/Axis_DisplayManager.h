// Axis_DisplayManager - one axis of a graph-like pane: the axis line, its ticks, the tick labels,
// the power of ten of the labels ("x 10" with a superscript exponent) and the axis title, drawn as
// draw elements in a draw container of its own (the axis view that the pane lays out beside its
// graph). Type 0 is the x axis (horizontal), type 1 the y axis (vertical); any other type draws
// nothing.
//
// The axis reads the data range from its main display manager's displayedDataBounds (0 to 1 without
// one) and chooses ticks by AxisArithmetic. The pane gives the view a data-to-view transform that
// scales only along the axis (DrawContainer::zoomXAxisToDataBounds / zoomYAxisToDataBounds), so
// positions along the axis are data values and across it points. Two results serve the pane's
// layout: maxLabelSize (the widest label and the label height), from which it sizes the axis view,
// and maximumNumberOfLabels (how many fitted), against which it decides whether a resize needs a
// new drawing.
//
// Archived under its keys ("typeOfAxis" as 8 raw bytes, little-endian); decoded axes have no main
// display manager and no view until their pane sets them up. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include "platform/archive/Archivable.h"
#include "platform/core/Error.h"
#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

class ArchiveRegistry;
class DisplayPane_DisplayManager;
class KeyedUnarchiver;

class Axis_DisplayManager : public QObject, public Archivable {
public:
  static constexpr std::string_view typeName = "Axis_DisplayManager";
  static constexpr std::string_view typeOfAxisKey = "typeOfAxis";
  static constexpr std::string_view maxLabelSizeKey = "maxLabelSize";
  static constexpr std::string_view maximumNumberOfLabelsKey = "maximumNumberOfLabels";
  static constexpr std::string_view axisLabelKey = "axisLabel";
  static constexpr std::string_view discreteAxisKey = "discreteAxis";
  static constexpr std::uint64_t xAxis = 0;
  static constexpr std::uint64_t yAxis = 1;
  // The exponent's raise above the label baseline, in points.
  static constexpr double superscriptOffset = 4.0;

  explicit Axis_DisplayManager(std::uint64_t typeOfAxis = xAxis);
  ~Axis_DisplayManager() override;

  // Draws the axis of its type into the view.
  void drawAxis();

  std::uint64_t typeOfAxis() const { return typeOfAxis_; }
  const std::string& axisLabel() const { return axisLabel_; }
  // A title different from the current one is kept, drawn and makes the main display manager's
  // state invalid; an equal one changes nothing.
  void setAxisLabel(std::string_view label);
  bool discreteAxis() const { return discreteAxis_; }
  void setDiscreteAxis(bool discrete) { discreteAxis_ = discrete; }
  DisplayPane_DisplayManager* mainDisplayManager() const;
  void setMainDisplayManager(DisplayPane_DisplayManager* manager);

  Size maxLabelSize() const { return maxLabelSize_; }
  void setMaxLabelSize(Size size) { maxLabelSize_ = size; }
  std::int16_t maximumNumberOfLabels() const { return maximumNumberOfLabels_; }
  void setMaximumNumberOfLabels(std::int16_t count) { maximumNumberOfLabels_ = count; }
  // How many labels a drawing now would fit into the view, as drawAxis counts them.
  int labelsFittingView();

  // The axis view, made on the first call (frame 0, 0, 100, 100).
  DrawContainer* view();
  DrawContainer* viewIfLoaded() const { return view_; }
  // Keeps container and makes this axis its display manager.
  void setView(DrawContainer* container);
  const DrawContainer::Drawables& drawObjects() const { return drawObjects_; }
  // Keeps the list and hands it to the view.
  void setDrawObjects(DrawContainer::Drawables drawObjects);

  // Same type, label sizes, label count, title and discreteness; no view, drawing or manager.
  std::shared_ptr<Axis_DisplayManager> copy() const;

  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override;
  static Expected<std::shared_ptr<Archivable>> decodeWithCoder(KeyedUnarchiver& unarchiver);
  static void registerArchiveType(ArchiveRegistry& registry);

private:
  void drawXAxis();
  void drawYAxis();

  std::uint64_t typeOfAxis_;
  std::string axisLabel_;
  bool discreteAxis_ = false;
  QPointer<DisplayPane_DisplayManager> mainDisplayManager_;
  Size maxLabelSize_;
  std::int16_t maximumNumberOfLabels_;
  QPointer<DrawContainer> view_;
  DrawContainer::Drawables drawObjects_;
};

}  // namespace tessivane
