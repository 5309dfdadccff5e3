// ApplicationControlGUI - the GUI half of the application's delegate: the menus, the viewer window
// and its restoration, alerts, the file browser and the end of the program. It is the shell of the
// Qt-free ApplicationControl, which it needs for saving and for the store.
//
// Quitting (the menu, SIGTERM, the session's request, the last window closed) asks the Qt-free
// half, which ends the program once the work is saved and done; the window state is written on the
// way out. The application autosaves when it stops being active and when a window is minimised.
// Main thread only.
#pragma once

#include <QtCore/QPointer>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/observe/Subscription.h"
#include "tessivane/application/ApplicationShell.h"
#include "tessivane/application/ErrorCodes.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/StorePaneRequests.h"
#include "tessivane/ui/ManagedWindowControllers.h"
#include "tessivane/ui/TimerDelayedTaskScheduler.h"
#include "tessivane/ui/rules/OptionKeyChoice.h"
#include "tessivane/windows/app/ExchangeImportActions.h"
#include "tessivane/windows/import/MassDataImportAction.h"
#include "tessivane/windows/import/SearchImportAction.h"
#include "tessivane/windows/import/TextImportAction.h"

class QObject;
class QUrl;
class QWidget;

namespace tessivane {

class ApplicationControl;
class ApplicationExportActions;
class OnScreenWindowPlacement;
class ExportPanels;
class ProcessServices;
class ColorManager;
class DataEntryController;
class DataImportController;
class ImportPanels;
class ManagedObjectContext;
class LibraryWindowController;
class MainMenu;
class MenuController;
struct CollectionWindowEnvironment;
class DataCollectionWindowsManager;
class GraphPaneGroupServices;
class DisplayPane_DisplayManager;
class IsotopeDistributionWindows;
class PaneSheets;
class SpectrumPanels;
class TaskPanelController;
class UndoManager;
class UserDefaultsController;
class WindowStateStore;
class IntroWindowController;
class PreferenceWindowController;
class PrecursorSelectionFiles;
class ResidueLibraryController;
class SequenceEntryFieldEditor;

class ApplicationControlGUI final : public ApplicationShell {
public:
  // What tests replace: how alerts are shown (as sheets, and modal for questions), how addresses are opened, how the program ends.
  struct Services {
    std::function<void(const AlertRequest& alert, QWidget* window, AlertCompletion completion)> presentAlert;
    std::function<std::int64_t(const AlertRequest& alert)> runModalAlert;
    std::function<void(const QUrl& url)> openUrl;
    std::function<void(int exitCode)> exit;
    // The open panels and alerts of the import actions and windows; none: the real ones.
    std::shared_ptr<ImportPanels> importPanels{};
    // The save panels and alerts of the export actions; none: the real ones.
    std::shared_ptr<ExportPanels> exportPanels{};
    // How the MS data import service is started; none: rawforge beside the program.
    MassDataImportAction::ServiceConnector connectToRawforge{};
    // How the search result import service is started; none: idforge beside the program.
    SearchImportAction::ServiceConnector connectToIdforge{};
    // The spectrum description files that come with the program (shippedSpectrumDescriptionsFolder).
    std::filesystem::path spectrumDescriptionsFolder{};
    // Where the release of the preferences window's controller waits; none: the event loop's timers.
    std::shared_ptr<DelayedTaskScheduler> releaseTimer{};
  };
  // How long the preferences window's controller is kept after its window closed.
  static constexpr std::chrono::seconds preferenceControllerRelease{1};
  using RestorationCompletion = std::function<void(QWidget* window, std::optional<Error> error)>;

  // The error of a window the restoration cannot make.
  static constexpr std::int64_t restorationErrorCode = ApplicationErrorCodes::code("windowNotRestored");
  static constexpr std::string_view viewerIdentifier = "Viewer";
  static constexpr std::string_view collectionRemovalReason = "Removed data collections wait for the save";
  // The View menu's submenus of the commands of the spectrum, search result, search group, protein
  // group, molecular marker and ion group panes.
  static constexpr const char* spectrumMenuTitle = "Spectrum";
  static constexpr const char* searchResultMenuTitle = "Search Result";
  static constexpr const char* searchGroupMenuTitle = "Search Group";
  static constexpr const char* proteinGroupMenuTitle = "Protein Group";
  static constexpr const char* molecularMarkerMenuTitle = "Molecular Marker";
  static constexpr const char* ionGroupMenuTitle = "Ion Group";
  // The precursor pane's filter strip: View > Filter.
  static constexpr const char* filterMenuTitle = "Filter";

  // Alert sheets on the viewer (application-modal without it), application-modal alerts for
  // questions, the desktop's opener, and the event loop's exit.
  static Services defaultServices();

  explicit ApplicationControlGUI(Services services = defaultServices());
  ~ApplicationControlGUI() override;
  ApplicationControlGUI(const ApplicationControlGUI&) = delete;
  ApplicationControlGUI& operator=(const ApplicationControlGUI&) = delete;

  // The Qt-free half; set once, before it starts up. New progress windows then cascade from the
  // point it keeps, and the export actions, working with its services, are registered.
  void setApplicationControl(ApplicationControl* control);

  // ---- ApplicationShell ----
  void presentAlert(const AlertRequest& alert, AlertCompletion completion) override;
  std::int64_t runModalAlert(const AlertRequest& alert) override;
  void openFolder(const std::filesystem::path& folder) override;
  // Restores the saved windows the first time, then shows the viewer.
  void showViewer() override;
  // Shows the introductory window over the viewer (once the viewer is shown) and keeps its
  // controller until the window closes.
  void showIntroductoryWindow() override;
  bool addCollectionObject() override;
  bool addToTableOfContent(DataCollection& collection) override;
  void scriptInterfaceStarted(ScriptInterface& interface) override;
  std::shared_ptr<ProgressManager> makeProgressManager() override;
  void terminate(int exitCode) override;
  void exitNow(int exitCode) override;
  bool commitEditing() override;
  void willTerminate() override;
  // The viewer comes back when it was closed to quit.
  void terminationCancelled() override;
  void openAddress(const std::string& address) override;
  DelayedTaskScheduler& delayedTaskScheduler() override { return delayedTasks_; }

  // ---- Menu actions ----
  // Makes the viewer when there is none (once the store is loaded) and brings it to the front.
  void showTessivaneViewer();
  // Ends the program in order (see the class comment).
  void quit();
  // Minimises the application's windows (there is no hiding an application on X11) and autosaves.
  void hide();
  // Brings back the windows hide() minimised.
  void unhideAll();
  // View > Option Key: maps Option to key from now on, keeps the choice in the user defaults and
  // has every pane name the keys anew in its assistant text.
  void chooseOptionKey(OptionKey key);
  // The diagnostics of the Debug menu, written to the log: the spectra and points of the run the
  // first pane of the collection in front shows; the store environment of the active pane's
  // object; the responder chain of the viewer's focus.
  void countElements();
  void testEnvironmentForManagedObject();
  void testResponderChain();
  // The lines testResponderChain writes for the class names of a chain, first responder first.
  static std::vector<std::string> responderChainLines(const std::vector<std::string>& classNames);
  // Opens the help book's index beside the program; the menu item is disabled without one.
  void showHelp();
  // File > Import Data Files...: MS data files through the MS data import service.
  void importDataFiles();
  // File > Import Database Search Files...: search result files and MaxQuant folders through the
  // search result import service.
  void importDatabaseSearchFiles();
  // File > Import Ion Groups..., Import Molecular Markers... and Import Proteins...: text tables
  // through their import windows.
  void importIonGroups();
  void importMolecularMarkers();
  void importProteins();
  // File > Import ruvXML Files... and Import ruvTxt Files...: the system's own exchange documents.
  void importXML();
  void importRuvTxt();
  // Checks the store for orphaned objects with a progress window and tells the outcome.
  void cleanDatabase();
  // File > Preferences...: makes the controller (and its window) on first use and brings the window
  // to the front.
  void showPreferenceWindow();
  // The preferences window closed: its controller goes a second later, unless it shows its window
  // again by then.
  void releasePreferenceController();
  PreferenceWindowController* preferenceController() const { return preferenceController_.get(); }
  // Window > Tasks: brings the task panel to the front.
  void showTasksPanel();
  // The task panel, made on first use and kept to the end.
  TaskPanelController& taskPanelController();
  // The manager of the active pane of the collection the viewer shows, or nullptr.
  DisplayPane_DisplayManager* activePaneOfCurrentCollection() const;
  IntroWindowController* introductoryWindowController() const { return introductoryWindowController_.get(); }
  // The shared user defaults controller of the windows' bindings.
  UserDefaultsController& sharedUserDefaultsController();
  // Window > Residue Library: brings the residue library window to the front.
  void showResidueLibraryWindow();
  // The residue library window, made with the viewer once the residue library is open; nullptr before.
  ResidueLibraryController* residueLibraryController() const { return residueLibraryController_.get(); }
  // The one editor of typed sequences, made with the residue library window.
  SequenceEntryFieldEditor* sequenceFieldEditor() const { return sequenceFieldEditor_.get(); }

  // ---- Restoration ----
  // Makes the window of identifier: the viewer for "Viewer"; any other identifier is a window this
  // class does not make (error "Tessivane_Error" 21). Calls completion once.
  void restoreWindowWithIdentifier(const std::string& identifier, const Value::Dictionary& state,
                                   const RestorationCompletion& completion);

  LibraryWindowController* libraryWindowController() const { return library_.get(); }
  // The export actions, once the Qt-free half is set.
  ApplicationExportActions* exportActions() const { return exportActions_.get(); }
  // The controllers of the open import windows (and of imports whose reply is pending).
  const std::set<std::shared_ptr<DataImportController>>& importWindowControllers() const {
    return importWindowControllers_;
  }
  // The viewer's window, or nullptr.
  QWidget* mainWindow() const;
  ColorManager& colorManager() const { return *colorManager_; }
  MainMenu& mainMenu() const { return *menu_; }
  // Follows the active pane and the key window for the MS/MS chromatogram menu and the Window menu.
  MenuController& mainMenuController() const { return *mainMenuController_; }
  WindowStateStore& windowStateStore() const { return *windowState_; }
  // What the panes get, once the store is open (an empty environment before).
  const PaneEnvironment& paneEnvironment() const { return paneEnvironment_; }
  // The window controllers kept while they are shown, by key.
  ManagedWindowControllers& managedWindowControllers() { return managedWindowControllers_; }
  // The number entry being shown ("dataEntryWindowController"); nullptr lets it go.
  void setDataEntryWindowController(DataEntryController* controller);
  DataEntryController* dataEntryWindowController() const;
  // The collection windows' manager (the registered window services), or nullptr when other
  // services were registered first.
  DataCollectionWindowsManager* dataCollectionWindowsManager() const { return windowServices_.get(); }
  // "share/tessivane/help/index.html" beside the folder of the program.
  static std::filesystem::path helpIndexFile();
  // The folder of the spectrum description files that come with the program: "spectrum-descriptions"
  // in the program's folder, else "share/tessivane/spectrum-descriptions" beside it; empty when
  // neither is there.
  static std::filesystem::path shippedSpectrumDescriptionsFolder();

private:
  // What the collection windows need of the application.
  CollectionWindowEnvironment collectionWindowEnvironment();
  void restoreWindows();
  void makeLibraryWindowController();
  // The sequence editor and the residue library window, once the residue library is open.
  void makeResidueLibraryWindow();
  void loadSequenceCodes();
  bool confirmCollectionRemoval(const std::string& question, bool& suppress);
  // Once the store stack exists: the displays' main context and the panes of its collections. The
  // main context set before is put back when the GUI goes.
  void attachDisplaysToStore();
  void makeExportActions(const ProcessServices& processServices);
  // Keeps an import window's controller while its window is open.
  void addImportWindowController(std::shared_ptr<DataImportController> controller);
  TextImportAction textImportAction();
  ExchangeImportActions exchangeImportActions();
  // The visible panes of the collection the viewer shows.
  std::vector<std::shared_ptr<DisplayPane_DisplayManager>> currentCollectionPanes() const;

  Services services_;
  ApplicationControl* control_ = nullptr;
  // First, so that every window the application shows lies on the screen.
  std::unique_ptr<OnScreenWindowPlacement> windowPlacement_;
  std::unique_ptr<MainMenu> menu_;
  std::unique_ptr<MenuController> mainMenuController_;
  std::unique_ptr<ColorManager> colorManager_;
  std::unique_ptr<WindowStateStore> windowState_;
  std::unique_ptr<LibraryWindowController> library_;
  // The application's undo manager, for windows that show no collection.
  std::unique_ptr<UndoManager> undoManager_;
  // The collection windows: the window services panes use, when no other were registered before.
  std::unique_ptr<DataCollectionWindowsManager> windowServices_;
  // The isotope distribution windows ("isotopeDistributionWindowControllers"), which panes open
  // through the window services.
  std::unique_ptr<IsotopeDistributionWindows> isotopeDistributionWindows_;
  std::unique_ptr<GraphPaneGroupServices> groupDisplayServices_;
  std::unique_ptr<SpectrumPanels> spectrumPanels_;
  std::unique_ptr<PaneSheets> paneSheets_;
  std::unique_ptr<SequenceEntryFieldEditor> sequenceFieldEditor_;
  std::unique_ptr<ResidueLibraryController> residueLibraryController_;
  std::unique_ptr<ApplicationExportActions> exportActions_;
  std::unique_ptr<QObject> frameWatcher_;
  std::unique_ptr<QObject> activityWatcher_;
  std::vector<QPointer<QWidget>> hiddenWindows_;
  std::set<std::shared_ptr<DataImportController>> importWindowControllers_;
  ManagedWindowControllers managedWindowControllers_;
  bool windowsRestored_ = false;
  bool viewerShown_ = false;
  bool introductionWaitsForViewer_ = false;
  TimerDelayedTaskScheduler delayedTasks_;
  // What the panes get, once the store is open.
  StorePaneRequests paneRequests_;
  PaneEnvironment paneEnvironment_;
  Subscription collectionPanes_;
  std::unique_ptr<UserDefaultsController> userDefaultsController_;
  std::unique_ptr<PreferenceWindowController> preferenceController_;
  std::unique_ptr<IntroWindowController> introductoryWindowController_;
  std::unique_ptr<TaskPanelController> taskPanelController_;
  // The file panels of the precursor selection, when none were installed before.
  std::shared_ptr<PrecursorSelectionFiles> precursorSelectionFiles_;
};

}  // namespace tessivane
