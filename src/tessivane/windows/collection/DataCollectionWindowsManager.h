// DataCollectionWindowsManager - opens the extra viewer windows of collections and the zoom windows
// of panes, each on a proxy of its own, and keeps the viewer windows alive while they are open:
// the window services the panes use.
//
// A viewer window is titled with the collection's name ("Data Collection" for an empty one),
// takes the key window's size one cascade step from it, shows the grid with the new pane active
// when it was opened for an object and the list otherwise, and is let go once closed (it signals
// its closing; its controller keeps its own answers). Its frame is kept with the window state
// under the collection's URI. Main thread.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include <QtCore/QObject>

#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/windows/collection/CollectionWindowEnvironment.h"

namespace tessivane {

class DataCollectionGraphicsViewController;
class DataCollectionWindowController;
class MainMenu;
class WindowStateStore;

class DataCollectionWindowsManager final : public QObject, public WindowServices {
public:
  static constexpr std::string_view untitledCollectionTitle = "Data Collection";
  // The frame of a viewer window opened without a key window.
  static constexpr int defaultWidth = 900;
  static constexpr int defaultHeight = 600;

  // menu and windowState may be nullptr (no menu bar; frames not kept).
  DataCollectionWindowsManager(CollectionWindowEnvironment environment, const MainMenu* menu, WindowStateStore* windowState);
  ~DataCollectionWindowsManager() override;

  // The open viewer windows' controllers, in the order they opened.
  std::vector<DataCollectionWindowController*> windowControllers() const;
  // Takes controller over (owned, it cannot be in the list already).
  void addWindowController(std::unique_ptr<DataCollectionWindowController> controller);
  // Lets controller go (later, since it may be closing); one not in the list changes nothing.
  void removeWindowController(const DataCollectionWindowController* controller);

  // A viewer window over a new proxy of collection, with a pane for dataObject when it is given;
  // without a collection, a window for the object's pane alone (nullptr when no display shows it).
  DataCollectionWindowController* addWindowForController(const PaneEnvironment& environment, DataCollection* collection,
                                                         const RepresentedObject& dataObject,
                                                         const Value::Dictionary& context);

  // The grid of the active window, or nullptr.
  DataCollectionGraphicsViewController* currentDataCollectionGraphicViewController() const;

  // ---- WindowServices
  PaneWindow* paneWindowOf(const QWidget* window) const override;
  PaneWindow* addWindowFor(const PaneEnvironment& environment, DataCollection* collection,
                           const RepresentedObject& dataObject, const Value::Dictionary& context) override;
  std::unique_ptr<PaneWindow> makeZoomWindow(DataCollection* collection,
                                             const std::shared_ptr<DisplayPane_DisplayManager>& manager) override;

private:
  void placeFromKeyWindow(QWidget& window) const;
  void keepFrame(DataCollectionWindowController& controller, DataCollection& collection);

  CollectionWindowEnvironment environment_;
  const MainMenu* menu_;
  WindowStateStore* windowState_;
  std::vector<std::unique_ptr<DataCollectionWindowController>> windowControllers_;
  // The zoom windows, owned by their panes; they leave the list when they go.
  std::vector<DataCollectionWindowController*> zoomWindows_;
};

}  // namespace tessivane
