// ChroGroupAlignment_Display - the alignment pane: the aligned run's map over the reference run's
// map in a split held at one half, the anchor layer (ChroGroupAlignmentInfo_Display) and the
// selection layer laid over both as transparent siblings, the x and y shift fields at the right edge
// and a strip with the controls that start anchor creation (tag 10), calculate the alignment
// (tag 11) and delete all anchors (tag 12).
//
// Pairs are made with the mouse: in creation mode, or on a press in a pair's marker (which takes the
// pair apart and starts from its other end), a curve follows the mouse from the first end until the
// next press; a press in the other map completes the pair, anywhere else ends the making without one
// (a pair taken apart comes back). Every other press goes to the map under the mouse. The creation
// mode retitles the View menu's item, frames the map under the mouse and ends with Escape. Map and
// group rows dropped from the same window replace the aligned run. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <QtCore/QTimer>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/ions/rules/AlignmentPaneRules.h"
#include "tessivane/drawing/DrawContainer.h"

class QLabel;
class QLineEdit;
class QSplitter;

namespace tessivane {

class ChroGroupAlignment_DisplayManager;
class ChroGroupAlignmentInfo_Display;
class Map_Display;
struct DragInfo;

class ChroGroupAlignment_Display : public DisplayPane {
public:
  static constexpr std::string_view toggleAnchorPointsCreationModeSelector = "toggleAnchorPointsCreationMode:";
  static constexpr std::string_view deleteAllAnchorPointsSelector = "deleteAllAnchorPoints:";
  static constexpr std::string_view calculateAxisTransformationsSelector = "calculateAxisTransformationsFromAnchorPonts:";
  static constexpr std::string_view zoomPanelSelector = "zoomPanel:";
  static constexpr std::string_view displayChromatogramPanelSelector = "displayChromatogramPanel:";
  static constexpr std::string_view displaySpectrumPanelSelector = "displaySpectrumPanel:";
  static constexpr std::string_view displayAxisAlignmentSelector = "displayAxisAlignment:";
  static constexpr std::string_view labelSelectedPeaksSelector = "labelSelectedPeaks:";
  static constexpr std::string_view removeAllLabelsSelector = "removeAllLabels:";
  static constexpr std::string_view drawMapSelector = "drawMap";
  static constexpr std::string_view trackingElementKey = "tracking";
  static constexpr int titleStripTag = 2;
  static constexpr int xLabelTag = 5;
  static constexpr int yLabelTag = 6;
  static constexpr int stripHeight = 24;
  static constexpr int followPeriodMs = 200;
  static constexpr int resizeSettleMs = 150;

  explicit ChroGroupAlignment_Display(ChroGroupAlignment_DisplayManager& manager);
  ~ChroGroupAlignment_Display() override;
  // The manager is going: the pane lets go of it and of the map views, and listens no more.
  void managerGoes();

  ChroGroupAlignment_DisplayManager& alignmentManager() const { return *manager_; }
  QSplitter* contentView() const { return split_; }
  ChroGroupAlignmentInfo_Display* infoView() const { return info_; }
  DrawContainer* selectionView() const { return selection_; }
  QLineEdit* xShiftField() const { return xField_; }
  QLineEdit* yShiftField() const { return yField_; }
  // The map under the mouse: the aligned map unless the mouse is over the reference map only.
  Map_Display* currentMouseViewLocation() const;
  // The map under the mouse, or nullptr outside both.
  Map_Display* focussedMap() const;

  // ---- Anchor pairs
  void toggleAnchorPointsCreationMode();
  void deleteAllAnchorPoints();
  // Stores the pairs in the alignment and computes its transformation, and tells how that went.
  void calculateAxisTransformationsFromAnchorPonts();
  // A left press at a point of the anchor layer (y up): whether the pane took it (the making of a
  // pair started or ended) rather than leaving it to the map.
  bool pressInLayer(Point layerPoint, bool shift);
  // The mouse at a point of the anchor layer: the curve follows it while a pair is made; in creation
  // mode the map under it is framed.
  void mouseInLayer(Point layerPoint, bool shift);
  bool isMakingPair() const { return making_.has_value(); }
  // The shift fields' edits.
  void shiftFieldEdited(QLineEdit* field);
  void showShiftValues();

  // ---- Map actions
  void labelSelectedPeaks();
  void removeAllLabels();
  void cut();

  // ---- Drops
  std::uint32_t draggingEntered(const DragInfo& info);
  bool performDragOperation(const DragInfo& info) override;

  std::vector<AssistantEntry> generateAssistantInfoText() override;
  void generateContextMenu() override;
  bool validateMenuItem(std::string_view selector) const;
  void resetToolTipRects() override;
  CreationInfo creationInfo() const override;
  void addStaticConstraints() override;
  void displayTitleOfContent() override;
  void setBackgroundColor(const QColor& color) override;
  void prepareViewForCopyWithUndo(UndoManager& undo) override;
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

  // The anchor layer, fields and labels are hidden while the pane is resized and shown again once
  // it rests, when it is high enough.
  bool anchorLayersShown() const;
  void settleAfterResize();

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

private:
  Point layerPointOfGlobal(QPoint global) const;
  bool isOverMaps(QObject* watched) const;
  void showTrackingFrame(std::optional<AlignmentMapSide> side);
  void endMaking(const AnchorPairMaking::End& end);
  void setAnchorLayersVisible(bool visible);
  void retitleViewMenuItem(bool creationModeOn);
  void tell(std::string_view message, std::string_view informative = {});

  ChroGroupAlignment_DisplayManager* manager_;
  QWidget* strip_ = nullptr;
  QLabel* title_ = nullptr;
  QSplitter* split_ = nullptr;
  ChroGroupAlignmentInfo_Display* info_ = nullptr;
  DrawContainer* selection_ = nullptr;
  QLabel* xLabel_ = nullptr;
  QLabel* yLabel_ = nullptr;
  QLineEdit* xField_ = nullptr;
  QLineEdit* yField_ = nullptr;
  QMenu* layerMenu_ = nullptr;
  std::optional<AnchorPairMaking> making_;
  std::optional<std::size_t> pickedIndex_;
  std::optional<AlignmentMapSide> framed_;
  bool swallowRelease_ = false;
  QTimer followTimer_;
  QTimer resizeSettle_;
};

// The anchor layer: draws the pairs the manager composes. It takes no mouse events itself; the pane
// watches presses over the maps and takes those that make pairs.
class ChroGroupAlignmentInfo_Display : public DrawContainer {
public:
  explicit ChroGroupAlignmentInfo_Display(QWidget* parent = nullptr);
};

}  // namespace tessivane
