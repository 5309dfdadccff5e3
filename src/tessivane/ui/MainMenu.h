// MainMenu - the application's menus, made once; they appear in the menu bar of every window.
// Each action carries the selector of the command it sends ("showTessivaneViewer:") as its
// property "selector". Triggering an action calls the handler set for its selector; an action
// without a handler is disabled. The Edit menu's actions (Undo, Redo, Cut, Copy, Delete, Select All) go along
// the responder chain instead: they are enabled as the first responder that answers them
// validates them, checked when the menu opens and again when a shortcut sends them. So do the items
// of the View menu, which the windows add. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QMenuBar>

#include "tessivane/ui/MenuCommand.h"

class QAction;
class QMenu;

namespace tessivane {

class MainMenu {
public:
  static constexpr std::string_view terminateSelector = "terminate:";
  static constexpr std::string_view showTessivaneViewerSelector = "showTessivaneViewer:";
  static constexpr std::string_view showHelpSelector = "showHelp:";
  static constexpr std::string_view showPreferenceWindowSelector = "showPreferenceWindow:";
  static constexpr std::string_view showTasksPanelSelector = "showTasksPanel:";
  static constexpr std::string_view showResidueLibraryWindowSelector = "showResidueLibraryWindow:";
  static constexpr std::string_view undoSelector = "undo:";
  static constexpr std::string_view redoSelector = "redo:";
  static constexpr std::string_view cutSelector = "cut:";
  static constexpr std::string_view copySelector = "copy:";
  static constexpr std::string_view pasteSelector = "paste:";
  static constexpr std::string_view deleteSelector = "delete:";
  static constexpr std::string_view selectAllSelector = "selectAll:";
  static constexpr std::string_view importDataFilesSelector = "importDataFiles:";
  static constexpr std::string_view importDatabaseSearchFilesSelector = "importDatabaseSearchFiles:";
  static constexpr std::string_view importIonGroupsSelector = "importIonGroups:";
  static constexpr std::string_view importMolecularMarkersSelector = "importMolecularMarkers:";
  static constexpr std::string_view importProteinsSelector = "importProteins:";
  static constexpr std::string_view importXMLSelector = "importXML:";
  static constexpr std::string_view importRuvTxtSelector = "importRuvTxt:";
  static constexpr std::string_view cleanDatabaseSelector = "cleanDatabase:";
  static constexpr std::string_view saveActionSelector = "saveAction:";
  static constexpr std::string_view recoverFromValidationErrorSelector = "recoverFromValidationError:";
  static constexpr std::string_view hideSelector = "hide:";
  static constexpr std::string_view unhideAllSelector = "unhideAll:";
  static constexpr std::string_view showOnlineSiteSelector = "showOnlineSite:";
  // The Help menu's Debug submenu: diagnostics written to the log.
  static constexpr std::string_view countElementsSelector = "countElements:";
  static constexpr std::string_view testEnvironmentForManagedObjectSelector = "testEnvironmentForManagedObject:";
  static constexpr std::string_view testResponderChainSelector = "testResponderChain";
  // Sent along the responder chain to the key collection window (always enabled).
  static constexpr std::string_view printWindowSelector = "printWindow:";
  static constexpr std::string_view copyWindowSelector = "copyWindow:";
  static constexpr std::string_view newWindowForTabSelector = "newWindowForTab:";
  // The Window menu's side pane items (tags 2 and 3), sent along the responder chain; their titles
  // and selectors change as the panes of the key window open and close.
  static constexpr int assistantItemTag = 2;
  static constexpr int hiddenViewsItemTag = 3;
  // The alignment pane's creation mode; its title follows the mode.
  static constexpr std::string_view toggleAnchorPointsCreationModeSelector = "toggleAnchorPointsCreationMode:";
  static constexpr std::string_view openDataCollectionAssistantViewSelector = "openDataCollectionAssistantView:";
  static constexpr std::string_view closeDataCollectionAssistantViewSelector = "closeDataCollectionAssistantView:";
  static constexpr std::string_view openHiddenViewsPaneSelector = "openHiddenViewsPane:";
  static constexpr std::string_view closeHiddenViewsPaneSelector = "closeHiddenViewsPane:";
  // The commands on the whole run of the active chromatogram or map pane (the View menu's
  // Chromatogram submenu), sent along the responder chain.
  static constexpr std::string_view centroidDataSelector = "centroidData:";
  static constexpr std::string_view showChromatographicSeparationSelector = "showChromatographicSeparation:";
  static constexpr std::string_view showNormalizationSelector = "showNormalization:";
  static constexpr std::string_view resetNormalizationSelector = "resetNormalization:";
  static constexpr std::string_view resetNormProteinSelector = "resetNormProtein:";
  static constexpr std::string_view showMatchedSpectrumSelector = "showMatchedSpectrum:";
  // The MS/MS chromatogram menu's item, sent along the responder chain.
  static constexpr std::string_view displayFragmentChromatogramPanelSelector = "displayFragmentChromatogramPanel:";
  // View > Option Key: which key plays Option in the panes' gestures (ModifierMap); the item of
  // the key in use is checked.
  static constexpr std::string_view chooseSuperAsOptionKeySelector = "chooseSuperAsOptionKey:";
  static constexpr std::string_view chooseAltAsOptionKeySelector = "chooseAltAsOptionKey:";

  MainMenu();
  ~MainMenu();
  MainMenu(const MainMenu&) = delete;
  MainMenu& operator=(const MainMenu&) = delete;

  // Adds the File, Edit, View, Window and Help menus to bar, and the menus inserted by
  // insertMenuAfter; bar keeps following those insertions and removals.
  void addMenusTo(QMenuBar& bar) const;
  // Shows menu in every menu bar, now and later, directly after the menu titled after (at the end
  // of a bar without one); a bar that holds a menu of its title already is left as it is.
  void insertMenuAfter(QMenu& menu, std::string_view after);
  // Takes the menus titled as menu out of every menu bar.
  void removeMenu(QMenu& menu);

  // The action of selector, or nullptr.
  QAction* action(std::string_view selector) const;
  // Calls handler when the action of selector is triggered, and enables it; none disables it.
  void setHandler(std::string_view selector, std::function<void()> handler);
  // Adds an item to the View menu that sends selector along the responder chain.
  QAction* addViewMenuItem(const char* title, std::string_view selector);
  // An item of a pane's submenu of the View menu; one that starts a group follows a separator.
  struct ViewCommand {
    const char* title;
    std::string selector;
    bool startsGroup = false;
  };
  // Adds a submenu titled title to the View menu with the commands, each sent along the responder
  // chain and enabled as the chain validates it when the submenu opens.
  QMenu* addViewSubmenu(const char* title, const std::vector<ViewCommand>& commands);
  QMenu* addViewSubmenu(const char* title, std::span<const MenuCommand> commands);

  QMenu* fileMenu() const { return file_.get(); }
  QMenu* editMenu() const { return edit_.get(); }
  QMenu* viewMenu() const { return view_.get(); }
  QMenu* windowMenu() const { return window_.get(); }
  QMenu* helpMenu() const { return help_.get(); }
  // Shown only while the active pane offers it (the main menu controller decides).
  QMenu* msmsChromatogramMenu() const { return msmsChromatogram_.get(); }
  // The title of a menu or item without its mnemonic marks.
  static QString plainTitle(const QString& title);

private:
  QAction* addAction(QMenu& menu, const char* title, std::string_view selector);
  QAction* addResponderAction(QMenu& menu, const char* title, std::string_view selector);
  static void insertInto(QMenuBar& bar, QMenu& menu, std::string_view after);
  // Enables each item of menu as the responder chain validates it.
  static void validateResponderMenu(const QMenu& menu);
  // Validates menu when it opens; closed, its items stay enabled so that their shortcuts reach the
  // chain, which validates again.
  static void followResponderChain(QMenu& menu);
  // The Option Key submenu of the View menu, its items checked as ModifierMap maps now.
  void addOptionKeyMenu();

  std::unique_ptr<QMenu> file_;
  std::unique_ptr<QMenu> edit_;
  std::unique_ptr<QMenu> view_;
  std::unique_ptr<QMenu> window_;
  std::unique_ptr<QMenu> help_;
  std::unique_ptr<QMenu> msmsChromatogram_;
  struct InsertedMenu {
    QMenu* menu;
    std::string after;
  };
  std::vector<InsertedMenu> inserted_;
  mutable std::vector<QPointer<QMenuBar>> bars_;
  std::map<std::string, QAction*, std::less<>> actions_;
  std::map<std::string, std::function<void()>, std::less<>> handlers_;
};

}  // namespace tessivane
