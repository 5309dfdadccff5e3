// MenuController - keeps two parts of the main menu in step with what the user looks at. The MS/MS
// chromatogram menu stands in every menu bar, once, right after "Chromatogram" (at the end without
// it), exactly while the manager of the active pane answers that it offers it. The Window menu's
// side pane items (tags 2 and 3) are titled, when the menu opens, by the key window's side panes:
// "Close Assistant" while the utility pane is wider than 0, "Open Assistant" at 0; "Close Hidden
// Views" while the hidden views pane is wider than 5, "Open Hidden Views" below 5, unchanged at
// exactly 5. Each title comes with its action. Only a collection window's panes count; with any
// other key window the items stay as they are. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include <QtCore/QMetaObject>

#include "tessivane/windows/collection/ActivePaneFollower.h"

class QAction;
class QMenu;

namespace tessivane {

class DataCollectionViewController;
class DisplayPane_DisplayManager;
class MainMenu;

class MenuController final : public ActivePaneFollower {
public:
  static constexpr std::string_view chromatogramMenuTitle = "Chromatogram";
  static constexpr std::string_view openAssistantTitle = "Open Assistant";
  static constexpr std::string_view closeAssistantTitle = "Close Assistant";
  static constexpr std::string_view openHiddenViewsTitle = "Open Hidden Views";
  static constexpr std::string_view closeHiddenViewsTitle = "Close Hidden Views";

  // The content of the key window when that is a collection window, else nullptr.
  using KeyWindowContent = std::function<DataCollectionViewController*()>;

  // menu must outlive the controller.
  MenuController(MainMenu& menu, KeyWindowContent keyWindowContent);
  ~MenuController() override;
  MenuController(const MenuController&) = delete;
  MenuController& operator=(const MenuController&) = delete;

  QAction* msmsChromatogramMenu() const;
  DisplayPane_DisplayManager* representedObject() const { return represented_.lock().get(); }
  void setRepresentedObject(DisplayPane_DisplayManager* manager) override;
  void insertMSMSChromatogramMenu();
  void removeMSMSChromatogramMenu();

  // Retitles the Window menu's side pane items (menu: the menu about to show).
  void menuNeedsUpdate(QMenu& menu);

  // The key window's content through the application's active window.
  static DataCollectionViewController* activeCollectionWindowContent();

private:
  MainMenu& menu_;
  KeyWindowContent keyWindowContent_;
  std::weak_ptr<DisplayPane_DisplayManager> represented_;
  QMetaObject::Connection windowMenuShows_;
};

}  // namespace tessivane
