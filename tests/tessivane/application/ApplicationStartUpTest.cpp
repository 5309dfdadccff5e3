// Tests of the application's start-up without a GUI: the store stack, the test of the store before
// it is loaded (old data set aside, stores this version cannot open left untouched), the launch,
// and the failures that end the program after their alert.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundations/ApplicationDataContainer.h"
#include "foundations/ImportMark.h"
#include "foundations/SearchResultImportMark.h"
#include "foundations/protocols/ScriptSocketProtocol.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/core/Value.h"
#include "platform/io/FileReference.h"
#include "platform/io/ProcessLockFile.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/Operation.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentContainer.h"
#include "platform/store/StoreFile.h"
#include "stored/IonGroup.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "tessivane/application/ApplicationControl.h"
#include "tessivane/application/IncompatibleStoreQuestion.h"
#include "tessivane/application/RecordingShell.h"
#include "exchange/RuvTxtImporter.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::chrono::seconds startUpLimit{120};  // a failure deadline for slow sanitizer runs

// A file that cannot be opened gives empty Data, not an error. The comparisons with an earlier
// read therefore rest on the test having written a store file first.
Data readBytes(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return Data((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// Makes the missing folders above file and replaces what the file held. The stream is a temporary,
// closed at the end of its statement, so the text can be read back once this returns.
void writeText(const fs::path& file, std::string_view text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// An empty store made with a model of another version.
void writeStoreOfVersion(const fs::path& file, std::string version) {
  // The assertions below leave this helper, not the test that called it, so after a failure here
  // the test goes on with no store in place.
  EntityDescription entity("OldEntity");
  entity.addAttribute("title", AttributeType::string);
  std::vector<EntityDescription> entities;
  entities.push_back(std::move(entity));
  Expected<std::shared_ptr<const ManagedObjectModel>> model = ManagedObjectModel::create(std::move(version), std::move(entities));
  ASSERT_TRUE(model) << model.error().description();
  // The tests call this before the application has started in the fresh home, when nothing has
  // made the library folder yet.
  fs::create_directories(file.parent_path());
  Expected<StoreMetadata> created = StoreFile::createEmptyStore(*model, file);
  ASSERT_TRUE(created) << created.error().description();
}

// While it lives, writing a byte past the end of a file fails (EFBIG) as it would on a full disk.
class NoFileGrowth {
public:
  // The limit holds for the whole process, other threads included, so an object of this class
  // should live no longer than the start it is meant to disturb.
  NoFileGrowth() {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    // By default SIGXFSZ ends the process. It has to be ignored before the limit drops, so that a
    // refused write comes back as an error the application can handle.
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    // Copying the old limits keeps the hard limit. Only the soft one is lowered, because a process
    // without privileges could not raise a lowered hard limit again.
    rlimit none = previous_;
    // With 0 even the first byte of a new file is refused, while an empty file can still be
    // created.
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  // Undoes the constructor in reverse: the limit is lifted while the signal is still ignored, so
  // that no write in between can end the process.
  ~NoFileGrowth() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, previousHandler_);
  }
  // The destructor of a copy would lift the limit while the first object still counts on it.
  NoFileGrowth(const NoFileGrowth&) = delete;
  NoFileGrowth& operator=(const NoFileGrowth&) = delete;

private:
  rlimit previous_{};
  sighandler_t previousHandler_ = SIG_DFL;
};

// Gives each test a home folder of its own through TESSIVANE_HOME and a shell that records instead
// of showing. A test prepares files in the home, calls startUp (or builds control itself when it
// has to step in before the start ends) and then checks shell, control and the files left behind.
class ApplicationStartUpTest : public ::testing::Test {
protected:
  ApplicationStartUpTest() {
    // The value is copied into a string at once, since the pointer getenv returns may not survive
    // the setenv that follows.
    if (const char* previous = std::getenv("TESSIVANE_HOME")) previousHome_ = previous;
    ::setenv("TESSIVANE_HOME", home.path().c_str(), 1);
  }

  // The operations are finished while control still exists, and control goes before the old home
  // comes back, so that nothing of the test's application runs with the other home in the
  // environment.
  ~ApplicationStartUpTest() override {
    finishOperations();
    control.reset();
    if (previousHome_) ::setenv("TESSIVANE_HOME", previousHome_->c_str(), 1);
  }

  // Worked out from home and not from the environment, so the path stays the same when a test
  // points TESSIVANE_HOME elsewhere.
  fs::path libraryFolder() const { return home.path() / ApplicationDataContainer::libraryFolderName; }
  fs::path storeFile() const { return libraryFolder() / ApplicationDataContainer::storeFileName; }

  // Starts the application and runs the main queue until the viewer shows or the program ends.
  void startUp() {
    // The assignment builds the new control before it destroys the old one. A test that starts
    // twice therefore resets control first, or the first application would still be there during
    // the second start.
    control = std::make_unique<ApplicationControl>(shell, tessivaneModel(), defaults, MainQueue::shared());
    control->init();
    // The shell outlives a control and keeps its records. A second start in the same test needs
    // viewerShown or exitCodes cleared beforehand, or this wait would take the first start's end
    // for its own.
    ASSERT_TRUE(MainQueue::shared().runUntil([this] { return shell.hasEnded(); }, startUpLimit));
    finishOperations();
  }

  // Waits for the store block and the launch that follows it, then lets the main queue run with no
  // waiting time for what they left there. It does nothing without a control, so the destructor
  // can call it after a test has reset control.
  void finishOperations() {
    if (!control) return;
    // The list holds copies of the shared pointers, which keep both operations alive during the
    // wait. A pointer is null when the start ended before its operation was made, as when the
    // store folder is locked.
    for (const std::shared_ptr<Operation>& operation : {control->storeOperation(), control->tidekeeperLaunchOperation()}) {
      if (operation) {
        EXPECT_TRUE(operation->waitUntilFinished(startUpLimit));
      }
    }
    (void)MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(0));
  }

  // The order of the members matters: defaults takes its path from home, and control is built on
  // shell and defaults. Destruction runs the other way round, so control would go before them and
  // the folder after them.
  testing::TemporaryFolder home{"tessivane-app"};
  UserDefaults defaults{home.path() / "defaults.json"};
  testing::RecordingShell shell;
  std::unique_ptr<ApplicationControl> control;

private:
  // Stays empty when TESSIVANE_HOME was not set before the test.
  std::optional<std::string> previousHome_;
};

TEST_F(ApplicationStartUpTest, AFreshHomeGetsAnEmptyStoreTheDefaultsAndTheStandardResidueLibrary) {
  bool libraryLoaded = false;
  // Registered before startUp because the notification comes during the start. The subscription is
  // declared after the flag its block refers to, and so is gone before the flag is.
  Subscription loaded = NotificationCenter::defaultCenter().addObserver(
      std::string(ApplicationControl::sequenceLibraryLoadedNotification), nullptr,
      [&](const Notification&) { libraryLoaded = true; });
  startUp();
  EXPECT_EQ(shell.viewerShown, 1);
  EXPECT_TRUE(shell.exitCodes.empty());
  // The message after << is evaluated only when the expectation fails, which means there is an
  // alert for front() to name.
  EXPECT_TRUE(shell.alerts.empty()) << shell.alertMessages().front();
  Expected<StoreMetadata> metadata = StoreFile::readMetadata(storeFile());
  ASSERT_TRUE(metadata) << metadata.error().description();
  EXPECT_EQ(metadata->modelVersion, tessivaneModelVersion);
  EXPECT_NE(control->persistentStore(), nullptr);
  EXPECT_TRUE(libraryLoaded);
  ASSERT_NE(control->residueLibrary(), nullptr);
  EXPECT_FALSE(control->residueLibrary()->residues().empty());
  // Nothing was written to the defaults in this test, so the 2 is a value the start registered.
  EXPECT_EQ(defaults.integerForKey("NumberOfXLabelDigits"), 2);
  // The start alone does not end the launch. The test has to call applicationDidFinishLaunching
  // itself, and the introduction shows only then.
  EXPECT_TRUE(control->isLaunching());
  EXPECT_EQ(shell.introductoryWindowShown, 0);
  control->applicationDidFinishLaunching();
  EXPECT_FALSE(control->isLaunching());
  EXPECT_EQ(shell.introductoryWindowShown, 1) << "the introduction at the end of the start";
}

// A search result an import completed while the application did not hear of it (the program
// ended before the reply) is kept at the next start, and the user is told.
TEST_F(ApplicationStartUpTest, AnImportCompletedUnheardOfIsKeptAndToldAtTheNextStart) {
  startUp();
  {
    // The block ends the use of context before control, which owns what it refers to, is reset
    // below.
    ManagedObjectContext& context = control->managedObjectContext();
    auto* result = context.insertNewObject<DatabaseSearchResult>(DatabaseSearchResult::entityName).value();
    result->setDatabaseSearchResultName("Whole");
    // The mark is placed in the data library and its witness is saved within the search result.
    // Finding the two together is how the next start can tell that this import reached its end.
    ImportMark mark = SearchResultImportMark::place(*control->dataLibrary(), result->objectID()).value();
    result->setIdTag(mark.witness());
    ASSERT_TRUE(context.save().has_value());
  }
  finishOperations();
  // The first application must be gone before the second starts on the same folder, since a
  // running one holds the store folder's lock.
  control.reset();
  // Clears the records of the first start, so that the alerts counted below belong to the second
  // and its wait does not end at once.
  shell.alerts.clear();
  shell.viewerShown = 0;

  startUp();
  (void)MainQueue::shared().runUntil([&] { return !shell.alerts.empty(); }, std::chrono::seconds(10));
  // The alert may come after the viewer, hence the further wait above. Its outcome is dropped
  // because this assertion fails in its place when no alert came.
  ASSERT_EQ(shell.alerts.size(), 1u);
  EXPECT_EQ(shell.alerts[0].messageText, "Imports of the last session ended before the application heard of their end.");
  EXPECT_EQ(shell.alerts[0].informativeText,
            "Imported completely before the import ended, and kept: the search result \"Whole\".");
}

TEST_F(ApplicationStartUpTest, TheIntroductionIsNotShownOnceTheUserTurnedItOff) {
  // Set before the start, so the test also shows that registering the default values leaves a
  // value already set as it is.
  ASSERT_TRUE(defaults.setObject("showIntroductoryWindow", false).has_value());
  startUp();
  control->applicationDidFinishLaunching();
  EXPECT_EQ(shell.introductoryWindowShown, 0);
}

TEST_F(ApplicationStartUpTest, TheDeletionProgramsLaunchFollowsTheStoreBlockByDependency) {
  startUp();
  ASSERT_NE(control->tidekeeperLaunchOperation(), nullptr);
  // The store block is the one dependency, so the launch cannot begin before that block has
  // finished, however the queues are scheduled.
  EXPECT_THAT(control->tidekeeperLaunchOperation()->dependencies(), ElementsAre(control->storeOperation()));
  EXPECT_TRUE(control->tidekeeperLaunchOperation()->isFinished());
}

// Quit while the store still loads on the default queue: the end waits for the start to finish
// (the alert says so), then comes at a poll, with the deletion program started once.
TEST_F(ApplicationStartUpTest, QuittingBeforeTheStoreHasLoadedWaitsForTheStart) {
  // Built by hand because startUp would wait for the viewer, and because the launcher has to be
  // replaced before init sets the start going.
  control = std::make_unique<ApplicationControl>(shell, tessivaneModel(), defaults, MainQueue::shared());
  int deletionProgramLaunches = 0;
  control->setDeletionProgramLauncher([&] { ++deletionProgramLaunches; });
  control->init();
  // Called right after init, with no run of the main queue in between, so the quit meets a start
  // that is still under way.
  control->requestTermination();
  EXPECT_TRUE(control->terminationIsPending());
  EXPECT_TRUE(shell.exitCodes.empty());
  EXPECT_THAT(shell.alertMessages(), ElementsAre("Some tasks are still active."));

  // The pending quit does not break off the start: the viewer still shows before the program ends.
  ASSERT_TRUE(MainQueue::shared().runUntil([this] { return shell.viewerShown > 0; }, startUpLimit));
  finishOperations();
  ASSERT_TRUE(MainQueue::shared().runUntil(
      [this] {
        // The polls wait in the shell's list of delayed tasks and run when the test says so.
        // Running them on each check also reaches a poll that an earlier one has put off again.
        shell.delayedTasks.runAll();
        return !shell.exitCodes.empty();
      },
      startUpLimit));
  EXPECT_THAT(shell.exitCodes, ElementsAre(ApplicationControl::exitCodeStopped));
  EXPECT_EQ(deletionProgramLaunches, 1);
}

// Quit while the start asks about old data answers "stop": the program ends at once, the store as
// it was.
TEST_F(ApplicationStartUpTest, QuitDuringTheOldDataQuestionStopsTheStart) {
  writeStoreOfVersion(storeFile(), "3.1");
  const Data before = readBytes(storeFile());
  // Giving no answer leaves the question open, so the store block is still waiting for it when the
  // quit comes.
  shell.answer = [](const AlertRequest&) { return std::nullopt; };  // the user does not answer
  control = std::make_unique<ApplicationControl>(shell, tessivaneModel(), defaults, MainQueue::shared());
  control->init();
  ASSERT_TRUE(MainQueue::shared().runUntil([this] { return !shell.alerts.empty(); }, startUpLimit));
  control->requestTermination();
  // Checked without running the main queue again: the exit code is there when requestTermination
  // returns.
  EXPECT_THAT(shell.exitCodes, ElementsAre(ApplicationControl::exitCodeStopped));
  // Would fail after startUpLimit if the quit had not answered the question, as the store block
  // would go on waiting.
  finishOperations();
  EXPECT_EQ(shell.viewerShown, 0);
  EXPECT_EQ(readBytes(storeFile()), before);
  EXPECT_FALSE(fs::exists(libraryFolder() / "incompatible"));
}

// A quit that is cancelled leaves the program running and says so to the windows, which bring
// the viewer back when it was closed to quit.
TEST_F(ApplicationStartUpTest, ACancelledQuitGoesOn) {
  startUp();
  // The refusal to commit is what cancels the quit here. It must leave no exit code and no pending
  // termination, and the shell hears of it once.
  shell.editingCommits = false;
  control->requestTermination();
  EXPECT_TRUE(shell.exitCodes.empty());
  EXPECT_EQ(shell.terminationsCancelled, 1);
  EXPECT_FALSE(control->terminationIsPending());
}

TEST_F(ApplicationStartUpTest, AFolderAtTheStorePathIsSetAsideNotRemoved) {
  // writeText makes the parent folders, so the store's own path becomes a folder with a user's
  // file in it.
  writeText(storeFile() / "keep.txt", "user data");
  startUp();
  EXPECT_EQ(shell.viewerShown, 1);
  EXPECT_TRUE(fs::is_regular_file(storeFile()));
  // The folder moves as a whole, with its content, to the store's name plus ".moved-0". That frees
  // the path for the regular store file checked above.
  EXPECT_TRUE(fs::exists(libraryFolder() / "TessivaneStore.tessivane.moved-0" / "keep.txt"));
}

TEST_F(ApplicationStartUpTest, StopAtTheOldDataQuestionEndsWithTheOldStoreInPlace) {
  writeStoreOfVersion(storeFile(), "3.1");
  const Data before = readBytes(storeFile());
  // No answer is set on the shell, and the question then ends as its first button does, with "Stop
  // the new Tessivane".
  startUp();
  ASSERT_EQ(shell.alerts.size(), 1u);
  const AlertRequest& question = shell.alerts.front();
  EXPECT_EQ(question.style, ReportStyle::critical);
  EXPECT_EQ(question.messageText, "The current data can not be migrated to the new version of Tessivane.");
  EXPECT_THAT(question.buttons, ElementsAre("Stop the new Tessivane", "Remove the old data"));
  ASSERT_TRUE(question.accessoryText);
  EXPECT_EQ(question.accessoryText->string(), "The Tessivane version 3.3 can be downloaded from here.");
  EXPECT_THAT(shell.exitCodes, ElementsAre(ApplicationControl::exitCodeStopped));
  EXPECT_EQ(shell.viewerShown, 0);
  EXPECT_EQ(readBytes(storeFile()), before);
  EXPECT_FALSE(fs::exists(libraryFolder() / "incompatible"));
}

TEST_F(ApplicationStartUpTest, RemovingTheOldDataMovesItIntoTheFirstFreeIncompatibleFolder) {
  writeStoreOfVersion(storeFile(), "3.1");
  // The log and the data folder belong to the old store. Left behind, they would lie beside a new
  // store they do not match.
  writeText(fs::path(storeFile().string() + "-wal"), "log");
  writeText(libraryFolder() / "MassSpectrometry Data" / "Spectra" / "s.bin", "points");
  // Two names are taken here, "incompatible" by an empty folder and "incompatible_0" by a file, so
  // the data has to go to "incompatible_1". A name counts as taken whatever stands there.
  fs::create_directories(libraryFolder() / "incompatible");
  writeText(libraryFolder() / "incompatible_0", "taken by a file");
  shell.answer = [](const AlertRequest& alert) -> std::optional<std::int64_t> {
    // The question is told from the notice after it by its two buttons. The notice gets the answer
    // of its first button.
    if (alert.buttons.size() == 2) return IncompatibleStoreQuestion::removeOldDataResponse;
    return AlertRequest::firstButtonReturn;
  };
  startUp();
  const fs::path moved = libraryFolder() / "incompatible_1";
  EXPECT_TRUE(fs::is_regular_file(moved / "TessivaneStore.tessivane"));
  EXPECT_TRUE(fs::is_regular_file(moved / "TessivaneStore.tessivane-wal"));
  EXPECT_TRUE(fs::is_regular_file(moved / "MassSpectrometry Data" / "Spectra" / "s.bin"));
  // The empty folder is left as it was: old data is not mixed into a folder that already exists.
  EXPECT_TRUE(fs::is_empty(libraryFolder() / "incompatible"));
  EXPECT_THAT(shell.alertMessages(),
              ElementsAre("The current data can not be migrated to the new version of Tessivane.",
                          "The data of the Tessivane version 3.3 was moved to a folder labeled \"incompatible\"."));
  EXPECT_THAT(shell.openedFolders, ElementsAre(libraryFolder()));
  EXPECT_EQ(shell.viewerShown, 1);
  Expected<StoreMetadata> metadata = StoreFile::readMetadata(storeFile());
  ASSERT_TRUE(metadata) << metadata.error().description();
  EXPECT_EQ(metadata->modelVersion, tessivaneModelVersion);
}

TEST_F(ApplicationStartUpTest, TheStoreBlockWaitsForTheAnswerWhileTheMainQueueRuns) {
  writeStoreOfVersion(storeFile(), "3.1");
  shell.answer = [](const AlertRequest&) -> std::optional<std::int64_t> { return std::nullopt; };
  control = std::make_unique<ApplicationControl>(shell, tessivaneModel(), defaults, MainQueue::shared());
  control->init();
  // The shell keeps the completion of an alert that got no answer, so its presence shows that the
  // question has been put and is open.
  ASSERT_TRUE(MainQueue::shared().runUntil([this] { return static_cast<bool>(shell.heldCompletion); }, startUpLimit));
  bool mainQueueRan = false;
  // A block posted now can run only if the main thread is free, which shows that the wait for the
  // answer does not hold it up.
  MainQueue::shared().post([&] { mainQueueRan = true; });
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return mainQueueRan; }, startUpLimit));
  EXPECT_FALSE(control->storeOperation()->isFinished());
  // The first button stops the new application, so the store block can finish and the program ends
  // with exitCodeStopped.
  shell.answerHeldAlert(AlertRequest::firstButtonReturn);
  ASSERT_TRUE(MainQueue::shared().runUntil([this] { return shell.hasEnded(); }, startUpLimit));
  EXPECT_THAT(shell.exitCodes, ElementsAre(ApplicationControl::exitCodeStopped));
}

TEST_F(ApplicationStartUpTest, AStoreOfAnotherModelIsLeftUntouchedAndEndsTheProgramAfterItsAlerts) {
  // Unlike "3.1", this version does not lead to the question about old data: the migration is
  // cancelled, and the fatal alert follows.
  writeStoreOfVersion(storeFile(), "4.0");
  const Data before = readBytes(storeFile());
  startUp();
  ASSERT_EQ(shell.alerts.size(), 2u);
  EXPECT_EQ(shell.alerts[0].messageText, "Store migration of an incompatible store was cancelled.");
  EXPECT_EQ(shell.alerts[0].informativeText,
            "Reason: Error when migrating a store. The store description could not be found.");
  EXPECT_EQ(shell.alerts[1].messageText, "Fatal error when starting the application. The store could not be opened.");
  EXPECT_EQ(shell.alerts[1].style, ReportStyle::critical);
  // exitCodeFailed stands for an end by an error, as against exitCodeStopped, which the tests
  // above get when the user chooses to stop.
  EXPECT_THAT(shell.exitCodes, ElementsAre(ApplicationControl::exitCodeFailed));
  EXPECT_EQ(shell.viewerShown, 0);
  EXPECT_EQ(readBytes(storeFile()), before);
}

TEST_F(ApplicationStartUpTest, AStoreThatCannotBeLoadedEndsTheProgramAfterTheFatalAlert) {
  writeText(storeFile(), "not a store but the user's bytes");
  startUp();
  // One alert and not two: a file that is no store at all brings no message about migration, just
  // the fatal one.
  ASSERT_EQ(shell.alerts.size(), 1u);
  EXPECT_EQ(shell.alerts[0].messageText, "Fatal error when starting the application. The store could not be opened.");
  EXPECT_THAT(shell.alerts[0].informativeText, HasSubstr("Reason: "));
  EXPECT_THAT(shell.exitCodes, ElementsAre(ApplicationControl::exitCodeFailed));
  EXPECT_EQ(readBytes(storeFile()), Data(std::string_view("not a store but the user's bytes").begin(),
                                         std::string_view("not a store but the user's bytes").end()));
}

TEST_F(ApplicationStartUpTest, AnUnwritableHomeEndsTheProgramAfterItsAlert) {
  // A regular file in the folder's place stops folders from being made below it even for the
  // superuser, whom missing write permission would not stop.
  const fs::path blocked = home.path() / "blocked";
  writeText(blocked, "a file where the home folder should be");
  ::setenv("TESSIVANE_HOME", blocked.c_str(), 1);
  startUp();
  ASSERT_EQ(shell.alerts.size(), 1u);
  EXPECT_EQ(shell.alerts[0].style, ReportStyle::critical);
  EXPECT_THAT(shell.exitCodes, ElementsAre(ApplicationControl::exitCodeFailed));
  EXPECT_EQ(shell.viewerShown, 0);
}

// A second copy of the application on the same store, or one that cannot take the store folder's
// lock (its place taken, or a disk on which nothing can be written), says so and ends without
// making or opening the store.
TEST_F(ApplicationStartUpTest, AStoreFolderLockedElsewhereEndsTheProgramWithTheStoreUntouched) {
  // The cases share one home and one shell, so each pass of the loop clears the obstacle and the
  // records of the pass before it.
  const fs::path lockFile = libraryFolder() / ApplicationControl::applicationLockFileName;
  enum class Obstacle { runningCopy, folderInItsPlace, fullDisk };
  struct Case {
    const char* what;
    Obstacle obstacle;
    const char* messageText;
    std::string informativePart;
  };
  const Case cases[] = {
      {"held by a running copy", Obstacle::runningCopy, "The store is in use by another running copy of Tessivane.",
       "Tessivane (process " + std::to_string(::getpid()) + ") has the store in"},
      {"a folder in the lock file's place", Obstacle::folderInItsPlace,
       "The store could not be locked for this copy of Tessivane.", lockFile.string()},
      {"a full disk", Obstacle::fullDisk, "The store could not be locked for this copy of Tessivane.",
       lockFile.string() + "\" cannot be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared in the loop's body so that the lock is held through the start and the checks, and
    // given up before the next case removes the lock file.
    std::optional<ProcessLockFile> runningCopy;
    fs::remove_all(lockFile);
    fs::create_directories(libraryFolder());
    if (c.obstacle == Obstacle::runningCopy) {
      Expected<ProcessLockFile::Outcome> held = ProcessLockFile::acquire(lockFile);
      // The lock can also come back as held elsewhere. Without this check std::get below would
      // throw.
      ASSERT_TRUE(held && std::holds_alternative<ProcessLockFile>(*held));
      // Moved out of the outcome, which ends with this branch. The lock would otherwise be
      // released before the application starts.
      runningCopy.emplace(std::move(std::get<ProcessLockFile>(*held)));
    } else if (c.obstacle == Obstacle::folderInItsPlace) {
      fs::create_directories(lockFile);
    }
    shell.alerts.clear();
    shell.exitCodes.clear();
    if (c.obstacle == Obstacle::fullDisk) {
      // No byte of a file may be written while the program starts, as on a full disk.
      NoFileGrowth full;
      // The limit covers the start alone and is lifted before the checks, so that the test program
      // can write its own output again.
      startUp();
    } else {
      startUp();
    }
    ASSERT_EQ(shell.alerts.size(), 1u);
    EXPECT_EQ(shell.alerts[0].style, ReportStyle::critical);
    EXPECT_EQ(shell.alerts[0].messageText, c.messageText);
    EXPECT_THAT(shell.alerts[0].informativeText, HasSubstr(c.informativePart));
    EXPECT_THAT(shell.exitCodes, ElementsAre(ApplicationControl::exitCodeFailed));
    EXPECT_EQ(shell.viewerShown, 0);
    EXPECT_FALSE(fs::exists(storeFile())) << "the store was not made";
    // The lock comes before the store: when it cannot be had, not even the store operation is
    // made. finishOperations allows for this null.
    EXPECT_EQ(control->storeOperation(), nullptr);
    control.reset();
  }
}

// A copy whose store's script socket cannot be served (no socket folder, or the socket's lock file
// cannot be taken, as on a full disk) works on and says so in a warning, not only in the log.
TEST_F(ApplicationStartUpTest, ACopyThatCannotServeScriptsSaysSoAndWorksOn) {
  // Copied before the loop changes the variable. An empty optional remembers that it was not set,
  // which is not the same as set to an empty text.
  const std::optional<std::string> previousRuntime =
      std::getenv("XDG_RUNTIME_DIR") != nullptr ? std::optional<std::string>(std::getenv("XDG_RUNTIME_DIR"))
                                                : std::nullopt;
  const fs::path runtime = home.path() / "run";
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"a file in the socket folder's place", [&] { writeText(runtime / "tessivane", "not a folder"); }},
      {"the socket's lock file cannot be taken",
       [&] {
         fs::create_directories(runtime / "tessivane");
         // The folder gets full rights for its owner and none for others, so that the lock file is
         // the one obstacle in this case.
         fs::permissions(runtime / "tessivane", fs::perms::owner_all, fs::perm_options::replace);
         // Asks the protocol for the path, with the same runtime folder and home as the
         // application has, so that the obstacle lies exactly where the application looks.
         fs::path lockFile = ScriptSocketProtocol::socketPath(runtime / "tessivane", home.path()).value();
         // += extends the file name itself, whereas /= would add another level to the path.
         lockFile += ".lock";
         fs::create_directories(lockFile);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes what the case before left. The first puts a file at "tessivane", where the second
    // has to make a folder.
    fs::remove_all(runtime);
    fs::create_directories(runtime);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    c.spoil();
    shell.alerts.clear();
    shell.viewerShown = 0;
    startUp();
    EXPECT_EQ(shell.viewerShown, 1);
    EXPECT_TRUE(shell.exitCodes.empty());
    ASSERT_EQ(shell.alerts.size(), 1u);
    EXPECT_EQ(shell.alerts[0].style, ReportStyle::warning);
    EXPECT_EQ(shell.alerts[0].messageText, "Scripts cannot reach this copy of Tessivane.");
    EXPECT_THAT(shell.alerts[0].informativeText, HasSubstr(home.path().string()));
    EXPECT_NE(control->persistentStore(), nullptr) << "the store is open all the same";
    finishOperations();
    control.reset();
  }
  if (previousRuntime) ::setenv("XDG_RUNTIME_DIR", previousRuntime->c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(ApplicationStartUpTest, ALockLeftByACopyThatEndedIsTakenOver) {
  const fs::path lockFile = libraryFolder() / ApplicationControl::applicationLockFileName;
  // The number lies above the highest process id Linux gives out (4194304), so no running process
  // can have it. The file's being there does not count as a lock.
  writeText(lockFile, "999999999\n");
  startUp();
  EXPECT_EQ(shell.viewerShown, 1);
  EXPECT_TRUE(shell.alerts.empty()) << shell.alertMessages().front();
  const Data written = readBytes(lockFile);
  // The old text must be replaced as a whole. With process 1234 the file reads "1234" and a line
  // end, with no digits of the longer old number after it.
  EXPECT_EQ(std::string(written.begin(), written.end()), std::to_string(::getpid()) + "\n");
  Expected<ProcessLockFile::Outcome> second = ProcessLockFile::acquire(lockFile);
  ASSERT_TRUE(second);
  // The attempt is made from the same process as the running application and is refused all the
  // same.
  EXPECT_TRUE(std::holds_alternative<ProcessLockFile::HeldElsewhere>(*second)) << "the running application holds it";
}

TEST_F(ApplicationStartUpTest, DamagedDefaultsStartAfreshWithTheRegisteredValues) {
  writeText(home.path() / "defaults.json", "{\"NumberOfXLabelDigits\": ");
  startUp();
  EXPECT_EQ(shell.viewerShown, 1);
  EXPECT_EQ(defaults.integerForKey("NumberOfXLabelDigits"), 2);
}

TEST_F(ApplicationStartUpTest, AResidueLibraryFileThatIsNoLibraryGivesAWarningAndTheStandardLibrary) {
  const fs::path file = home.path() / "mine.aaLibrary";
  writeText(file, "no library at all");
  Expected<FileReference> reference = FileReference::toFile(file);
  ASSERT_TRUE(reference);
  // The defaults keep the file as a reference's value, not as a plain path, and it has to be there
  // before the start looks for the user's library.
  ASSERT_TRUE(defaults.setObject(ResidueLibrary::userDefaultsKey, reference->toValue()));
  startUp();
  // The warning may come after the viewer, so the end of startUp is not enough to wait for. The
  // assertion also guards the access to the first alert.
  ASSERT_TRUE(MainQueue::shared().runUntil([this] { return !shell.alerts.empty(); }, startUpLimit));
  EXPECT_EQ(shell.alerts[0].messageText, ResidueLibrary::notALibraryMessage);
  EXPECT_THAT(shell.alerts[0].buttons, ElementsAre("OK"));
  ASSERT_NE(control->residueLibrary(), nullptr);
  EXPECT_FALSE(control->residueLibrary()->residues().empty());
}

TEST_F(ApplicationStartUpTest, ShowStoreFolderOpensTheDataLibraryFolder) {
  startUp();
  control->showStoreFolder();
  // The match is exact, so it also shows that an ordinary start opens no folder by itself.
  EXPECT_THAT(shell.openedFolders, ElementsAre(libraryFolder()));
}

// The exchange readers are there from start-up on: an ion group's ruvTxt document is read into the
// store.
TEST_F(ApplicationStartUpTest, TheStartedApplicationReadsAnIonGroupDocument) {
  startUp();
  ASSERT_TRUE(shell.exitCodes.empty());
  const fs::path document = home.path() / "group.ruvTxt";
  // Rows end with a carriage return and fields with a tab. After three leading columns the header
  // lists the group's columns, then the ion's. The ion's row therefore leaves three fields empty
  // before its own: chargeState 2, elutionTime 12.5, two zeros for the measured values and mzValue
  // 500.25.
  writeText(document,
            "Object\tContainer\tContainer-Object Relationship\tionGroupName\tnumberOfIons\tobjectStoreMember\t"
            "chargeState\telutionTime\telutionTimeMeasured\tmzMeasured\tmzValue\r"
            "IonGroup\t\t\tLiver\t1\tfalse\r"
            "ChromatographicIon\tIonGroup\tions\t\t\t\t2\t12.5\t0\t0\t500.25\r"
            "\t\t\t\r");
  ManagedObjectContext& context = control->managedObjectContext();
  RuvTxtImporter importer(document, context);
  Expected<void> read = importer.readDocument();
  ASSERT_TRUE(read.has_value()) << read.error().description();
  Expected<ObjectList> groups = context.executeFetchRequest({.entityName = "IonGroup", .includesSubentities = false});
  ASSERT_TRUE(groups.has_value()) << groups.error().description();
  ASSERT_EQ(groups->size(), 1u);
  // The fetch gives objects of a general type. The cast checks that the object made for the entity
  // really is an IonGroup before its own methods are used.
  const auto* group = dynamic_cast<const IonGroup*>(groups->front());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->ionGroupName(), "Liver");
  // The ion's row names IonGroup as its container and "ions" as the relationship, which is what
  // puts it into this set.
  EXPECT_EQ(group->ionSet().size(), 1u);
}

}  // namespace
}  // namespace tessivane
