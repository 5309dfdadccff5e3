// ApplicationControl - the application's delegate: the store stack and the start-up around it.
#include "tessivane/application/ApplicationControl.h"

#include <future>
#include <utility>

#include <fmt/core.h>

#include "foundations/ApplicationDataContainer.h"
#include "foundations/DataLibrary.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessAlias.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "foundations/StoreModelRegistry.h"
#include "foundations/StoreStartup.h"
#include "foundations/StoreTest.h"
#include "numerics/chemistry/ChemistryArchiveTypes.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/core/ApplicationPaths.h"
#include "platform/core/Fatal.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/io/FileReference.h"
#include "platform/ipc/ConnectionSet.h"
#include "platform/ipc/DistributedNotificationCenter.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DataCollection.h"
#include "stored/DataLibraryChanged.h"
#include "stored/StoredArchiveTypes.h"
#include "stored/deletion/AbandonedImportRemoval.h"
#include "tessivane/application/EndedImportSettlement.h"
#include "stored/quantification/LinkActionLaunch.h"
#include "stored/runs/ChromatogramModelRebuild.h"
#include "tessivane/application/AlertReportSink.h"
#include "tessivane/application/AlertUserInteraction.h"
#include "tessivane/application/ApplicationShell.h"
#include "tessivane/application/IncompatibleStoreQuestion.h"
#include "tessivane/application/LogCategory.h"
#include "tessivane/application/OnlineSite.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/application/RemoteDeletionMerge.h"
#include "tessivane/application/ScriptInterface.h"
#include "tessivane/application/SaveFailureReport.h"
#include "tessivane/application/TidekeeperLaunch.h"
#include "tessivane/application/ValidationRecovery.h"
#include "exchange/EntityExchangeFamily.h"
#include "exchange/RuvTxtEntityReaders.h"

namespace tessivane {
namespace {

// Builds the store stack at the start, tests and loads the store on the default operation queue,
// and wires the application's services to the shell. Control runs from init through the store
// block to launch, which is back on the main queue; MainThreadRunner carries tasks there and drops
// them once the delegate is gone. The order matters: folder lock, store stack, registrations,
// store block, then the viewer. Saving and quitting work on the container's view context, and
// quitting is decided by an ApplicationTermination whose callbacks lead back into this class.
constexpr std::string_view storeOpeningFailure =
    "Fatal error when starting the application. The store could not be opened.";

// The user's own residue library file, when the default names one that is still there.
std::optional<std::filesystem::path> userResidueLibraryFile(const UserDefaults& defaults) {
  std::optional<Value> stored = defaults.objectForKey(ResidueLibrary::userDefaultsKey);
  if (!stored) return std::nullopt;
  Expected<FileReference> reference = FileReference::fromValue(*stored);
  // A stored value that cannot be read as a file reference is worth a log line, whereas a readable
  // one whose file no longer resolves is passed over quietly below. Either way the caller opens
  // the default library.
  if (!reference) {
    logWarning(applicationLogCategory, fmt::format("The user default \"{}\" names no file: {}",
                                                   ResidueLibrary::userDefaultsKey, reference.error().description()));
    return std::nullopt;
  }
  Expected<std::filesystem::path> file = reference->resolve();
  if (!file) return std::nullopt;
  return *file;
}


}  // namespace

// The start-up's question whether to remove old data, answered once: by the user, or as "stop" by
// a quit while it is open. Answered on the main thread; the store block waits for it.
struct ApplicationControl::StartUpQuestion {
  std::promise<bool> answer;
  // A plain flag without a lock, because set and the test in requestTermination both belong to the
  // main thread.
  bool answered = false;

  void set(bool removeOldData) {
    // The first answer wins. A promise throws when it is set twice, and that could happen here: a
    // quit answers false while the alert is open, and the alert's own response may still arrive.
    if (std::exchange(answered, true)) return;
    answer.set_value(removeOldData);
  }
};

// Runs tasks on the main queue for a delegate that may be gone by then. Copies may be used from
// any thread.
class ApplicationControl::MainThreadRunner {
public:
  // Keeps the token weakly, so that a runner held by the store block or a listener does not make a
  // departed delegate look alive.
  MainThreadRunner(MainQueue& queue, const std::shared_ptr<ApplicationControl*>& alive)
      : queue_(&queue), alive_(alive) {}

  void operator()(std::function<void(ApplicationControl&)> task) const {
    // Captures the token and the task but not the runner, which may be gone when the queue gets to
    // this.
    queue_->post([alive = alive_, task = std::move(task)] {
      // Locking keeps the token and not the delegate itself, so the delegate has to be destroyed
      // on the thread that runs these tasks; otherwise it could go away in the middle of one.
      if (std::shared_ptr<ApplicationControl*> control = alive.lock()) task(**control);
    });
  }

private:
  MainQueue* queue_;
  std::weak_ptr<ApplicationControl*> alive_;
};

ApplicationControl::ApplicationControl(ApplicationShell& shell, std::shared_ptr<const ManagedObjectModel> model,
                                       UserDefaults& defaults, MainQueue& mainQueue)
    : shell_(shell),
      model_(std::move(model)),
      defaults_(defaults),
      mainQueue_(mainQueue),
      reportSink_(std::make_shared<AlertReportSink>(shell, mainQueue)),
      userInteraction_(std::make_unique<AlertUserInteraction>(shell, mainQueue)),
      xpcConnections_(std::make_shared<ConnectionSet>()),
      terminationClock_([] { return ApplicationTermination::Clock::now(); }),
      launchDeletionProgram_([] { ignoreResult(TidekeeperLaunch::launch(), "a failed start is logged; the marks wait for the next start"); }),
      alive_(std::make_shared<ApplicationControl*>(this)) {
  // Done in the body, when the members are made, since from here on others can reach this object
  // through ProcessAlias.
  ProcessAlias::setDelegate(this);
  makeTermination();
}

ApplicationControl::~ApplicationControl() {
  // Goes first: tasks still waiting in the main queue find the token gone and do nothing, while
  // the members they would use are taken down below.
  alive_.reset();
  // Its callbacks capture this and use the shell, the container and the report sink, so it ends
  // ahead of them.
  termination_.reset();
  mainContextWillSave_.cancel();
  scriptInterface_.reset();
  // Disconnected and not just released, because the store block shares the sink and may outlive
  // this object; what it reports afterwards goes to the log.
  reportSink_->disconnect();
  userInteraction_->disconnect();
  distributedCenter_.reset();
  // The factories set in init hold a reference to the shell, so both are cleared before the shell
  // can go away.
  LinkActionLaunch::setProgressDisplayFactory(services(), nullptr);
  setProgressWindowFactory(services(), nullptr);
  // Another delegate may have been set in the meantime; that one is left in place.
  if (ProcessAlias::delegate() == this) ProcessAlias::setDelegate(nullptr);
}

// ---- Start-up --------------------------------------------------------------------------------------

void ApplicationControl::init() {
  // Holds autosave off until applicationDidFinishLaunching clears it.
  isLaunching_ = true;
  // The order is essential: without the lock makeStoreStack is not even tried, so a second copy
  // touches nothing of the store.
  if (!lockStoreFolder() || !makeStoreStack()) {
    // Ending goes through the main queue, as the report sink's alerts do, and init itself returns
    // at once.
    onMainQueue([this] { shell_.terminate(exitCodeFailed); });
    return;
  }
  // Comes before the steps that read settings: opening the residue library and the question
  // whether to show the introductory window.
  registerDefaults();
  // The store test migrates an older store to this model along the known steps.
  services().registry<StoreModelRegistry>().registerModel(model_);
  // The model registers the value transformers of its attributes; the archived value types are
  // registered here. Archives name our own type tags only, so no class names need mapping.
  registerStoredArchiveTypes();
  registerChemistryArchiveTypes();
  // The readers and writers of the exchange documents (ruvXML, ruvTxt) of every entity.
  registerEntityExchangeFamily(services());
  registerRuvTxtEntityReaders(services());
  // The quantifications the link actions start report to progress windows.
  LinkActionLaunch::setProgressDisplayFactory(services(), [&shell = shell_] { return shell.makeProgressManager(); });
  // The operations that make their progress window themselves (makeProgressWindowManagerOnMainThread).
  setProgressWindowFactory(services(), [&shell = shell_] { return shell.makeProgressManager(); });
  // A notice may arrive before the store is loaded; acceptRemoteDeletions then returns without
  // doing anything.
  observeRemoteDeletions();
  // Last, because the block runs on another thread as soon as it is queued and works with the
  // types and factories registered above.
  queueStoreBlock();
}

// Two applications writing one store would lose each other's changes: a second copy says who has
// the store and ends before it makes or opens anything in it. The system drops the lock of a copy
// that ended, however it ended, so a lock file left behind is taken over.
bool ApplicationControl::lockStoreFolder() {
  // The lock file lies in the store's own folder, so copies working on different stores do not
  // hinder each other.
  Expected<std::filesystem::path> folder = ApplicationDataContainer::defaultDirectoryURL();
  if (!folder) return false;  // reported by the container
  const std::filesystem::path file = *folder / applicationLockFileName;
  // There are three outcomes: an error when the lock cannot be tried, HeldElsewhere when another
  // copy has it, and the lock itself. The first two both report and return false.
  Expected<ProcessLockFile::Outcome> outcome = ProcessLockFile::acquire(file);
  if (!outcome) {
    logError(applicationLogCategory, outcome.error().description());
    reportSink().report(Report{ReportStyle::critical, "The store could not be locked for this copy of Tessivane.",
                               fmt::format("{}. The store is not opened.", outcome.error().message()),
                               outcome.error()});
    return false;
  }
  if (const auto* held = std::get_if<ProcessLockFile::HeldElsewhere>(&*outcome)) {
    // The process number is optional. With 412 the text reads "Tessivane (process 412)", without
    // one it speaks of another copy.
    const std::string holder = held->processID ? fmt::format("Tessivane (process {})", *held->processID)
                                               : std::string("Another copy of Tessivane");
    logError(applicationLogCategory, fmt::format("{} holds the lock \"{}\"", holder, file.string()));
    reportSink().report(Report{
        ReportStyle::critical, "The store is in use by another running copy of Tessivane.",
        fmt::format("{} has the store in \"{}\" open. Two copies writing one store can lose each other's changes, "
                    "so this copy quits without opening it.",
                    holder, folder->string()),
        std::nullopt});
    return false;
  }
  // Moved into the member so that the lock outlasts this function; a local one would be released
  // on return and leave the store open to a second copy.
  applicationLock_.emplace(std::move(std::get<ProcessLockFile>(*outcome)));
  return true;
}

Expected<void> ApplicationControl::makeStoreStack() {
  // A folder that cannot be made is reported by the container itself.
  if (Expected<std::filesystem::path> directory = ApplicationDataContainer::defaultDirectoryURL(); !directory)
    return unexpected(directory.error());
  // The qualified name is needed: inside the class, makeStoreStack alone would find this method
  // and not the free function.
  Expected<StoreStack> stack = tessivane::makeStoreStack(model_);
  if (!stack) {
    logError(applicationLogCategory, stack.error().description());
    presentErrorWithMessage(stack.error(), std::string(storeOpeningFailure), reportSink());
    return unexpected(stack.error());
  }
  // Has to stand before the move below, which empties stack->container.
  lendServicesToStoreOf(*stack->container);
  container_ = std::move(stack->container);
  dataLibrary_ = std::move(stack->dataLibrary);
  // Needs container_ to be set, since it observes that container's view context.
  observeMainContextSaves();
  return {};
}

void ApplicationControl::registerDefaults() {
  // Unreadable settings do not stop the start, and the registered defaults below are set in either
  // case.
  if (Expected<void> loaded = defaults_.load(); !loaded) {
    logWarning(applicationLogCategory,
               fmt::format("{}; the user's settings start afresh", loaded.error().description()));
  }
  defaults_.registerDefaults(RegisteredDefaults::dictionary());
}

// The notice arrives on the listener's thread; the pass runs on the main thread.
void ApplicationControl::observeRemoteDeletions() {
  // Neither failure in this method ends the start: the application works on, and the log says that
  // it will not hear of remote deletions.
  Expected<std::filesystem::path> folder = DistributedNotificationCenter::defaultSocketFolder();
  if (!folder) {
    logWarning(applicationLogCategory,
               fmt::format("Remote deletions will not be heard of: {}", folder.error().description()));
    return;
  }
  distributedCenter_ = std::make_unique<DistributedNotificationCenter>(*folder);
  // The observer captures this runner and not the delegate, because a notice can arrive on the
  // listener's thread while the delegate is going away.
  MainThreadRunner onMain(mainQueue_, alive_);
  Expected<std::uint64_t> observer = distributedCenter_->addObserver(
      std::string(remoteObjectsDeleteNotification), std::string(tidekeeperName),
      [onMain](const DistributedNotification&) {
        onMain([](ApplicationControl& control) { control.acceptRemoteDeletions(); });
      });
  if (!observer) {
    logWarning(applicationLogCategory,
               fmt::format("Remote deletions will not be heard of: {}", observer.error().description()));
  }
}

void ApplicationControl::acceptRemoteDeletions() {
  // Reached for each notice, also while the store block is still at work; without a loaded store
  // there is no context to merge into.
  if (!container_ || persistentStore() == nullptr) return;
  RemoteDeletionMerge(managedObjectContext(), this, reportSink()).acceptRemoteDeletions(container_->temporaryFolderURL());
}

// The store block runs on the default queue and hands everything it shows or ends to the main
// queue. It keeps its own references to the store stack and reaches the delegate only through
// main-queue tasks, so it may outlive the delegate at exit.
void ApplicationControl::queueStoreBlock() {
  MainThreadRunner onMain(mainQueue_, alive_);
  // Runs on the store block's thread and blocks there. On the main thread it would wait for
  // itself, since the alert and its answer both need the main queue.
  auto askToRemoveOldData = [onMain] {
    auto answer = std::make_shared<StartUpQuestion>();
    std::future<bool> future = answer->answer.get_future();
    onMain([answer](ApplicationControl& control) {
      // Remembered so that requestTermination can answer in the user's place while the alert is
      // open.
      control.openStartUpQuestion_ = answer;
      control.shell_.presentAlert(IncompatibleStoreQuestion::alert(OnlineSite::address(control.defaults_)),
                                  [answer](std::int64_t response) {
                                    // One particular button means "remove"; any other response
                                    // counts as no, so the old data stays.
                                    answer->set(response == IncompatibleStoreQuestion::removeOldDataResponse);
                                  });
    });
    try {
      return future.get();
    } catch (const std::future_error&) {
      return false;  // the application went away without an answer
    }
  };
  StoreTest::Host host{
      .askToRemoveOldData = std::move(askToRemoveOldData),
      .showStoreFolder = [onMain] { onMain([](ApplicationControl& control) { control.showStoreFolder(); }); },
      .openMigrationProgress = [&shell = shell_] { return shell.makeProgressManager(); },
      .chromatogramModelRebuild = &rebuildChromatogramModelsInContext,
      .reports = reportSink_.get(),
  };
  // Posts the request and returns at once, so the block has to return by itself after each call.
  auto terminate = [onMain](int exitCode) {
    onMain([exitCode](ApplicationControl& control) { control.shell_.terminate(exitCode); });
  };
  // sink is not used by name inside the block, but it must stay in the capture: host.reports is a
  // bare pointer, and this reference keeps its target alive when the delegate goes first.
  auto block = [onMain, terminate, host = std::move(host), services = services(), container = container_,
                library = dataLibrary_, model = model_, sink = reportSink_ /* host.reports points into it */] {
    StoreTest test(services, container->URLForStore(), library->URLForMassSpectrometryDataFolder(), model, container,
                   host);
    // Runs before loading because the test may have to migrate an older store or ask about
    // removing its data. A deliberate stop and a failure end with different exit codes.
    switch (test.testStore()) {
      case StoreTest::Outcome::stop:
        terminate(exitCodeStopped);
        return;
      case StoreTest::Outcome::failed:
        terminate(exitCodeFailed);
        return;
      case StoreTest::Outcome::loadStore:
        break;
    }
    if (!loadStoreUnlessLoaded(*container)) {
      terminate(exitCodeFailed);  // once the fatal alert has been answered
      return;
    }
    // Before this application starts any import, what earlier sessions' imports left goes, and what
    // they completed unheard of is kept and told.
    auto leftovers = std::make_shared<AbandonedImportRemoval::Outcome>(EndedImportSettlement::settleLeftovers(
        services, AbandonedImportRemoval::UnnamedFolders::remove, AbandonedImportRemoval::KeptImports::ofAnyProcess()));
    // One task does both, so the imports are told of after launch has asked for the viewer. If the
    // delegate has gone by then, neither happens.
    onMain([leftovers](ApplicationControl& control) {
      control.launch();
      control.tellSettledImports(*leftovers);
    });
  };
  // Kept as a member because queueTidekeeperLaunch makes its operation depend on it and
  // storeIsLoading reads it.
  storeOperation_ = std::make_shared<BlockOperation>(std::move(block));
  if (Expected<void> added = defaultOperationQueue().addOperation(storeOperation_); !added)
    fatalError(added.error().description());
}

void ApplicationControl::tellSettledImports(const AbandonedImportRemoval::Outcome& outcome) {
  // The outcome is taken in every time; whether the user hears of it is decided afterwards from
  // the summary.
  const EndedImportSettlement::Summary summary = EndedImportSettlement::takeIn(services(), outcome);
  if (!summary.isWorthTelling()) return;
  reportSink_->report(Report{.style = ReportStyle::informational,
                             .messageText = "Imports of the last session ended before the application heard of their end.",
                             .informativeText = EndedImportSettlement::informativeText(summary),
                             .error = std::nullopt});
}

void ApplicationControl::launch() {
  // Ends storeIsLoading, which the termination asks through its host.
  launched_ = true;
  // Opened before the notification goes out, so observers that respond to it find the library in
  // place.
  openResidueLibrary();
  NotificationCenter::defaultCenter().post(std::string(sequenceLibraryLoadedNotification), this);
  queueTidekeeperLaunch();
  startScriptInterface();
  // The viewer comes last, when the library is open and the script interface has been set up.
  shell_.showViewer();
}

void ApplicationControl::startScriptInterface() {
  // A second call keeps the interface that exists, with its socket and the commands the shell was
  // given.
  if (scriptInterface_) return;
  scriptInterface_ = std::make_unique<ScriptInterface>(*this, mainQueue_, shell_.delayedTaskScheduler());
  // A new collection is first offered to the shell's table of contents. If the shell answers
  // false, the change is announced by a notification queued for idle time.
  scriptInterface_->dataLibraryCommands().setCollectionAnnouncer([this](DataCollection& collection) {
    if (!shell_.addToTableOfContent(collection))
      enqueueDataLibraryChangedWhenIdle(dataLibrary(), {collection.objectID()});
  });
  // Handed over before serving is tried, so the shell has the interface even when the socket
  // cannot be served.
  shell_.scriptInterfaceStarted(*scriptInterface_);
  const std::filesystem::path storeFolder = applicationDataFolder();
  Expected<std::filesystem::path> socketFolder = DistributedNotificationCenter::defaultSocketFolder();
  // A missing socket folder and a failed start of serving become one error, handled once below.
  Expected<void> serving = socketFolder ? scriptInterface_->startServing(*socketFolder, storeFolder)
                                        : Expected<void>(unexpected(socketFolder.error()));
  if (serving) return;
  // The application works on without scripts; the user is told, since a script then fails.
  logWarning(applicationLogCategory, fmt::format("Scripts are not served: {}", serving.error().message()));
  reportSink().report(Report{
      ReportStyle::warning, "Scripts cannot reach this copy of Tessivane.",
      fmt::format("{}. tessivane-script cannot drive the store in \"{}\" until Tessivane is started again.",
                  serving.error().message(), storeFolder.string()),
      serving.error()});
}

void ApplicationControl::openResidueLibrary() {
  // Opens the library once; later calls keep the one in use.
  if (residueLibrary_) return;
  residueLibrary_ = std::make_unique<ResidueLibrary>(dataLibrary_->URLforLibraryFolder(), defaults_, reportSink());
  auto notify = [this](const std::string& message) {
    // An empty message means there is nothing to tell, so no alert is made.
    if (message.empty()) return;
    // Capturing this is sound inside the task because onMainQueue drops it when the delegate is
    // gone.
    onMainQueue([this, message] {
      shell_.presentAlert(AlertRequest{.style = ReportStyle::warning, .messageText = message, .buttons = {"OK"}},
                          [](std::int64_t) {});
    });
  };
  // The user's own file takes precedence; without a usable one the default library is opened, with
  // the same way of telling messages.
  if (std::optional<std::filesystem::path> file = userResidueLibraryFile(defaults_)) {
    residueLibrary_->openLibraryFileURLWithUserNotification(*file, notify);
  } else {
    residueLibrary_->openDefaultLibrary(notify);
  }
}

// The deletion program starts after the store block by dependency, never by a wait on the main
// thread.
void ApplicationControl::queueTidekeeperLaunch() {
  std::shared_ptr<Operation> launchOperation = TidekeeperLaunch::makeOperation();
  if (storeOperation_) {
    // Added before the operation is queued, as a queued operation could start at once. launch is
    // posted from inside the store block, so that block may still be finishing at this point and
    // the dependency is really needed.
    if (Expected<void> chained = launchOperation->addDependency(storeOperation_); !chained)
      fatalError(chained.error().description());
  }
  if (Expected<void> added = defaultOperationQueue().addOperation(launchOperation); !added)
    fatalError(added.error().description());
  tidekeeperLaunchOperation_ = std::move(launchOperation);
}

// The touch-bar customisation item and the registration of the help book have no counterpart yet.
void ApplicationControl::applicationDidFinishLaunching() {
  isLaunching_ = false;
  if (defaults_.boolForKey(RegisteredDefaults::showIntroductoryWindowKey)) shell_.showIntroductoryWindow();
}

void ApplicationControl::onMainQueue(std::function<void()> task) {
  // Gives a task without an argument the runner's protection: it is dropped if the delegate has
  // gone, so such tasks may capture this.
  MainThreadRunner(mainQueue_, alive_)([task = std::move(task)](ApplicationControl&) { task(); });
}

// ---- The process delegate ------------------------------------------------------------------------

ManagedObjectContext& ApplicationControl::managedObjectContext() {
  // A reference cannot stand for "none", so asking too early ends the program. Callers that may
  // run before the store stack exists test container_ or hasLoadedStore first.
  if (!container_) fatalError("the application's main context is asked for before its store stack exists");
  return container_->viewContext();
}

// Accepts null, which leaves the application without a store stack. The observation is renewed in
// either case, because it is tied to the view context of the former container.
void ApplicationControl::setPersistentDataContainer(std::shared_ptr<ApplicationDataContainer> container) {
  if (container) lendServicesToStoreOf(*container);
  container_ = std::move(container);
  observeMainContextSaves();
}

ReportSink& ApplicationControl::reportSink() { return *reportSink_; }

UserInteraction& ApplicationControl::userInteraction() { return *userInteraction_; }

Expected<std::shared_ptr<PersistentStoreCoordinator>> ApplicationControl::activateReadOnlyStoreCoordinator() {
  // A missing stack is returned as an error here, unlike in managedObjectContext, where it is
  // fatal.
  if (!container_) return unexpected(Error::invalidArgument("there is no store stack yet"));
  return container_->activateReadOnlyStoreCoordinator();
}

Expected<void> ApplicationControl::deactivateReadOnlyStoreCoordinator(
    std::shared_ptr<PersistentStoreCoordinator> coordinator) {
  if (!container_) return unexpected(Error::invalidArgument("there is no store stack yet"));
  return container_->deactivateReadOnlyStoreCoordinatorWithReadOnlyStoreCoordinator(std::move(coordinator));
}

std::chrono::system_clock::time_point ApplicationControl::timer() {
  // The first call starts the timer, and later calls return the same instant until startTimer sets
  // a new one.
  if (!timer_) timer_ = std::chrono::system_clock::now();
  return *timer_;
}

void ApplicationControl::startTimer() {
  timeMarker_ = 0;
  timer_ = std::chrono::system_clock::now();
}

// ---- Actions ------------------------------------------------------------------------------------------

// A store without a data collection gets one: the library window's source list makes it, so that it
// shows it selected; without that window it is made and announced here.
void ApplicationControl::checkForDataCollections() {
  if (!container_ || container_->persistentStore() == nullptr) return;
  ManagedObjectContext& context = managedObjectContext();
  Expected<std::size_t> collections = context.countForFetchRequest(FetchRequest{.entityName = "DataCollection"});
  if (!collections) {
    logError(applicationLogCategory,
             fmt::format("The data collections cannot be counted: {}", collections.error().description()));
    return;
  }
  // The shell is asked when the count is zero, and its true means that the window has made the
  // collection. With a count of zero and no such window, the code goes on to make one.
  if (*collections > 0 || shell_.addCollectionObject()) return;
  Expected<ManagedObject*> collection = context.insertNewObjectForEntityForName("DataCollection");
  if (!collection) {
    logError(applicationLogCategory,
             fmt::format("No data collection can be made: {}", collection.error().description()));
    return;
  }
  // Saved before it is announced, so nobody is told of a collection whose saving failed.
  if (Expected<void> saved = context.save(); !saved) {
    presentErrorWithMessage(saved.error(), "The new data collection could not be saved.", reportSink());
    return;
  }
  postDataLibraryChanged(dataLibrary(), {(*collection)->objectID()}, PostingStyle::asSoonAsPossible);
}

void ApplicationControl::showStoreFolder() {
  if (dataLibrary_) shell_.openFolder(dataLibrary_->URLforLibraryFolder());
}

Expected<void> ApplicationControl::saveMainContext() {
  // Having no store or no changes counts as success; an error therefore means that a save was
  // tried and failed.
  if (!hasLoadedStore()) return {};
  ManagedObjectContext& context = managedObjectContext();
  if (!context.hasChanges()) return {};
  return context.save();
}

// Between makeStoreStack and the end of the store block the container exists but its store may not
// be loaded, so both are tested.
bool ApplicationControl::hasLoadedStore() { return container_ && container_->persistentStore() != nullptr; }

void ApplicationControl::saveAction() {
  if (!container_) return;
  // Text still being edited is committed first so that it becomes part of this save. When that
  // fails, the rest is saved all the same.
  if (!shell_.commitEditing())
    logWarning(applicationLogCategory, "ApplicationControl:saveAction: unable to commit editing before saving");
  if (!hasLoadedStore()) return;
  if (Expected<void> saved = managedObjectContext().save(); !saved)
    presentErrorWithMessage(saved.error(), "The changes could not be saved.", reportSink());
}

void ApplicationControl::autosave() {
  if (isLaunching_ || !hasLoadedStore()) return;
  // One operation counted in either queue is enough to skip this round: 0 + 1 is above 0. Nothing
  // is scheduled in its place; the next call tries again.
  if (mainQueue_.operationCount() + defaultOperationQueue().operationCount() > 0) return;
  ManagedObjectContext& context = managedObjectContext();
  // The task may run later, so it holds the token weakly and tests it before it touches the
  // context, which belongs to the delegate's container.
  context.perform([&context, alive = std::weak_ptr<ApplicationControl*>(alive_)] {
    std::shared_ptr<ApplicationControl*> control = alive.lock();
    if (!control) return;
    if (!(*control)->shell_.commitEditing())
      logWarning(applicationLogCategory, "ApplicationControl:autosave unable to commit editing when autosaving");
    // Logged and not shown, unlike in saveAction, because the user did not ask for this save.
    if (Expected<void> saved = context.save(); !saved)
      logError(applicationLogCategory, SaveFailureReport::text(saved.error(), "Failure in saving when autosaving."));
  });
}

// The answers of both alerts arrive on the main thread; the cycles run there, in the main context.
void ApplicationControl::recoverFromValidationError() {
  if (!hasLoadedStore()) return;
  // A plain save serves as the test: when it succeeds nothing is invalid, and the user is told so
  // without any recovery.
  if (Expected<void> saved = managedObjectContext().save(); saved) {
    shell_.presentAlert(ValidationRecovery::intactAlert(), {});
    return;
  }
  shell_.presentAlert(ValidationRecovery::confirmationAlert(), [this, alive = std::weak_ptr<ApplicationControl*>(alive_)](
                                                                   std::int64_t response) {
    // Everything is tested again, since much can change while the alert is open. The token comes
    // first, because the later tests and the recovery use this.
    if (!alive.lock() || response != AlertRequest::firstButtonReturn || !hasLoadedStore()) return;
    const ValidationRecovery::Outcome outcome =
        ValidationRecovery::recover(ValidationRecovery::storeOf(managedObjectContext()));
    shell_.presentAlert(ValidationRecovery::outcomeAlert(outcome), {});
  });
}

void ApplicationControl::showOnlineSite() {
  if (std::optional<std::string> site = OnlineSite::address(defaults_)) shell_.openAddress(*site);
}

// ---- Termination ------------------------------------------------------------------------------------

void ApplicationControl::makeTermination() {
  auto log = [](const std::string& line) { logInfo(applicationLogCategory, line); };
  // The termination reaches the application through these callbacks alone. They capture this,
  // which holds because the destructor destroys the termination early.
  termination_ = std::make_unique<ApplicationTermination>(ApplicationTermination::Host{
      .mainContext = [this]() -> ManagedObjectContext* { return container_ ? &container_->viewContext() : nullptr; },
      .commitEditing = [this] { return shell_.commitEditing(); },
      .presentError =
          [this](const std::optional<Error>& error) {
            // When no error was passed on, an internal one takes its place, so the alert has a
            // reason to show.
            presentErrorWithMessage(error.value_or(Error::internal("The store gave no reason.")),
                                    "The changes could not be saved.", reportSink());
            return false;  // nothing here recovers from a failed save by itself
          },
      .askQuitAnyway =
          [this](std::function<void(bool)> answer) {
            // Code 1000, the first button, means quit; any other response is passed on as false,
            // which keeps the unsaved changes from being given up by accident.
            shell_.presentAlert(
                AlertRequest{.style = ReportStyle::warning,
                             .messageText = "Could not save changes while quitting.  Quit anyway?",
                             .informativeText = "Quitting now will lose any changes you have made since the last successful save",
                             .buttons = {"Quit anyway", "Cancel"}},
                [answer = std::move(answer)](std::int64_t response) { answer(response == AlertRequest::firstButtonReturn); });
          },
      .mainQueueOperations = [this] { return mainQueue_.operationCount(); },
      .defaultQueueOperations = [this] { return defaultOperationQueue().operationCount(); },
      .openConnections = [this] { return xpcConnections_->size(); },
      .storeIsLoading = [this] { return storeIsLoading(); },
      .showTasksActiveAlert =
          [this](std::function<void()> dismissed) {
            shell_.presentAlert(AlertRequest{.style = ReportStyle::informational,
                                             .messageText = std::string(ApplicationTermination::tasksActiveMessage),
                                             .informativeText = std::string(ApplicationTermination::tasksActiveInformation),
                                             .buttons = {"OK"}},
                                [dismissed = std::move(dismissed)](std::int64_t) { dismissed(); });
          },
      .schedulePoll = [this](std::chrono::milliseconds interval,
                             std::function<void()> poll) {
        // Chosen anew at each poll, so a scheduler set later takes effect from the next poll on.
        DelayedTaskScheduler& scheduler = terminationPollScheduler_ != nullptr ? *terminationPollScheduler_ : shell_.delayedTaskScheduler();
        scheduler.scheduleAfter(interval, std::move(poll));
      },
      .now = [this] { return terminationClock_(); },
      .replyToApplicationShouldTerminate =
          [this](bool terminate) {
            // The answer to a quit that was put off. It ends in the same two ways as the direct
            // cases in requestTermination, so the two places have to be kept in step.
            if (!terminate) {
              shell_.terminationCancelled();
              return;
            }
            // Comes before the shell is told to end, because it still commits editing and starts
            // the deletion program.
            applicationWillTerminate();
            shell_.terminate(exitCodeStopped);
          },
      .log = log,
  });
}

// True from the queueing of the store block until launch has run on the main queue, so it also
// covers the time the user takes to answer the start-up question.
bool ApplicationControl::storeIsLoading() const { return storeOperation_ != nullptr && !launched_; }

void ApplicationControl::setTerminationClock(std::function<ApplicationTermination::Clock::time_point()> clock) {
  // The host's now callback calls through this member each time, so a new clock takes effect
  // without remaking the termination.
  terminationClock_ = std::move(clock);
}

void ApplicationControl::requestTermination() {
  // The start waits for the user, and nothing is loaded to save: the answer is "stop", which leaves
  // the store as it is, and the program ends without waiting for the question's alert.
  if (std::shared_ptr<StartUpQuestion> question = std::exchange(openStartUpQuestion_, nullptr);
      question && !question->answered) {
    logInfo(applicationLogCategory, "Quit while the start waits for an answer: the start stops, the store stays as it is");
    // Recorded as answered before the exit, so a late response of the alert changes nothing.
    question->set(false);
    shell_.exitNow(exitCodeStopped);
    return;
  }
  // Now and cancel are settled here. For later there is nothing to do yet: the host's reply
  // callback finishes or cancels the quit when the termination has decided.
  switch (applicationShouldTerminate()) {
    case ApplicationTermination::Reply::terminateNow:
      applicationWillTerminate();
      shell_.terminate(exitCodeStopped);
      return;
    case ApplicationTermination::Reply::terminateCancel:
      shell_.terminationCancelled();
      return;
    case ApplicationTermination::Reply::terminateLater:
      return;
  }
}

ApplicationTermination::Reply ApplicationControl::applicationShouldTerminate() {
  return termination_->applicationShouldTerminate();
}

bool ApplicationControl::terminationIsPending() const { return termination_->isPending(); }

// Started here and not queued: the default queue may never run again once the program ends, and
// the deletions put off until now would then wait for the next start.
void ApplicationControl::applicationWillTerminate() {
  // Failing to commit is logged and does not hold up the quit, which has been decided by this
  // point.
  if (!shell_.commitEditing())
    logWarning(applicationLogCategory, "ApplicationControl:applicationWillTerminate: unable to commit editing");
  shell_.willTerminate();
  // The function may be empty, and calling an empty std::function would throw.
  if (launchDeletionProgram_) launchDeletionProgram_();
}

void ApplicationControl::observeMainContextSaves() {
  // Cancelled first and in every case: with no container, or with a new one, the old context must
  // not stay observed.
  mainContextWillSave_.cancel();
  if (!container_) return;
  // Restricted to the view context as sender, so saves of other contexts are not logged as the
  // application's.
  mainContextWillSave_ = NotificationCenter::defaultCenter().addObserver(
      std::string(ManagedObjectContext::willSaveNotification), &container_->viewContext(),
      [](const Notification&) { logInfo(applicationLogCategory, "Application Context will save"); });
}

}  // namespace tessivane
