// DisplayPane - the base widget of every data display. Panes stand in rows and columns in the grid
// of a data collection window, and may hold further panes; what the context menu, the zoom key,
// magnification, scrolling, copying and removal do, they do to the viewer pane (the outermost pane
// below the grid), so that a nested pane behaves as part of its outer pane.
//
// The base pane offers: magnification by pinch and scrolling of the magnified content; the zoom
// window while "z" is held; the three control icons in its top-right corner (mover, linker,
// unlinker) with their cursors, tool tips and clicks; the context menu (Hide, Focus, Unfocus, New
// Collection Window, Delete) with hiding and focusing that Undo and Redo reverse; copying the pane
// as PDF and PNG; dragging it ("DisplayPaneView") and its links ("DisplayPaneLinkage") within the
// application; the information popover; help entries; its active and inactive colours, which
// follow the appearance; and the gesture tracker, which gets the pane's mouse and key events first
// while a press or a held key runs a Gesture, and counts clicks. Dropping a pane outside the application is not offered: Delete and Cut
// remove it.
//
// The pane belongs to its manager (DisplayPane_DisplayManager); the grid holds it weakly. It reaches
// the grid only through PaneGridHost and the windows through WindowServices. Bounds: (origin, size)
// in the pane's view coordinates (y up); magnification is frame width / bounds width. Main thread.
//
// DisplayPane.cpp keeps construction, regeneration, relations, the background and how it follows
// the appearance, the event handlers, the context menu and the actions the pane answers (copy as
// PDF and PNG among them), its bar on the window's touch strip, and what it tells the user (content
// information, popover, help entries). Its roles: the control icons, their cursors, hit testing and
// drags (PaneControls); magnification, pinch and scrolling (PaneMagnification); the zoom window
// (PaneZoomWindow); the items of its commands in menus (PaneCommandItems); and the exports of the
// shown object (DisplayPaneExports). The colours of panes are PaneColours' functions.
// The pane knows no stored entity: what differs by kind of display is a flag of its PaneKind.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include "platform/core/Value.h"
#include "platform/observe/Subscription.h"
#include "tessivane/displays/framework/PaneColours.h"
#include "tessivane/displays/framework/PaneCommandItems.h"
#include "tessivane/displays/framework/PaneControls.h"
#include "tessivane/displays/framework/PaneMagnification.h"
#include "tessivane/displays/framework/PanePopover.h"
#include "tessivane/displays/framework/PaneZoomWindow.h"
#include "tessivane/displays/framework/RepresentedObject.h"
#include "tessivane/displays/framework/ViewLinks.h"
#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/drawing/PaneControlDrawingSource.h"
#include "tessivane/ui/MenuCommand.h"
#include "tessivane/ui/Responder.h"
#include "tessivane/ui/rules/TouchBarOwner.h"
#include "tessivane/ui/rules/AssistantInfoSource.h"

class QMenu;
class QMimeData;
class QWheelEvent;

namespace tessivane {

class DataCollection;
class DisplayPane_DisplayManager;
class DisplayPaneExports;
struct PaneEnvironment;
class DrawContainer;
class GestureTracker;
class PaneGridHost;
class UndoManager;
struct DragInfo;
struct GestureEvent;

// What a replacement pane is made from.
struct CreationInfo {
  RepresentedObject dataObject;
  Value::Dictionary context;
};

// Ties replacement to every display old is linked to, by links of the same kinds, registered
// bilaterally with replacement as their source.
void recreateLinksOf(DisplayPane_DisplayManager& old, DisplayPane_DisplayManager& replacement);

class DisplayPane : public QWidget, public Responder, public PaneControlHost, public AssistantInfoSource, public TouchBarOwner {
public:
  static constexpr std::string_view paneViewTypeName = "DisplayPaneView";
  static constexpr std::string_view hideViewSelector = "hideView:";
  static constexpr std::string_view focusViewSelector = "focusView:";
  static constexpr std::string_view unfocusViewSelector = "unfocusView:";
  static constexpr std::string_view showViewSelector = "showView:";
  static constexpr std::string_view showViewFocussedSelector = "showViewFocussed:";
  static constexpr std::string_view newWindowSelector = "newWindow:";
  static constexpr std::string_view removeDisplaySelector = "removeDisplay";
  static constexpr std::string_view cutSelector = "cut:";
  static constexpr std::string_view copySelector = "copy:";
  static constexpr std::string_view deleteSelector = "delete:";
  static constexpr std::string_view cutViewSelector = "cutView:";
  static constexpr std::string_view zoomSelector = "zoom:";
  static constexpr std::string_view endZoomSelector = "endZoom:";
  static constexpr std::string_view zoomXInSelector = "zoomXIn:";
  static constexpr std::string_view zoomXOutSelector = "zoomXOut:";
  // The property that marks the grid widget whose direct panes are viewer panes.
  static constexpr const char* gridViewProperty = "dataCollectionGraphicsView";

  explicit DisplayPane(QWidget* parent = nullptr);
  ~DisplayPane() override;

  // ---- Hooks that subclasses override ----
  virtual CreationInfo creationInfo() const { return {}; }
  // Replaces the pane by a new one made from its data object, on the main queue.
  virtual void regenerateSelfFromDataObject();
  virtual void regenerateSelfAfterEnvironmentalChange() { regenerateSelfFromDataObject(); }
  virtual std::vector<AssistantEntry> generateAssistantInfoText();
  virtual void generateContextMenu();
  // The menu generateContextMenu made last, or nullptr.
  QMenu* contextMenu() const;
  // Appends the exports the pane answers and the base items (after a separator when the menu has
  // items); nullptr in, nullptr out.
  virtual QMenu* addToContextMenu(QMenu* menu);
  // The commands of the pane a user looks for first, beyond the base items and its tables' own: the
  // pane puts them into its context menus, and the View menu holds those of its kind in a submenu.
  virtual std::vector<MenuCommand> paneCommands() const { return {}; }
  // The items of those commands and of the pane's tables (the role PaneCommandItems).
  PaneCommandItems& paneCommandItems() const { return *commandItems_; }
  // Places the control icons; subclasses place their layers after calling it.
  virtual void addStaticConstraints();
  // Lays the pane's parts out again (a linked display changed what it shows); the base places the
  // controls.
  virtual void resizeSubviewsWithOldSize(Size /*oldSize*/) { addStaticConstraints(); }
  virtual void displayTitleOfContent() {}
  virtual void resetToolTipRects() {}
  virtual bool performDragOperation(const DragInfo& /*info*/) { return false; }
  // Hides the controls and paints the copy background, registering in undo how to restore both.
  virtual void prepareViewForCopyWithUndo(UndoManager& undo);

  // ---- Magnification and the zoom window (the roles PaneMagnification and PaneZoomWindow) ----
  PaneMagnification& paneMagnification() const { return *magnification_; }
  PaneZoomWindow& paneZoomWindow() const { return *zoomWindow_; }
  // A pinch, in steps: the touchpad's zoom gesture where Qt reports one, and in panes that zoom
  // their data by it (pinchesByWheel) the wheel turned with Command (Ctrl) held, a notch a step of
  // PaneMagnification::wheelPinchStep, whose pinch ends once the wheel has rested for a wheel rest
  // period. delta is the step's magnification (0: none). The base pane magnifies itself by each
  // step (PaneMagnification::magnifyWithEvent).
  enum class PinchPhase { began, changed, ended, cancelled };
  virtual void pinch(PinchPhase phase, double delta, QPointF widgetPosition);
  virtual bool pinchesByWheel() const { return false; }
  const Rect& bounds() const { return magnification_->bounds(); }
  Size boundsSize() const { return Size{bounds().width, bounds().height}; }
  // One step of magnification (x 1.15, / 1.15) about the middle of the bounds in x and their top,
  // kept within 1...4 (the viewer pane steps).
  virtual void zoomXIn(QObject* sender);
  virtual void zoomXOut(QObject* sender);

  // ---- The touch strip ----
  // The pane's bar: delete, zoom view, the "View" popover with the pane group, then the proxy.
  // Pane kinds add items to the group by the extension rule of ui/rules/TouchBar.h: they override
  // touchBarMakeItemForIdentifier, extend the group item the base answers with appendOwnItems, make
  // their own items and pass every other identifier to the base.
  std::optional<TouchBarItem> touchBarMakeItemForIdentifier(const TouchBar& bar, std::string_view identifier) override;
  // Removes the pane through cut: with sender, so that a kind whose cut: first removes an overlay or
  // a selection does so here too. Table panes whose own cut: removes rows skip it here.
  virtual void cutView(QObject* sender);
  // The name under which the tables of displays/actions/rules list the kind's own strip items and
  // exports; empty for a kind with none.
  virtual std::string_view paneClassName() const { return {}; }

  // ---- Exports of the shown object (the role DisplayPaneExports) ----
  static constexpr std::string_view exportAsXMLSelector = "exportAsXML:";
  static constexpr std::string_view exportAsRuvTxtSelector = "exportAsRuvTxt:";
  static constexpr std::string_view exportAsTextSelector = "exportAsText:";
  // The stored object the kind exports: by default the display manager's represented object.
  virtual ManagedObject* exportedObject() const;
  // The name the save panel proposes after the kind: by default the exported object's own name.
  virtual std::string exportedObjectName() const;
  DisplayPaneExports& objectExports() const { return *objectExports_; }

  // ---- The control icons (the role PaneControls) ----
  PaneControls& paneControls() const { return *controls_; }
  // What a press on the mover or the linker starts; tests replace the drag.
  virtual void startDrag(std::unique_ptr<QMimeData> data, const QImage& image, QPointF hotSpot, bool linkDrag);

  // ---- Gestures ----
  // Runs what a press, a drag or a held key starts; the pane feeds it its events first.
  GestureTracker& gestureTracker() const { return *gestures_; }
  // A left press that no control took, routed by region to the action it starts; false when the
  // pane has no action there.
  virtual bool mouseDown(const GestureEvent& /*press*/) { return false; }

  // ---- Actions ----
  void hideView();
  void focusView();
  void unfocusView();
  void showView();
  void showViewFocussed();
  void newWindow();
  void cut();
  void copy();
  void removeDisplay();
  bool validateMenuItem(std::string_view selector) const;

  // ---- Information ----
  std::string info() const;
  std::string composeInfoTextForRegion(std::string_view region) const { return PaneGeometry::infoTextForRegion(region); }
  // Shows text in the popover below the pane's upper third; nothing for an empty text.
  void displayPopoverInfoWith(const std::optional<QString>& text);
  void closePopover() { popover_.close(); }
  QWidget* infoPopover() const { return popover_.window(); }
  const std::vector<AssistantEntry>& assistantInfo() const override { return assistantInfo_; }
  void setAssistantInfo(std::vector<AssistantEntry> entries) { assistantInfo_ = std::move(entries); }
  // Gives the manager a picture of the pane as it is now, which it keeps while the pane hides.
  void generateImageRepresentation();
  // The pane as PDF, in its copy look.
  QByteArray pdfData();

  // ---- Relations ----
  DisplayPane_DisplayManager* displayManager() const;
  void setDisplayManager(DisplayPane_DisplayManager* manager);
  // What the application lent the pane's manager; an empty environment for a pane without one.
  const PaneEnvironment& paneEnvironment() const;
  DisplayPane* tessivaneViewerDisplayPane();
  // The grid controller of the viewer pane (its manager's parent), or nullptr.
  PaneGridHost* gridHost();
  DataCollection* dataCollection();
  Point viewLocationInWindow();
  ViewLinks* links() const;
  // Unregisters every link filed under the given kind names.
  void unlinkViewsOfTypes(const std::vector<std::string>& kindNames);
  bool paneHasLinks() const override;

  // ---- Colours ----
  // The colours themselves are those of PaneColours.
  const QColor& backgroundColor() const { return backgroundColor_; }
  virtual void setBackgroundColor(const QColor& color);
  void viewDidChangeEffectiveAppearance();

  // ---- Responder ----
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override { return validateMenuItem(selector); }
  void performAction(std::string_view selector, QObject* sender) override;
  Responder* nextResponder() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Rect (view coordinates, y up) in widget coordinates.
  QRectF widgetRectFromView(const Rect& rect) const;

  std::optional<TouchBar> makeTouchBar() override;

private:
  bool paintsForCopy_ = false;

  QColor backgroundColor_;
  std::unique_ptr<DisplayPaneExports> objectExports_;
  std::unique_ptr<PaneControls> controls_;
  std::unique_ptr<PaneCommandItems> commandItems_;
  std::vector<AssistantEntry> assistantInfo_;
  QPointer<DisplayPane_DisplayManager> displayManager_;
  std::unique_ptr<GestureTracker> gestures_;
  std::unique_ptr<PaneMagnification> magnification_;
  std::unique_ptr<PaneZoomWindow> zoomWindow_;
  PanePopover popover_;
  Subscription appearanceObservation_;
};

}  // namespace tessivane
