// CollectionWindowEnvironment - what the windows of collections need of the application: its save,
// its undo manager, whether a script-started operation runs, the user default that closes sheets of
// such operations, delayed calls, the window for the library's selected collection, the main menu
// controller and the requests the lists' drops hand their work on to. Tests replace each one. Main
// thread.
#pragma once

#include <functional>

class QObject;

namespace tessivane {

class ActivePaneFollower;
class ContentWindows;
class DataCollectionGraphicsViewController;
class DataEntryController;
class PaneRequests;
class SequenceEntryFieldEditor;
class UndoManager;
class UserDefaults;

struct CollectionWindowEnvironment {
  // The application delegate's save.
  std::function<void()> autosave;
  // The application's undo manager (used when a window shows no collection).
  std::function<UndoManager&()> applicationUndoManager;
  // A script-started operation runs.
  std::function<bool()> isScriptInitiatedOperation;
  // The user default "closesAppleScriptInitiatedPanels".
  std::function<bool()> closesScriptInitiatedPanels;
  // Runs action after seconds unless context is gone first.
  std::function<void(double seconds, QObject* context, std::function<void()> action)> performAfterDelay;
  // Opens a window for the collection selected in the library (the delegate's newDataCollectionWindow).
  std::function<void()> newDataCollectionWindow;
  // The grid of the application's main window (currentDataCollectionGraphicViewController), or nullptr.
  std::function<DataCollectionGraphicsViewController*()> currentDataCollectionGraphicViewController;
  const ContentWindows* contentWindows = nullptr;
  // The main menu controller, which follows the active pane of every grid (none: nobody follows).
  ActivePaneFollower* mainMenuController = nullptr;
  // Where the touch strip keeps the user's arrangements (none: the process's defaults).
  UserDefaults* userDefaults = nullptr;
  // Hands the number entry being shown to the application, which keeps it; nullptr lets it go.
  std::function<void(DataEntryController* controller)> setDataEntryWindowController;
  // The application's one editor of typed sequences, the field editor of the sequence entries it is
  // attached to; none (or nullptr): the windows hand out no field editor.
  std::function<SequenceEntryFieldEditor*()> sequenceFieldEditor;
  // The application's requests (its one StorePaneRequests), which a drop onto a collection's list
  // hands its links, quantifications and additions to; nullptr: the store's own.
  const PaneRequests* paneRequests = nullptr;
};

}  // namespace tessivane
