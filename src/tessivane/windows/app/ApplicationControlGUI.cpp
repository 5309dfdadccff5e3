// ApplicationControlGUI - menus, the viewer and its restoration, alerts and quitting.
#include "tessivane/windows/app/ApplicationControlGUI.h"

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <typeinfo>
#include <utility>

#include <fmt/core.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTextBrowser>

#include "foundations/ApplicationDataContainer.h"
#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/archive/ArchiveRegistry.h"
#include "platform/core/Log.h"
#include "platform/core/UndoManager.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/MainQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/PrecursorListGroup.h"
#include "stored/SpectrumSingle.h"
#include "stored/deletion/DatabaseCleanOperation.h"
#include "stored/deletion/DatabaseCleaning.h"
#include "stored/groups/GroupDisplayServices.h"
#include "stored/markers/CorrelationResultDisplay.h"
#include "tessivane/application/ApplicationControl.h"
#include "tessivane/application/OnlineSite.h"
#include "tessivane/application/ScriptInterface.h"
#include "tessivane/application/StoreDiagnostics.h"
#include "tessivane/application/TidekeeperLaunch.h"
#include "tessivane/displays/actions/rules/PaneExports.h"
#include "tessivane/displays/framework/ArrangedCollectionPanes.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/RepresentedObject.h"
#include "tessivane/displays/framework/ResidueLibraryWindowOpener.h"
#include "tessivane/displays/framework/ScriptPaneCommands.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/graph/GraphPaneGroupServices.h"
#include "tessivane/displays/groups/DatabaseSearchJoin_Display.h"
#include "tessivane/displays/groups/ProteinGroup_Display.h"
#include "tessivane/displays/ions/NormGroup_Display.h"
#include "tessivane/displays/kinds/PaneKinds.h"
#include "tessivane/displays/markers/MolecularMarkerSet_Display.h"
#include "tessivane/displays/markers/Precursor_Display.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/ColorManager.h"
#include "tessivane/drawing/DrawingArchive.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/AttributedTextHtml.h"
#include "tessivane/ui/DataEntryController.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/Responder.h"
#include "tessivane/ui/RestorableResponder.h"
#include "tessivane/ui/SequenceEntryFieldEditor.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/ui/TouchStrip.h"
#include "tessivane/ui/UserDefaultsController.h"
#include "tessivane/ui/WindowStateStore.h"
#include "tessivane/ui/rules/ExtensibleText.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/app/ApplicationActivityWatcher.h"
#include "tessivane/windows/app/ApplicationExportActions.h"
#include "tessivane/windows/app/ExportPanels.h"
#include "tessivane/windows/app/IntroWindowController.h"
#include "tessivane/windows/app/MenuController.h"
#include "tessivane/windows/app/OnScreenWindowPlacement.h"
#include "tessivane/windows/app/PrecursorDeterminationDisplay.h"
#include "tessivane/windows/app/PreferenceWindowController.h"
#include "tessivane/windows/collection/CollectionWindowEnvironment.h"
#include "tessivane/windows/collection/DataCollectionGraphicsView.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/collection/DataCollectionWindowsManager.h"
#include "tessivane/windows/collection/PaneCreateActions.h"
#include "tessivane/windows/import/DataImportController.h"
#include "tessivane/windows/import/ImportPanels.h"
#include "tessivane/windows/library/LibraryWindowController.h"
#include "tessivane/windows/library/TableOfContentController.h"
#include "tessivane/windows/panels/IsotopeDistributionWindows.h"
#include "tessivane/windows/panels/PaneSheets.h"
#include "tessivane/windows/panels/PrecursorSelectionPanels.h"
#include "tessivane/windows/panels/ResidueLibraryController.h"
#include "tessivane/windows/panels/SpectrumPanels.h"
#include "tessivane/windows/panels/TaskPanelController.h"
#include "tessivane/windows/progress/ProgressWindowManager.h"

namespace tessivane {
namespace {

constexpr QSize accessorySize(300, 30);

Alert::Style alertStyle(ReportStyle style) {
  switch (style) {
    case ReportStyle::informational:
      return Alert::Style::informational;
    case ReportStyle::warning:
      return Alert::Style::warning;
    case ReportStyle::critical:
      return Alert::Style::critical;
  }
  return Alert::Style::warning;
}

// A text view for an alert's accessory text. Its links go to the alert's own handler, which they
// hand on once the alert has ended as its first button would; without one, web addresses only
// are opened.
QWidget* accessoryTextView(const AttributedText& text, const std::function<void(const std::string&)>& linkActivated) {
  auto* view = new QTextBrowser;
  view->setFixedSize(accessorySize);
  view->setFrameShape(QFrame::NoFrame);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  view->setPalette(palette);
  view->setOpenLinks(false);
  view->document()->setDocumentMargin(0);  // two lines fill the 30 points
  view->setHtml(attributedTextToHtml(text));
  // The handler keeps its own copy of linkActivated, because the caller's reference is gone by the
  // time of a click. With the view as context, the connection ends together with the view.
  QObject::connect(view, &QTextBrowser::anchorClicked, view, [view, linkActivated](const QUrl& url) {
    const std::string link = url.toString().toStdString();
    if (!linkActivated) {
      if (OnlineSite::isWebAddress(link)) QDesktopServices::openUrl(url);
      return;
    }
    // Ending the dialog with the first button's code gives the alert the same answer as pressing
    // that button. The timer below captures only the handler and the link, as the view may be gone
    // when it fires.
    if (auto* alert = qobject_cast<QDialog*>(view->window())) alert->done(Alert::firstButtonReturn);
    // After the alert's completion and the sheets queued behind it have had their turn.
    QTimer::singleShot(0, [linkActivated, link] { linkActivated(link); });
  });
  return view;
}

// Builds the alert for both ways of showing it, the sheet in showAlert and the modal run in
// runAlert. Buttons are added in the request's order, on which the meaning of the answer rests.
// linkActivated counts only when there is an accessory text.
std::unique_ptr<Alert> makeAlert(const AlertRequest& request) {
  auto alert = std::make_unique<Alert>();
  alert->setAlertStyle(alertStyle(request.style));
  alert->setMessageText(QString::fromStdString(request.messageText));
  alert->setInformativeText(QString::fromStdString(request.informativeText));
  for (const std::string& title : request.buttons) alert->addButtonWithTitle(QString::fromStdString(title));
  if (request.accessoryText)
    alert->setAccessoryView(accessoryTextView(*request.accessoryText, request.linkActivated));
  return alert;
}

// The answer comes through completion, which may be empty. The unique pointer gives the alert up
// because the sheet has to outlive this call, so nothing here deletes it.
void showAlert(const AlertRequest& request, QWidget* window, ApplicationShell::AlertCompletion completion) {
  makeAlert(request).release()->beginSheetModalForWindow(window, [completion = std::move(completion)](int response) {
    if (completion) completion(response);
  });
}

// Here the alert stays owned by the function and goes once exec has returned the answer. It has no
// parent window, so application modality is what holds back the other windows.
std::int64_t runAlert(const AlertRequest& request) {
  std::unique_ptr<Alert> alert = makeAlert(request);
  alert->setWindowModality(Qt::ApplicationModal);
  // A nested event loop on purpose: the code that asks needs the answer before its call returns
  // (questions asked in the middle of an operation's work), so no completion can carry it on.
  return alert->exec();
}

// Marks the window state changed whenever the watched window is moved, resized, shown or hidden, or
// a restorable widget inside it says its state changed.
class FrameWatcher final : public QObject {
public:
  explicit FrameWatcher(WindowStateStore& store) : store_(store) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        store_.invalidateRestorableState();
        break;
      default:
        if (event->type() == restorableStateChangedEvent()) store_.invalidateRestorableState();
        break;
    }
    // The base class answers false, so the event goes on to the window: the watcher swallows
    // nothing.
    return QObject::eventFilter(watched, event);
  }

private:
  // Held by reference, so the store must outlive the watcher.
  WindowStateStore& store_;
};

// Gives the readable class name of a responder for testResponderChain. __cxa_demangle allocates
// its result with malloc, hence std::free as the deleter. If it fails, the mangled name is
// returned instead.
std::string demangledClassName(const Responder& responder) {
  const char* mangled = typeid(responder).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && name != nullptr ? std::string(name.get()) : std::string(mangled);
}

// Tells whether a saved frame can still be reached, for example after a screen was unplugged.
// Overlapping one screen's available area is enough: with a single area of 1920 by 1080 at the
// origin, a frame starting at x 1900, y 100 passes and one starting at x 2000 fails.
bool liesOnAScreen(const QRect& frame) {
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen->availableGeometry().intersects(frame)) return true;
  }
  return false;
}

}  // namespace

// Members not named here keep their defaults and are dealt with where they are needed:
// importPanels is filled in by the constructor, exportPanels by makeExportActions, and
// releasePreferenceController uses delayedTasks_ when there is no releaseTimer.
ApplicationControlGUI::Services ApplicationControlGUI::defaultServices() {
  return Services{
      .presentAlert = showAlert,
      .runModalAlert = runAlert,
      .openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); },
      .exit = [](int exitCode) { QCoreApplication::exit(exitCode); },
      .spectrumDescriptionsFolder = shippedSpectrumDescriptionsFolder(),
  };
}

// Sets up what can exist before there is an ApplicationControl: the registries, the window
// services and the menu. control_ arrives later through setApplicationControl, so the menu
// handlers look at it when they run and not when they are set. The window services receive bare
// pointers to objects owned here and functions that capture this; the destructor takes them back
// before those objects go.
ApplicationControlGUI::ApplicationControlGUI(Services services)
    : services_(std::move(services)),
      windowPlacement_(std::make_unique<OnScreenWindowPlacement>()),
      menu_(std::make_unique<MainMenu>()),
      mainMenuController_(std::make_unique<MenuController>(*menu_, &MenuController::activeCollectionWindowContent)),
      colorManager_(std::make_unique<ColorManager>(UserDefaults::standard())),
      windowState_(std::make_unique<WindowStateStore>(WindowStateStore::defaultFile())),
      undoManager_(std::make_unique<UndoManager>()) {
  // Pane archives (selection elements, graph series, axes) name the drawing layer's types.
  registerDrawingArchiveTypes();
  // The archive types have to be known before archived panes are read, so they are registered
  // ahead of anything here that can open a window.
  Axis_DisplayManager::registerArchiveType(ArchiveRegistry::shared());
  // The disclosure labels of panes archive their two texts.
  ExtensibleText::registerArchiveType(ArchiveRegistry::shared());
  // The kinds of display that collections archive and the display factory makes.
  registerPaneKinds(PaneKindRegistry::shared());
  registerLinkWirings(LinkWiring::shared());
  // Panes open their windows through the window services: the collection windows.
  windowServices_ =
      std::make_unique<DataCollectionWindowsManager>(collectionWindowEnvironment(), menu_.get(), windowState_.get());
  // The colour stack is fetched when it is wanted, not copied here. The function holds a bare
  // pointer to colorManager_, which therefore has to outlive these windows.
  isotopeDistributionWindows_ =
      std::make_unique<IsotopeDistributionWindows>([colours = colorManager_.get()] { return colours->colorStack(); });
  windowServices_->setIsotopeDistributionWindows(isotopeDistributionWindows_.get());
  // Groups, alignments and normalisations open their graphs in the current collection window.
  if (GroupDisplayServices::installed() == nullptr) {
    // The grid is looked up at each request, since the current collection window can change.
    // Services installed earlier by someone else stay in place, and the destructor withdraws these
    // only if they are still the installed ones.
    groupDisplayServices_ = std::make_unique<GraphPaneGroupServices>([windows = windowServices_.get()]() -> PaneGridHost* {
      return windows->currentDataCollectionGraphicViewController();
    });
    GroupDisplayServices::install(groupDisplayServices_.get());
  }
  spectrumPanels_ =
      std::make_unique<SpectrumPanels>([] { return UserDefaults::standard().boolForKey("displayInfoMessages"); });
  windowServices_->setSpectrumPanels(spectrumPanels_.get());
  // The sequence-to-marker sheet goes on the window the user works in, a document window.
  paneSheets_ = std::make_unique<PaneSheets>(
      [] { return UserDefaults::standard().boolForKey("displayInfoMessages"); },
      [this]() -> QWidget* {
        // The active window may be a dialog, a tool window or a popup, whose type is not plain
        // Qt::Window; the sheet then goes to the viewer. That is null until the library window has
        // been made.
        QWidget* active = QApplication::activeWindow();
        const bool isDocument = active != nullptr && active->windowType() == Qt::Window;
        return isDocument ? active : mainWindow();
      });
  windowServices_->setPaneSheets(paneSheets_.get());
  windowServices_->setManagedWindowControllers(&managedWindowControllers_);
  // Drops onto a run's panes ask for the main window, keep their number entry here and tell the
  // preferences of a changed norm protein.
  windowServices_->setMainWindowSource([this] { return mainWindow(); });
  windowServices_->setDataEntryKeeper(
      [this](DataEntryController* controller) { setDataEntryWindowController(controller); });
  windowServices_->setProteinNormalizationListener([this](QObject*) {
    if (PreferenceWindowController* preferences = preferenceController()) preferences->changeProteinNormalizationStatus();
  });
  menu_->setHandler(MainMenu::terminateSelector, [this] { quit(); });
  menu_->setHandler(MainMenu::saveActionSelector, [this] {
    if (control_ != nullptr) control_->saveAction();
  });
  menu_->setHandler(MainMenu::recoverFromValidationErrorSelector, [this] {
    if (control_ != nullptr) control_->recoverFromValidationError();
  });
  menu_->setHandler(MainMenu::hideSelector, [this] { hide(); });
  menu_->setHandler(MainMenu::unhideAllSelector, [this] { unhideAll(); });
  menu_->setHandler(MainMenu::chooseSuperAsOptionKeySelector, [this] { chooseOptionKey(OptionKey::super); });
  menu_->setHandler(MainMenu::chooseAltAsOptionKeySelector, [this] { chooseOptionKey(OptionKey::alt); });
  menu_->setHandler(MainMenu::showOnlineSiteSelector, [this] {
    if (control_ != nullptr) control_->showOnlineSite();
  });
  menu_->setHandler(MainMenu::countElementsSelector, [this] { countElements(); });
  menu_->setHandler(MainMenu::testEnvironmentForManagedObjectSelector, [this] { testEnvironmentForManagedObject(); });
  menu_->setHandler(MainMenu::testResponderChainSelector, [this] { testResponderChain(); });
  menu_->setHandler(MainMenu::showTessivaneViewerSelector, [this] { showTessivaneViewer(); });
  menu_->setHandler(MainMenu::importDataFilesSelector, [this] { importDataFiles(); });
  menu_->setHandler(MainMenu::importDatabaseSearchFilesSelector, [this] { importDatabaseSearchFiles(); });
  menu_->setHandler(MainMenu::importIonGroupsSelector, [this] { importIonGroups(); });
  menu_->setHandler(MainMenu::importMolecularMarkersSelector, [this] { importMolecularMarkers(); });
  menu_->setHandler(MainMenu::importProteinsSelector, [this] { importProteins(); });
  menu_->setHandler(MainMenu::importXMLSelector, [this] { importXML(); });
  menu_->setHandler(MainMenu::importRuvTxtSelector, [this] { importRuvTxt(); });
  menu_->setHandler(MainMenu::cleanDatabaseSelector, [this] { cleanDatabase(); });
  menu_->setHandler(MainMenu::showPreferenceWindowSelector, [this] { showPreferenceWindow(); });
  menu_->setHandler(MainMenu::showTasksPanelSelector, [this] { showTasksPanel(); });
  if (PrecursorSelectionFiles::installed() == nullptr) {
    // When another object is already installed, precursorSelectionFiles_ stays null, which tells
    // the destructor that there is nothing to withdraw.
    precursorSelectionFiles_ = std::make_shared<PrecursorSelectionPanels>();
    PrecursorSelectionFiles::install(precursorSelectionFiles_);
  }
  menu_->setHandler(MainMenu::showResidueLibraryWindowSelector, [this] { showResidueLibraryWindow(); });
  for (const PaneCreateActions::MenuEntry& entry : PaneCreateActions::menuEntries())
    menu_->addViewMenuItem(entry.title, entry.selector, &PaneCreateActions::takesMenuActions);
  menu_->viewMenu()->addSeparator();
  menu_->addViewMenuItem("Customise Touch Strip...", TouchStrip::customizeSelector);
  menu_->viewMenu()->addSeparator();
  menu_->addViewSubmenu(spectrumMenuTitle, Spectrum_Display::menuCommands());
  menu_->addViewSubmenu(searchResultMenuTitle, DatabaseSearchPeptide_Display::menuCommands());
  menu_->addViewSubmenu(searchGroupMenuTitle, DatabaseSearchJoin_Display::menuCommands());
  menu_->addViewSubmenu(proteinGroupMenuTitle, ProteinGroup_Display::menuCommands());
  menu_->addViewSubmenu(molecularMarkerMenuTitle, MolecularMarkerSet_Display::menuCommands());
  menu_->addViewSubmenu(ionGroupMenuTitle, NormGroup_Display::menuCommands());
  menu_->addViewMenuItem(filterMenuTitle, Precursor_Display::createFilterViewSelector);
  menu_->viewMenu()->addSeparator();
  // The title is turned into a string to get a terminated text. That temporary lives only until
  // the call returns.
  for (const PaneExports::ExportItem& item : PaneExports::exportItems())
    menu_->addViewMenuItem(std::string(item.title).c_str(), item.selector);
  menu_->addViewMenuItem(std::string(RestorableTableView::sortObjectTableColumnsTitle).c_str(),
                         RestorableTableView::sortObjectTableColumnsSelector);
  // Panels handed in with the services are kept. The default ones get the same alert presenter as
  // the rest of this class.
  if (!services_.importPanels) services_.importPanels = std::make_shared<ImportPanels>(services_.presentAlert);
  // Without an index page the Help entry gets no handler here. showHelp looks for the file again
  // when the entry is used.
  if (std::filesystem::exists(helpIndexFile())) menu_->setHandler(MainMenu::showHelpSelector, [this] { showHelp(); });
}

// Ends first what can call back into this object, then the viewer, then the objects its windows
// borrow, and last windowServices_. Each borrowed object is withdrawn from windowServices_ before
// it is destroyed, so no window finds a pointer to something gone. Keep that pairing when adding a
// service.
ApplicationControlGUI::~ApplicationControlGUI() {
  taskPanelController_.reset();
  if (precursorSelectionFiles_ != nullptr && PrecursorSelectionFiles::installed() == precursorSelectionFiles_)
    PrecursorSelectionFiles::install(nullptr);
  // The watcher goes before the viewer does, because closing windows can change the application's
  // state and would otherwise call autosave in the middle of the teardown.
  activityWatcher_.reset();
  introductoryWindowController_.reset();
  preferenceController_.reset();
  // The provider captures this and asks for the viewer's window, so it is removed while the viewer
  // still exists.
  windowState_->removeProvider(std::string(viewerIdentifier));
  // The close handler erases from importWindowControllers_. It is emptied first, so that a
  // controller closing as it is destroyed cannot change the set while clear works on it.
  for (const std::shared_ptr<DataImportController>& controller : importWindowControllers_)
    controller->setCloseHandler({});
  importWindowControllers_.clear();
  library_.reset();
  // The functions given in setApplicationControl hold the control as a bare pointer and are kept
  // outside this object, so they are replaced by an empty store.
  if (control_ != nullptr) ProgressWindowManager::setTopLeftPointStore({});
  windowServices_->setIsotopeDistributionWindows(nullptr);
  isotopeDistributionWindows_.reset();
  windowServices_->setSpectrumPanels(nullptr);
  spectrumPanels_.reset();
  windowServices_->setPaneSheets(nullptr);
  windowServices_->setManagedWindowControllers(nullptr);
  windowServices_->setMainWindowSource({});
  windowServices_->setDataEntryKeeper({});
  windowServices_->setProteinNormalizationListener({});
  paneSheets_.reset();
  if (groupDisplayServices_ != nullptr && GroupDisplayServices::installed() == groupDisplayServices_.get())
    GroupDisplayServices::install(nullptr);
  groupDisplayServices_.reset();
  residueLibraryController_.reset();
  if (sequenceFieldEditor_ != nullptr) {
    windowServices_->setSequenceFieldEditor(nullptr);
    windowServices_->setCurrentDataCollectionSource({});
  }
  sequenceFieldEditor_.reset();
  windowServices_.reset();
}

// Makes a fresh environment on each call. Its functions read control_, library_ and
// paneEnvironment_ when they are called, so the environment made in the constructor still sees
// what is set later. Those that capture this must not be called once this object is gone.
CollectionWindowEnvironment ApplicationControlGUI::collectionWindowEnvironment() {
  return CollectionWindowEnvironment{
      .autosave =
          [this] {
            // A failed save is logged and not handed back, so the caller does not learn of it.
            if (control_ == nullptr) return;
            if (Expected<void> saved = control_->saveMainContext(); !saved)
              logError(windowsLogCategory, fmt::format("The data library could not be saved: {}", saved.error().description()));
          },
      .applicationUndoManager = [this]() -> UndoManager& { return *undoManager_; },
      .isScriptInitiatedOperation =
          [this] {
            ScriptInterface* script = control_ != nullptr ? control_->scriptInterface() : nullptr;
            return script != nullptr && script->dataLibrary().isScriptInitiatedOperation();
          },
      .closesScriptInitiatedPanels =
          [] { return UserDefaults::standard().boolForKey("closesAppleScriptInitiatedPanels"); },
      .performAfterDelay =
          [](double seconds, QObject* context, std::function<void()> action) {
            // If the context object is destroyed first, the action is not run. Seconds become
            // whole milliseconds with the rest cut off: 0.25 gives 250, and 0.0004 gives 0, which
            // leaves the action for the event loop's next turn.
            QTimer::singleShot(static_cast<int>(seconds * 1000.0), context, std::move(action));
          },
      .newDataCollectionWindow =
          [this] {
            // The first collection selected in the source list gets the window; without a viewer
            // or a selection nothing happens.
            DataCollection* selected = library_ != nullptr ? library_->firstSelectedDataCollection() : nullptr;
            if (selected != nullptr) windowServices_->addWindowFor(paneEnvironment_, selected, RepresentedObject{}, {});
          },
      .currentDataCollectionGraphicViewController = {},
      .contentWindows = nullptr,
      .mainMenuController = mainMenuController_.get(),
      .userDefaults = &UserDefaults::standard(),
      .setDataEntryWindowController =
          [this](DataEntryController* controller) { setDataEntryWindowController(controller); },
      .sequenceFieldEditor = [this] { return sequenceFieldEditor_.get(); },
      .paneRequests = &paneRequests_,
  };
}

void ApplicationControlGUI::setDataEntryWindowController(DataEntryController* controller) {
  managedWindowControllers_.setController(ManagedWindowControllers::dataEntryWindowControllerKey, controller);
}

DataEntryController* ApplicationControlGUI::dataEntryWindowController() const {
  // Null when no controller is kept under the key, or when the one kept is of another type.
  return dynamic_cast<DataEntryController*>(
      managedWindowControllers_.controller(ManagedWindowControllers::dataEntryWindowControllerKey));
}

// Has to run before the viewer is shown, as the store, the exports and the imports are reached
// through control_. The former watcher is dropped ahead of the null check because its function
// holds the former control.
void ApplicationControlGUI::setApplicationControl(ApplicationControl* control) {
  control_ = control;
  activityWatcher_.reset();
  if (control == nullptr) return;
  activityWatcher_ = std::make_unique<ApplicationActivityWatcher>([control] { control->autosave(); });
  ProgressWindowManager::setTopLeftPointStore(
      {[control] {
         // The control and the progress windows each have a point type of their own, so the
         // position is carried over member by member in both directions.
         ApplicationControl::Point point = control->progressWindowTopLeftPoint();
         return Point{point.x, point.y};
       },
       [control](Point point) { control->setProgressWindowTopLeftPoint({point.x, point.y}); }});
  // Must come before attachDisplaysToStore, which copies the bare pointer to exportActions_ into
  // paneEnvironment_; the other way round, the panes would be handed null.
  makeExportActions(control->services());
  // A precursor determination opens its group in a pane and warns of a refused start modal to the
  // application.
  CorrelationResultDisplay::setOpener(control->services(), [](PrecursorListGroup& group, DataCollection& collection) {
    PrecursorDeterminationDisplay::open(group, collection);
  });
  CorrelationResultDisplay::setStartWarningPresenter(
      control->services(), [present = services_.presentAlert](const Report& warning) {
        present(AlertRequest::fromReport(warning), nullptr, {});
      });
}

void ApplicationControlGUI::cleanDatabase() {
  if (control_ == nullptr || control_->persistentStore() == nullptr) return;
  std::shared_ptr<ProgressManager> progress(ProgressWindowManager::make());
  progress->setMessageText("Checking the application store");
  progress->showWindow();
  // Asks for the viewer when a report arrives, which may be long after the check began. It
  // captures this, so it must not be called once this object is gone.
  auto tell = [this](const Report& report) {
    services_.presentAlert(AlertRequest::fromReport(report), mainWindow(), {});
  };
  // The namespace has to be written, as the plain name would find this member function itself. The
  // result only says whether the check started; its outcome comes through the function passed in.
  Expected<std::shared_ptr<DatabaseCleanOperation>> started =
      tessivane::cleanDatabase(control_->services(), progress, [progress, tell](const Report& report) {
        progress->closeWindow();
        tell(report);
      });
  // The progress window is already on the screen, so a failed start has to close it here before
  // the warning is shown.
  if (!started) {
    progress->closeWindow();
    tell(Report{ReportStyle::warning, "The application store could not be checked.", started.error().message(), started.error()});
  }
}

// Needs control_ to be set, as its main queue is taken without a check. Export panels given with
// the services are kept; otherwise the default ones are made once and stay in services_ for later
// calls.
void ApplicationControlGUI::makeExportActions(const ProcessServices& processServices) {
  if (!services_.exportPanels) services_.exportPanels = std::make_shared<ExportPanels>(services_.presentAlert);
  exportActions_ = std::make_unique<ApplicationExportActions>(
      processServices, ApplicationExportActions::Host{
                           .panels = services_.exportPanels,
                           .mainQueue = &control_->mainQueue(),
                           .makeProgressWindow = [] { return std::shared_ptr<ProgressManager>(ProgressWindowManager::make()); },
                           .parentWindow = [this] { return mainWindow(); }});
}

// ---- ApplicationShell ----

void ApplicationControlGUI::presentAlert(const AlertRequest& alert, AlertCompletion completion) {
  QWidget* window = mainWindow();
  // A sheet on a hidden viewer could not be seen or answered, so the alert is then shown without a
  // window.
  services_.presentAlert(alert, window != nullptr && window->isVisible() ? window : nullptr, std::move(completion));
}

std::int64_t ApplicationControlGUI::runModalAlert(const AlertRequest& alert) {
  return services_.runModalAlert(alert);
}

std::shared_ptr<ProgressManager> ApplicationControlGUI::makeProgressManager() {
  return ProgressWindowManager::make();
}

void ApplicationControlGUI::openFolder(const std::filesystem::path& folder) {
  services_.openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

void ApplicationControlGUI::attachDisplaysToStore() {
  // An installation that is still active is not repeated, so this can be called each time the
  // viewer is shown.
  if (collectionPanes_.isActive() || control_ == nullptr || control_->persistentDataContainer() == nullptr) return;
  ManagedObjectContext& mainContext = control_->persistentDataContainer()->viewContext();
  // These pointers are read now. The residue library controller has to exist already, which is why
  // showViewer makes it first; one made later would not be in this environment.
  paneEnvironment_ = PaneEnvironment{.mainContext = &mainContext,
                                     .paneKinds = &PaneKindRegistry::shared(),
                                     .exportActions = exportActions_.get(),
                                     .residueLibraryWindow = residueLibraryController_.get(),
                                     .windowServices = windowServices_.get(),
                                     .paneRequests = &paneRequests_,
                                     .mainQueue = &control_->mainQueue()};
  collectionPanes_ = ArrangedCollectionPanes::install(paneEnvironment_);
}

// The order of the steps counts. The residue library window and the pane environment have to be
// there before the viewer is built, and the saved frame is applied before the window is shown, so
// that it does not jump. The introduction comes last, as it waits for viewerShown_. A second call
// does not restore the windows again.
void ApplicationControlGUI::showViewer() {
  makeResidueLibraryWindow();
  attachDisplaysToStore();
  if (!windowsRestored_) restoreWindows();
  showTessivaneViewer();
  // A store without a data collection gets one, made and selected in the source list.
  if (control_ != nullptr && library_) control_->checkForDataCollections();
  if (introductionWaitsForViewer_ && viewerShown_) showIntroductoryWindow();
}

bool ApplicationControlGUI::addCollectionObject() {
  if (!library_) return false;
  library_->tableOfContentController().addCollectionObject();
  return true;
}

bool ApplicationControlGUI::addToTableOfContent(DataCollection& collection) {
  if (!library_) return false;
  library_->tableOfContentController().addToTableOfContent(collection);
  return true;
}

void ApplicationControlGUI::scriptInterfaceStarted(ScriptInterface& interface) {
  if (control_ == nullptr) return;
  auto panes = std::make_shared<ScriptPaneCommands>(control_->managedObjectContext(), interface.storedObjects(),
                                                    control_->dataLibrary());
  // The interface is made the owner of the handlers as the last step, after addTo has used them;
  // otherwise they would end with this function.
  panes->addTo(interface.commands());
  interface.keepHandlerOwner(std::move(panes));
}

// Ends the program once waiting alerts have had their turn: first the queue that belongs to no
// window, then the viewer's, then the exit. The second queue is looked up only when the first is
// empty, so sheets added to it meanwhile are waited for too. exit copies the service and the code
// instead of capturing this. The guarded pointer turns null if the viewer is destroyed during the
// wait, and the exit then follows directly.
void ApplicationControlGUI::terminate(int exitCode) {
  auto exit = [exitCode, end = services_.exit] { end(exitCode); };
  QPointer<QWidget> viewer = mainWindow();
  SheetQueue::forWindow(nullptr).whenEmpty([viewer, exit] {
    if (viewer) {
      SheetQueue::forWindow(viewer).whenEmpty(exit);
    } else {
      exit();
    }
  });
}

// ---- Menu actions ----

void ApplicationControlGUI::showTessivaneViewer() {
  if (control_ == nullptr || control_->persistentStore() == nullptr) return;
  if (!library_) makeLibraryWindowController();
  QMainWindow* window = library_->window();
  window->show();
  // From here on the provider records the viewer's frame, and showIntroductoryWindow no longer
  // waits.
  viewerShown_ = true;
  window->raise();
  window->activateWindow();
}

// With a control this only asks, since the request can still be called off (see
// terminationCancelled). Without one there is nobody to ask: the window state is written and the
// program ends.
void ApplicationControlGUI::quit() {
  if (control_ == nullptr) {
    willTerminate();
    services_.exit(ApplicationControl::exitCodeStopped);
    return;
  }
  control_->requestTermination();
}

// The viewer takes the focus itself: an editor open in it ends and hands its text on.
bool ApplicationControlGUI::commitEditing() {
  // A viewer without a focused widget has no open editor to end. The answer is true in either
  // case, so this function never stops its caller.
  if (QWidget* window = mainWindow(); window != nullptr && window->focusWidget() != nullptr) window->setFocus(Qt::OtherFocusReason);
  return true;
}

void ApplicationControlGUI::willTerminate() {
  // Written now, because the program may end right after. A failure is logged and does not hold up
  // the exit.
  if (Expected<void> written = windowState_->writeNow(); !written) logError(windowsLogCategory, written.error().description());
}

void ApplicationControlGUI::exitNow(int exitCode) {
  willTerminate();
  services_.exit(exitCode);
}

void ApplicationControlGUI::terminationCancelled() {
  // Closing the viewer asks the program to quit and hides the window, so a quit that is called off
  // has to bring it back. A viewer not made yet is not made for this.
  if (QWidget* window = mainWindow(); window != nullptr && !window->isVisible()) showTessivaneViewer();
}

void ApplicationControlGUI::openAddress(const std::string& address) {
  services_.openUrl(QUrl(QString::fromStdString(address)));
}

void ApplicationControlGUI::hide() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // Windows already hidden or minimised are passed over, so unhideAll brings back only those
    // minimised here, and a window that is still minimised is not listed a second time.
    if (!window->isVisible() || window->isMinimized() || window->windowType() == Qt::Popup) continue;
    hiddenWindows_.emplace_back(window);
    window->showMinimized();
  }
  if (control_ != nullptr) control_->autosave();
}

void ApplicationControlGUI::unhideAll() {
  // The list is emptied before the loop, so the next call starts with what hide gathers from then
  // on. A window destroyed meanwhile has become null and is skipped. Only the minimised bit is
  // cleared, so a window that was also maximised comes back maximised.
  for (const QPointer<QWidget>& window : std::exchange(hiddenWindows_, {})) {
    if (window != nullptr) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  }
}

void ApplicationControlGUI::chooseOptionKey(OptionKey key) {
  // The key is in force at once. Only keeping it for the next start can fail, and that does not
  // undo the choice.
  ModifierMap::setOptionKey(key);
  if (Expected<void> kept = UserDefaults::standard().setObject(optionKeySettingKey, Value(std::string(optionKeySettingText(key))));
      !kept)
    logWarning(windowsLogCategory, "The choice of the Option key is not kept for the next start: " + kept.error().description());
  // Runs after the change, so the texts are made with the new key in force. allWidgets reaches
  // nested widgets too, and so the panes of every window.
  for (QWidget* widget : QApplication::allWidgets())
    if (auto* pane = dynamic_cast<DisplayPane*>(widget)) pane->generateAssistantInfoText();
}

void ApplicationControlGUI::countElements() {
  if (control_ == nullptr || control_->persistentStore() == nullptr) return;
  std::vector<std::shared_ptr<DisplayPane_DisplayManager>> panes = currentCollectionPanes();
  if (panes.empty() || panes.front() == nullptr) return;
  ManagedObject* shown = panes.front()->representedObject().storedObject.get();
  // Only the first visible pane counts. If it shows a single spectrum, this cast gives null and
  // the next line supplies the spectrum's chromatogram. Another kind of object leaves the pointer
  // null, and nothing is logged.
  Chromatogram* chromatogram = dynamic_cast<Chromatogram*>(shown);
  if (const auto* spectrum = dynamic_cast<const SpectrumSingle*>(shown)) chromatogram = spectrum->chromatogram();
  if (chromatogram == nullptr) return;
  for (const std::string& line : StoreDiagnostics::countElements(control_->managedObjectContext(), *chromatogram))
    logInfo(windowsLogCategory, line);
}

void ApplicationControlGUI::testEnvironmentForManagedObject() {
  DisplayPane_DisplayManager* active = mainMenuController_->representedObject();
  // Null is passed on when no pane is active or the pane shows no stored object, so the
  // diagnostics have to accept it.
  const ManagedObject* object = active != nullptr ? active->representedObject().storedObject.get() : nullptr;
  for (const std::string& line : StoreDiagnostics::testEnvironmentForManagedObject(object)) logInfo(windowsLogCategory, line);
}

void ApplicationControlGUI::testResponderChain() {
  QWidget* window = mainWindow();
  if (window == nullptr) return;
  QWidget* focus = window->focusWidget() != nullptr ? window->focusWidget() : window;
  std::vector<std::string> classNames;
  for (Responder* responder : responderChain(focus)) classNames.push_back(demangledClassName(*responder));
  // A focus with no responder in its chain still gives a line, under its Qt class name.
  if (classNames.empty()) classNames.push_back(focus->metaObject()->className());
  for (const std::string& line : responderChainLines(classNames)) logInfo(windowsLogCategory, line);
}

// Two classes A and B give three lines: "First responder class: A", "Next responder class: B" and
// "Next responder class: " with no name. An empty list gives no lines, not even the closing one.
std::vector<std::string> ApplicationControlGUI::responderChainLines(const std::vector<std::string>& classNames) {
  std::vector<std::string> lines;
  if (classNames.empty()) return lines;
  lines.push_back(fmt::format("First responder class: {}", classNames.front()));
  for (std::size_t i = 1; i < classNames.size(); ++i) lines.push_back(fmt::format("Next responder class: {}", classNames[i]));
  // The chain's end is written too, as the responder after the last, which has no class.
  lines.emplace_back("Next responder class: ");
  return lines;
}

void ApplicationControlGUI::showHelp() {
  std::filesystem::path index = helpIndexFile();
  if (std::filesystem::exists(index)) services_.openUrl(QUrl::fromLocalFile(QString::fromStdString(index.string())));
}

void ApplicationControlGUI::importDataFiles() {
  if (control_ == nullptr || control_->persistentStore() == nullptr) return;
  // The viewer and the store file are reached through functions, which read the state when they
  // are called. These hold this object and the control as bare pointers, so both must outlive the
  // import.
  MassDataImportAction::Host host{
      .panels = services_.importPanels,
      .defaults = &UserDefaults::standard(),
      .connections = control_->xpcConnectionsHandle(),
      .libraryWindow = [this] { return mainWindow(); },
      .checkForDataCollections = [control = control_] { control->checkForDataCollections(); },
      .connect = services_.connectToRawforge,
      .makeProgressManager = [] { return ProgressWindowManager::make(ProgressWindowManager::Options::forConnection()); },
      .storeFile = [control = control_] { return control->URLForStore(); },
      .shippedDescriptionsFolder = services_.spectrumDescriptionsFolder,
      .services = control_->services(),
      .addImportWindowController =
          [this](std::shared_ptr<DataImportController> controller) { addImportWindowController(std::move(controller)); },
      .mainQueue = &control_->mainQueue(),
  };
  // The action object lasts for this statement only. Import window controllers that go on after it
  // are kept by addImportWindowController.
  MassDataImportAction(std::move(host)).importDataFiles();
}

void ApplicationControlGUI::importDatabaseSearchFiles() {
  if (control_ == nullptr || control_->persistentStore() == nullptr) return;
  SearchImportAction::Host host{
      .panels = services_.importPanels,
      .defaults = &UserDefaults::standard(),
      .connections = control_->xpcConnectionsHandle(),
      .libraryWindow = [this] { return mainWindow(); },
      .checkForDataCollections = [control = control_] { control->checkForDataCollections(); },
      .connect = services_.connectToIdforge,
      .makeProgressManager = [] { return ProgressWindowManager::make(ProgressWindowManager::Options::forConnection()); },
      .storeFile = [control = control_] { return control->URLForStore(); },
      .services = control_->services(),
      .addImportWindowController =
          [this](std::shared_ptr<DataImportController> controller) { addImportWindowController(std::move(controller)); },
      .mainQueue = &control_->mainQueue(),
  };
  SearchImportAction(std::move(host)).importDatabaseSearchFiles();
}

// Reads control_ without a check; importIonGroups, importMolecularMarkers and importProteins test
// it and the store before they call this.
TextImportAction ApplicationControlGUI::textImportAction() {
  return TextImportAction(TextImportAction::Host{
      .panels = services_.importPanels,
      .defaults = &UserDefaults::standard(),
      .environment = TextTableImportController::Environment{
          .services = control_->services(),
          .saveMainContext = [control = control_] { return control->saveMainContext(); },
          .mainQueue = &control_->mainQueue()},
      .libraryWindow = [this] { return mainWindow(); },
      .checkForDataCollections = [control = control_] { control->checkForDataCollections(); },
      .makeProgressManager = [] { return std::static_pointer_cast<ProgressManager>(ProgressWindowManager::make()); },
      .addImportWindowController =
          [this](std::shared_ptr<DataImportController> controller) { addImportWindowController(std::move(controller)); },
  });
}

void ApplicationControlGUI::importIonGroups() {
  if (control_ != nullptr && control_->persistentStore() != nullptr) textImportAction().importIonGroups();
}

void ApplicationControlGUI::importMolecularMarkers() {
  if (control_ != nullptr && control_->persistentStore() != nullptr) textImportAction().importMolecularMarkers();
}

void ApplicationControlGUI::importProteins() {
  if (control_ != nullptr && control_->persistentStore() != nullptr) textImportAction().importProteins();
}

// As with textImportAction, the caller has to have checked control_.
ExchangeImportActions ApplicationControlGUI::exchangeImportActions() {
  return ExchangeImportActions(ExchangeImportActions::Host{
      .panels = services_.importPanels,
      .services = control_->services(),
      .mainWindow = [this] { return mainWindow(); },
      .saveMainContext = [control = control_] { return control->saveMainContext(); },
      .makeProgressManager = [] { return std::static_pointer_cast<ProgressManager>(ProgressWindowManager::make()); },
      .mainQueue = &control_->mainQueue(),
  });
}

void ApplicationControlGUI::importXML() {
  if (control_ != nullptr && control_->persistentStore() != nullptr) exchangeImportActions().importXML();
}

void ApplicationControlGUI::importRuvTxt() {
  if (control_ != nullptr && control_->persistentStore() != nullptr) exchangeImportActions().importRuvTxt();
}

// Keeps an import window's controller until it closes: the set holds it and the close handler lets
// it go. The handler finds the controller by address; capturing the shared pointer would make the
// controller hold itself. Erasing may drop the last hold, so whoever calls the handler must not
// rely on the controller afterwards.
void ApplicationControlGUI::addImportWindowController(std::shared_ptr<DataImportController> controller) {
  controller->setCloseHandler([this](DataImportController& closed) {
    std::erase_if(importWindowControllers_, [&closed](const auto& held) { return held.get() == &closed; });
  });
  importWindowControllers_.insert(std::move(controller));
}

UserDefaultsController& ApplicationControlGUI::sharedUserDefaultsController() {
  // One controller serves the task panel, the residue library and the preferences, made when the
  // first of them asks. They are given its address, so it has to outlive them.
  if (!userDefaultsController_) userDefaultsController_ = std::make_unique<UserDefaultsController>(UserDefaults::standard());
  return *userDefaultsController_;
}

// Walks from the viewer to the current collection, its pane arrangement and the grid showing it.
// Any of these steps may be missing, and then the list is empty.
std::vector<std::shared_ptr<DisplayPane_DisplayManager>> ApplicationControlGUI::currentCollectionPanes() const {
  DataCollection* collection = library_ ? library_->currentDataCollection() : nullptr;
  PaneArrangement* arrangement = collection != nullptr ? PaneArrangement::of(collection) : nullptr;
  PaneGridHost* grid = arrangement != nullptr ? arrangement->graphicViewController() : nullptr;
  if (grid == nullptr) return {};
  return grid->visibleViewControllersArray();
}

// The same walk as in currentCollectionPanes, ending at the active pane. Null means that some
// step, the pane included, is missing.
DisplayPane_DisplayManager* ApplicationControlGUI::activePaneOfCurrentCollection() const {
  DataCollection* collection = library_ ? library_->currentDataCollection() : nullptr;
  PaneArrangement* arrangement = collection != nullptr ? PaneArrangement::of(collection) : nullptr;
  PaneGridHost* grid = arrangement != nullptr ? arrangement->graphicViewController() : nullptr;
  DisplayPane* pane = grid != nullptr ? grid->activeView() : nullptr;
  return pane != nullptr ? pane->displayManager() : nullptr;
}

TaskPanelController& ApplicationControlGUI::taskPanelController() {
  if (!taskPanelController_) {
    // The context, delegate and queue are taken from control_ as it is at the first call and are
    // not renewed later; the active pane is asked for anew each time.
    TaskPanelController::Environment environment{
        .context = control_ != nullptr ? &control_->managedObjectContext() : nullptr,
        .defaults = &UserDefaults::standard(),
        .defaultsController = &sharedUserDefaultsController(),
        .kinds = &PaneKindRegistry::shared(),
        .activePane = [this] { return activePaneOfCurrentCollection(); },
        .presentAlert = [this](const AlertRequest& alert, QWidget*) { services_.presentAlert(alert, nullptr, {}); },
        .delegate = control_,
        .makeProgressWindow = [] { return std::shared_ptr<ProgressManager>(ProgressWindowManager::make()); },
        .mainQueue = control_ != nullptr ? &control_->mainQueue() : nullptr,
    };
    taskPanelController_ = std::make_unique<TaskPanelController>(std::move(environment));
  }
  return *taskPanelController_;
}

void ApplicationControlGUI::showTasksPanel() {
  // Checked before the controller is made, since one made without a control would hold null for
  // its context and queue.
  if (control_ == nullptr || control_->persistentStoreCoordinator() == nullptr) return;
  taskPanelController().showWindow();
}

void ApplicationControlGUI::makeResidueLibraryWindow() {
  ResidueLibrary* library = control_ != nullptr ? control_->residueLibrary() : nullptr;
  // Without a residue library nothing is made, so a later call can try again; once the window is
  // made, further calls change nothing.
  if (library == nullptr || residueLibraryController_) return;
  // The editor has to exist first, because loadSequenceCodes returns at once without it. The
  // window services get it after its codes are loaded, so no window is handed an editor without
  // them.
  sequenceFieldEditor_ = std::make_unique<SequenceEntryFieldEditor>();
  loadSequenceCodes();
  windowServices_->setSequenceFieldEditor(sequenceFieldEditor_.get());
  windowServices_->setCurrentDataCollectionSource(
      [this] { return library_ ? library_->currentDataCollection() : nullptr; });
  residueLibraryController_ = std::make_unique<ResidueLibraryController>(ResidueLibraryController::Environment{
      .library = library,
      .defaults = &UserDefaults::standard(),
      .defaultsController = &sharedUserDefaultsController(),
      .chooseFileToOpen = ResidueLibraryController::openPanel(),
      .chooseFileToSave = ResidueLibraryController::savePanel(),
      .presentAlert = [this](const AlertRequest& alert, QWidget* window) { services_.presentAlert(alert, window, {}); },
      .runModalAlert = [this](const AlertRequest& alert) { services_.runModalAlert(alert); },
      .reloadSequenceCodes = [this] { loadSequenceCodes(); },
      .currentDataCollection = [this] { return library_ ? library_->currentDataCollection() : nullptr; },
  });
}

// Also serves the residue library controller as its reloadSequenceCodes, so it takes the active
// codes anew on each call.
void ApplicationControlGUI::loadSequenceCodes() {
  ResidueLibrary* library = control_ != nullptr ? control_->residueLibrary() : nullptr;
  if (library == nullptr || !sequenceFieldEditor_) return;
  const ActiveCodes codes = library->activeCodes();
  sequenceFieldEditor_->setUpActiveCodeArray(codes.shortCodes, codes.longCodes);
}

void ApplicationControlGUI::showResidueLibraryWindow() {
  makeResidueLibraryWindow();
  if (residueLibraryController_) residueLibraryController_->showWindow();
}

void ApplicationControlGUI::showPreferenceWindow() {
  // A controller whose release is still pending is used again; the release then finds its window
  // visible and leaves it.
  if (!preferenceController_) {
    PreferenceWindowController::Environment environment{
        .defaults = &UserDefaults::standard(),
        .defaultsController = &sharedUserDefaultsController(),
        .notifications = &NotificationCenter::defaultCenter(),
        .panes = CurrentCollectionPanes([this] { return currentCollectionPanes(); }, &PaneKindRegistry::shared()),
        .recalculation = {.delegate = control_,
                          .mainQueue = control_ != nullptr ? &control_->mainQueue() : nullptr,
                          .presentAlert = [this](const AlertRequest& alert) { presentAlert(alert, [](std::int64_t) {}); }},
        .applyAppearance = [] { Appearance::shared().applyDefaults(UserDefaults::standard()); },
        .chooseColor = {},
        .windowWillClose = [this] { releasePreferenceController(); },
    };
    preferenceController_ = std::make_unique<PreferenceWindowController>(std::move(environment));
  }
  QWidget* window = preferenceController_->preferenceWindow();
  window->show();
  window->raise();
  window->activateWindow();
}

// Called from the controller's own windowWillClose, so it must not destroy the controller right
// away: that would pull it from under the code still running in it. The release is put off
// instead, on the timer from the services if one was given.
void ApplicationControlGUI::releasePreferenceController() {
  DelayedTaskScheduler& timer = services_.releaseTimer ? *services_.releaseTimer : delayedTasks_;
  // Used later only for comparison and not dereferenced, as the controller may be gone by then.
  const PreferenceWindowController* closing = preferenceController_.get();
  timer.scheduleAfter(preferenceControllerRelease, [this, closing] {
    // A controller shown again meanwhile, or one made after, stays.
    if (preferenceController_.get() != closing || preferenceController_ == nullptr) return;
    if (preferenceController_->preferenceWindow()->isVisible()) return;
    preferenceController_.reset();
  });
}

// The introduction stands over the viewer: asked for before the store is loaded (the viewer comes
// with the store), it waits for the viewer.
void ApplicationControlGUI::showIntroductoryWindow() {
  // Until the viewer is shown the wish is only noted; showViewer then calls this function again.
  if (!viewerShown_) {
    introductionWaitsForViewer_ = true;
    return;
  }
  introductionWaitsForViewer_ = false;
  if (!introductoryWindowController_) {
    introductoryWindowController_ = std::make_unique<IntroWindowController>(IntroWindowController::Environment{
        .defaults = &UserDefaults::standard(),
        .openUrl = services_.openUrl,
        // Later: the window's own button is what asks, and it goes with the controller.
        .windowDidClose = [this] {
          delayedTasks_.scheduleAfter(std::chrono::nanoseconds::zero(), [this] { introductoryWindowController_.reset(); });
        },
    });
  }
  QWidget* window = introductoryWindowController_->window();
  // The position is the difference of the two centres. On an available area of 1920 by 1080 at the
  // origin, with centre 959, 539, a window of 600 by 400, with centre 299, 199, goes to 660, 340.
  // The size is read before the window is shown, so it has to be settled by now.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    window->move(screen->availableGeometry().center() - window->rect().center());
  window->show();
  window->raise();
  window->activateWindow();
}

// Goes one level up from the program's folder: a program in /opt/app/bin gives
// /opt/app/share/tessivane/help/index.html. The path is only built here; callers check that the
// file exists.
std::filesystem::path ApplicationControlGUI::helpIndexFile() {
  std::filesystem::path programFolder = QCoreApplication::applicationDirPath().toStdString();
  return programFolder.parent_path() / "share" / "tessivane" / "help" / "index.html";
}

std::filesystem::path ApplicationControlGUI::shippedSpectrumDescriptionsFolder() {
  const std::filesystem::path programFolder = QCoreApplication::applicationDirPath().toStdString();
  // The folder beside the program wins over the one under share. The error_code form of the test
  // does not throw, so a place that cannot be read counts as no folder and the next is tried. With
  // neither, the path is empty.
  for (const std::filesystem::path& folder :
       {programFolder / "spectrum-descriptions",
        programFolder.parent_path() / "share" / "tessivane" / "spectrum-descriptions"}) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return folder;
  }
  return {};
}

// ---- Restoration ----

void ApplicationControlGUI::restoreWindows() {
  // Set before the loop, so an entry that fails does not make showViewer restore the windows again
  // later.
  windowsRestored_ = true;
  for (const RestorableWindow& saved : windowState_->read()) {
    // An entry that cannot be restored ends in a logged warning, and the loop goes on. The frame
    // is applied after the window's state, and only if it is still on a screen; otherwise the
    // window keeps the geometry it has.
    restoreWindowWithIdentifier(saved.identifier, saved.state, [frame = saved.frame](QWidget* window,
                                                                                     std::optional<Error> error) {
      if (error) {
        logWarning(windowsLogCategory, error->description());
        return;
      }
      if (liesOnAScreen(frame)) window->setGeometry(frame);
    });
  }
}

void ApplicationControlGUI::restoreWindowWithIdentifier(const std::string& identifier, const Value::Dictionary& state,
                                                        const RestorationCompletion& completion) {
  // The viewer is the one window restored here. It is made if needed but not shown, which is left
  // to showViewer. The completion is called once on each path: with the window, or with null and
  // an error.
  if (identifier == viewerIdentifier && control_ != nullptr && control_->persistentStore() != nullptr) {
    if (!library_) makeLibraryWindowController();
    if (QWidget* window = mainWindow()) {
      restoreRestorableStateOfWindow(*window, state);
      completion(window, std::nullopt);
      return;
    }
  }
  completion(nullptr, customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), restorationErrorCode,
                                                            "Error in restoring the application window."));
}

// Null until the library window has been made, so callers have to check. A window returned here
// may still be hidden.
QWidget* ApplicationControlGUI::mainWindow() const { return library_ ? library_->window() : nullptr; }

// A question the removal needs answered before it goes on: the alert runs modally, in a loop of its
// own, with the box that stops the question from being asked again.
bool ApplicationControlGUI::confirmCollectionRemoval(const std::string& question, bool& suppress) {
  Alert alert(mainWindow());
  alert.setAlertStyle(Alert::Style::warning);
  alert.setMessageText(QString::fromStdString(question));
  alert.addButtonWithTitle(QStringLiteral("OK"));
  alert.addButtonWithTitle(QStringLiteral("Cancel"));
  auto* box = new QCheckBox(QStringLiteral("Do not ask again"));
  alert.setAccessoryView(box);
  alert.setWindowModality(Qt::ApplicationModal);
  const int response = alert.exec();
  // The box is read whichever button was pressed, so suppress can come back true together with a
  // false answer. The caller has to decide what that pair means.
  suppress = box->isChecked();
  return response == Alert::firstButtonReturn;
}

// Makes the library window without showing it. The callers check control_ and its store, which are
// used here without a check. exportActions_ and menu_ are handed over by address, so both have to
// outlive the library window.
void ApplicationControlGUI::makeLibraryWindowController() {
  ManagedObjectContext& context = control_->managedObjectContext();
  LibraryWindowViewController::Environment libraryEnvironment{
      .tableOfContent =
          {
              .context = &context,
              .mainQueue = &control_->mainQueue(),
              .dataLibrary = control_->dataLibrary(),
              .userDefaults = &UserDefaults::standard(),
              .applicationUndoManager = [this]() -> UndoManager& { return *undoManager_; },
              .autosave = collectionWindowEnvironment().autosave,
              .confirmRemoval = [this](const std::string& question, bool& suppress) { return confirmCollectionRemoval(question, suppress); },
              .disableSuddenTermination =
                  [control = control_] {
                    ProcessDelegateProtocol& delegate = *control;
                    const std::vector<std::string> reasons = delegate.terminationActivityCounter().activeReasons();
                    // The reason is added only if it is not active yet, so a second removal during
                    // the first does not add it twice.
                    if (std::find(reasons.begin(), reasons.end(), collectionRemovalReason) == reasons.end())
                      delegate.disableSuddenAndAutomaticTermination(std::string(collectionRemovalReason));
                  },
          },
      .invalidateRestorableState = [this] { windowState_->invalidateRestorableState(); },
      .performMenuAction =
          [this](std::string_view selector) {
            // Goes through the menu's action, so an unknown or disabled command does nothing.
            // offersMenuAction below makes the same test, so what it offers can be triggered here.
            if (QAction* item = menu_->action(selector); item != nullptr && item->isEnabled()) item->trigger();
          },
      .offersMenuAction =
          [this](std::string_view selector) {
            const QAction* item = menu_->action(selector);
            return item != nullptr && item->isEnabled();
          },
      .presentAlert =
          [this](const AlertRequest& alert, QWidget* window, std::function<void(std::int64_t)> answer) {
            services_.presentAlert(alert, window, std::move(answer));
          },
      .launchDeletionProgram =
          [control = control_](std::shared_ptr<Operation> after) {
            TidekeeperLaunch::queueAfter(after, control->defaultOperationQueue());
          },
      .exportActions = exportActions_.get(),
  };
  library_ = std::make_unique<LibraryWindowController>(collectionWindowEnvironment(), std::move(libraryEnvironment), *menu_);
  QMainWindow* window = library_->window();
  // Installed before the window is first shown, so its first Show event already marks the state as
  // changed.
  frameWatcher_ = std::make_unique<FrameWatcher>(*windowState_);
  window->installEventFilter(frameWatcher_.get());
  // The viewer opens at every start, so its frame is kept after it was closed too: its close button
  // ends the program, and the window is hidden by the time the state is written.
  windowState_->setProvider(std::string(viewerIdentifier), [this]() -> std::optional<RestorableWindow> {
    // The window is looked up when the state is written, not when the provider is set. A viewer
    // that has not been shown yet gives no entry.
    QWidget* window = mainWindow();
    if (window == nullptr || !viewerShown_) return std::nullopt;
    return RestorableWindow{.identifier = std::string(viewerIdentifier), .frame = window->geometry(),
                            .state = encodeRestorableStateOfWindow(*window)};
  });
}

}  // namespace tessivane
