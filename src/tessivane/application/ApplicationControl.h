// ApplicationControl - the application's delegate, its Qt-free half: the process delegate through
// which shared code reaches the store, and the start-up that opens it.
//
// Start-up, in this order: init() on the main thread makes the store stack, registers the user
// defaults and the archive types, and queues the store block on the default operation queue; the
// store block tests the store (StoreTest, which migrates an older one) and loads it; then the launch block on the main
// queue opens the residue library and shows the viewer through the shell.
// applicationDidFinishLaunching() is called by the GUI once its event loop runs, before or after
// the launch block. Alerts and the end of the program always go through the shell on the main
// thread; the main thread never waits for the store block.
//
// Quitting goes through ApplicationTermination: the application ends once its changes are saved
// and its operations and import connections are done, and starts the deletion program on its way
// out.
//
// The GUI half (menus, windows, restoration) implements ApplicationShell. Made, used and destroyed
// on the main thread, except for the ProcessDelegateProtocol members that say otherwise. Installs
// itself as the process's delegate for its lifetime.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "foundations/ProcessDelegateProtocol.h"
#include "platform/core/Error.h"
#include "platform/io/ProcessLockFile.h"
#include "platform/observe/Subscription.h"
#include "stored/deletion/AbandonedImportRemoval.h"
#include "tessivane/application/ApplicationTermination.h"

namespace tessivane {

class AlertReportSink;
class AlertUserInteraction;
class ApplicationShell;
class ConnectionSet;
class DelayedTaskScheduler;
class DistributedNotificationCenter;
class MainQueue;
class ManagedObjectModel;
class Operation;
class ScriptInterface;
class UserDefaults;

class ApplicationControl final : public ProcessDelegateProtocol {
public:
  struct Point {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Point&, const Point&) = default;
  };

  static constexpr std::string_view sequenceLibraryLoadedNotification = "sequenceLibraryLoaded";
  static constexpr std::string_view remoteObjectsDeleteNotification = "remoteObjectsDelete";
  static constexpr std::string_view tidekeeperName = "Tidekeeper";
  static constexpr Point initialProgressWindowTopLeftPoint{560.0, 880.0};
  // The lock in the store folder that one running application holds; the import services and the
  // deletion program share the store by design and take none.
  static constexpr std::string_view applicationLockFileName = "TessivaneApplication.lock";
  // The exit codes the application ends with when start-up cannot go on.
  static constexpr int exitCodeStopped = 0;
  static constexpr int exitCodeFailed = 1;

  // The delegate over model (the system's model unless a test gives another), reading and
  // writing defaults.
  ApplicationControl(ApplicationShell& shell, std::shared_ptr<const ManagedObjectModel> model,
                     UserDefaults& defaults, MainQueue& mainQueue);
  ~ApplicationControl() override;
  ApplicationControl(const ApplicationControl&) = delete;
  ApplicationControl& operator=(const ApplicationControl&) = delete;

  // ---- Start-up (main thread) ------------------------------------------------------------------
  // Everything up to queueing the store block. When the store stack cannot be made (the
  // application data folder cannot be written), or another running copy of the application holds
  // the store folder's lock, or the lock cannot be taken, the user is told and the shell ends the
  // program with exitCodeFailed, the store untouched.
  void init();
  void applicationDidFinishLaunching();
  bool isLaunching() const { return isLaunching_; }
  // The store block's operation on the default queue; none before init() queued it.
  std::shared_ptr<Operation> storeOperation() const { return storeOperation_; }
  // The deletion program's launch, queued by the launch block after the store block; none before.
  std::shared_ptr<Operation> tidekeeperLaunchOperation() const { return tidekeeperLaunchOperation_; }

  // ---- The process delegate ---------------------------------------------------------------------
  ManagedObjectContext& managedObjectContext() override;
  ApplicationDataContainer* persistentDataContainer() override { return container_.get(); }
  void setPersistentDataContainer(std::shared_ptr<ApplicationDataContainer> container) override;
  DataLibrary* dataLibrary() override { return dataLibrary_.get(); }
  void setDataLibrary(std::shared_ptr<DataLibrary> library) override { dataLibrary_ = std::move(library); }
  // The residue library, once the launch block has opened it.
  ResidueLibrary* residueLibrary() override { return residueLibrary_.get(); }
  ReportSink& reportSink() override;
  // Questions become modal alerts on the main thread, asked from any thread.
  UserInteraction& userInteraction() override;

  // ---- Other accessors ---------------------------------------------------------------------------
  const ManagedObjectModel& managedObjectModel() const { return *model_; }
  // The queue of the main thread the application was made with.
  MainQueue& mainQueue() const { return mainQueue_; }
  // Forwarded to the container (any thread).
  [[nodiscard]] Expected<std::shared_ptr<PersistentStoreCoordinator>> activateReadOnlyStoreCoordinator();
  [[nodiscard]] Expected<void> deactivateReadOnlyStoreCoordinator(std::shared_ptr<PersistentStoreCoordinator> coordinator);
  Point progressWindowTopLeftPoint() const { return progressWindowTopLeftPoint_; }
  void setProgressWindowTopLeftPoint(Point point) { progressWindowTopLeftPoint_ = point; }
  bool debugging() const { return debugging_; }
  void setDebugging(bool debugging) { debugging_ = debugging; }
  std::mutex& debuggingLock() { return debuggingLock_; }
  // The time origin: now on first use; startTimer() sets it to now and the marker to 0.
  std::chrono::system_clock::time_point timer();
  void startTimer();
  std::int64_t timeMarker() const { return timeMarker_; }
  void setTimeMarker(std::int64_t marker) { timeMarker_ = marker; }

  // The open connections to the import services: each import action adds its connection, which
  // leaves the set when it is closed or its service ends. Quitting waits while it is not empty.
  // Thread-safe.
  ConnectionSet& xpcConnections() { return *xpcConnections_; }
  // The same set for the import actions and windows, which may outlive this object: they hold it
  // weakly.
  std::weak_ptr<ConnectionSet> xpcConnectionsHandle() const { return xpcConnections_; }

  // The script interface, made and serving once the store is loaded; none before.
  ScriptInterface* scriptInterface() { return scriptInterface_.get(); }

  // ---- Actions ----------------------------------------------------------------------------------
  // Makes sure the library holds a data collection: when the store has none, a new one is saved and
  // the library told ("dataLibraryChanged"). Main thread; nothing before the store is loaded.
  void checkForDataCollections();
  // Shows the data library folder in the file browser.
  void showStoreFolder();
  // Takes in the info files the deletion program left (RemoteDeletionMerge); the notice
  // "remoteObjectsDelete" runs it. Main thread; nothing before the store is loaded.
  void acceptRemoteDeletions();
  // Saves the main context when it has changes. Does nothing before the store is loaded.
  [[nodiscard]] Expected<void> saveMainContext();
  // File > Save: ends editing and saves the main context; a failure is shown to the user and the
  // changes stay.
  void saveAction();
  // Saves the main context later on its queue when the application is not launching, the store is
  // loaded and neither the main queue nor the default queue holds an operation; a failure is
  // logged only.
  void autosave();
  // Deletes the objects that keep the store from saving, once the user agrees, and tells the
  // outcome (ValidationRecovery).
  void recoverFromValidationError();
  // Opens the project's web site, when the user default names a web address.
  void showOnlineSite();

  // ---- Termination (main thread) ------------------------------------------------------------------
  // Quit, the session's request and SIGTERM: the application ends once its work is saved and done
  // (ApplicationTermination); answered "now" it ends at once, "later" when the wait is over.
  void requestTermination();
  // What the platform asks; the caller ends the program on terminateNow.
  ApplicationTermination::Reply applicationShouldTerminate();
  bool terminationIsPending() const;
  // The end is certain: editing ends and the deletion program starts, on its own, for what was
  // left marked for deletion.
  void applicationWillTerminate();
  // The clock of the termination's wait for import connections (tests advance their own).
  void setTerminationClock(std::function<ApplicationTermination::Clock::time_point()> clock);
  // Where the termination's polls wait; none: the shell's scheduler (tests run them themselves).
  void setTerminationPollScheduler(DelayedTaskScheduler* scheduler) { terminationPollScheduler_ = scheduler; }
  // How the deletion program is started at the end (tests count the starts).
  void setDeletionProgramLauncher(std::function<void()> launcher) { launchDeletionProgram_ = std::move(launcher); }

private:
  class MainThreadRunner;
  struct StartUpQuestion;

  [[nodiscard]] bool lockStoreFolder();
  [[nodiscard]] Expected<void> makeStoreStack();
  void registerDefaults();
  void observeRemoteDeletions();
  void queueStoreBlock();
  void launch();
  // Tells the user what the start found of earlier sessions' imports, once it is taken in.
  void tellSettledImports(const AbandonedImportRemoval::Outcome& outcome);
  void openResidueLibrary();
  void startScriptInterface();
  void queueTidekeeperLaunch();
  void makeTermination();
  void observeMainContextSaves();
  bool storeIsLoading() const;
  bool hasLoadedStore();
  // Runs task on the main queue unless the delegate has gone by then.
  void onMainQueue(std::function<void()> task);

  ApplicationShell& shell_;
  std::shared_ptr<const ManagedObjectModel> model_;
  UserDefaults& defaults_;
  MainQueue& mainQueue_;
  std::shared_ptr<AlertReportSink> reportSink_;
  std::unique_ptr<AlertUserInteraction> userInteraction_;
  std::optional<ProcessLockFile> applicationLock_;
  std::shared_ptr<ConnectionSet> xpcConnections_;
  std::shared_ptr<ApplicationDataContainer> container_;
  std::shared_ptr<DataLibrary> dataLibrary_;
  std::unique_ptr<ResidueLibrary> residueLibrary_;
  std::unique_ptr<DistributedNotificationCenter> distributedCenter_;
  std::unique_ptr<ScriptInterface> scriptInterface_;
  std::shared_ptr<Operation> storeOperation_;
  std::shared_ptr<Operation> tidekeeperLaunchOperation_;
  std::unique_ptr<ApplicationTermination> termination_;
  std::function<ApplicationTermination::Clock::time_point()> terminationClock_;
  std::function<void()> launchDeletionProgram_;
  DelayedTaskScheduler* terminationPollScheduler_ = nullptr;
  Subscription mainContextWillSave_;
  // The start-up's question while it is shown.
  std::shared_ptr<StartUpQuestion> openStartUpQuestion_;
  bool launched_ = false;
  Point progressWindowTopLeftPoint_ = initialProgressWindowTopLeftPoint;
  bool isLaunching_ = true;
  bool debugging_ = false;
  std::mutex debuggingLock_;
  std::optional<std::chrono::system_clock::time_point> timer_;
  std::int64_t timeMarker_ = 0;
  // Tasks queued for the main thread hold this weakly: they do nothing once the delegate is gone.
  std::shared_ptr<ApplicationControl*> alive_;
};

}  // namespace tessivane
