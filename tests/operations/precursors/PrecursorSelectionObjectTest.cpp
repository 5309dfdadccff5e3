// The precursor selection over the largest run of another store file: the store opened read-only
// and let go, the results file beside it under a free name, the alerts about the runs found, the
// completion's errors and the termination activity; files that are no store of this model.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "foundations/ErrorDomains.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/Operation.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/store/TestModel.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "operations/precursors/PrecursorSelectionFakes.h"
#include "operations/precursors/PrecursorSelectionObject.h"
#include "operations/precursors/PrecursorSelectionResultsFile.h"
#include "operations/precursors/RunPrecursorSelection.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// Binary mode keeps the bytes as stored, without any newline translation, so two results compare
// equal only if the files are identical. A file that cannot be opened reads as an empty string.
std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test writes a second store file beside the application's own store, then lets startOn
// choose it on the scripted open panel and run the main queue until the simulation has ended. What
// came out is read from the returned object, operation_, the recorded reports and the files in
// folder_.
class PrecursorSelectionObjectTest : public testing::SyntheticRunStoreTest {
protected:
  // The base class goes first, since it sets up the application side that the helpers reach
  // through delegate_. The stem "other" of the store's name returns in the results file, as in
  // "other-PrecSelec.txt".
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    storeFile_ = folder_.path() / "other.tessivane";
  }

  // A store file of the application's model at storeFile_ holding runs of the given numbers of
  // spectra (the nth starting at 10 n min), closed again.
  void makeOtherStore(const std::vector<std::size_t>& runs, bool withSpectrumModel = true) {
    // The ASSERT macros need a function returning void and leave only this helper when they fail,
    // so the calling test goes on after a failure here.
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(tessivaneModel());
    ASSERT_TRUE(coordinator->addPersistentStore({.url = storeFile_}).has_value());
    delegate_.services().lendTo(*coordinator);  // as the program that wrote it: its spectra go to the library
    {
      // The inner block destroys the context, and with it the runs it holds, before the store is
      // removed from the coordinator below.
      ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::mainQueue);
      context.setPersistentStoreCoordinator(coordinator);
      // With 0.05 min between spectra, a run of 20 at i = 1 covers 10.0 to 10.95 min. Runs of up
      // to 200 spectra therefore do not overlap in time, and a selection time tells which run it
      // came from.
      for (std::size_t i = 0; i < runs.size(); ++i) {
        Expected<testing::SyntheticRun> built =
            testing::buildSyntheticRun(context, library(), testing::placedPatternRun(runs[i], 10.0 * i));
        ASSERT_TRUE(built.has_value()) << built.error().description();
        // The model is taken away only after building, because the spectra are made from the same
        // specification in both cases. The run then has spectra but nothing that gives their m/z
        // axis.
        if (!withSpectrumModel) built->run->setSpectrumModel(nullptr);
      }
      ASSERT_TRUE(context.save().has_value());
    }
    // The file must be closed before the test reads its bytes or has the object under test open
    // it.
    ASSERT_TRUE(coordinator->removePersistentStore().has_value());
  }

  // Runs one whole simulation on the files the open panel is to answer with. operation_ is
  // replaced on every call, also by null when nothing was started, so a test that calls this in a
  // loop never sees the operation of an earlier round.
  std::shared_ptr<PrecursorSelectionObject> startOn(const std::vector<std::filesystem::path>& chosen) {
    files_->filesToOpen = chosen;
    auto object = std::make_shared<PrecursorSelectionObject>(delegate_.services());
    object->setFiles(files_);
    object->setProgressManager(progress_);
    operation_ = object->openLCRunForPrecursorSelection();
    if (operation_ != nullptr) {
      // Both conditions are needed: the operation can be finished while the termination activity
      // is still open, and a test that went on then would miss what the completion does. The main
      // queue has to be run here because the test itself occupies the main thread.
      EXPECT_TRUE(MainQueue::shared().runUntil(
          [&] { return operation_->isFinished() && delegate_.terminationActivityCounter().isIdle(); }, 300s));
      // Takes up what was posted to the main queue at the very end, so that the reports are
      // complete when the tests count them.
      MainQueue::shared().runPendingTasks();
    }
    return object;
  }

  std::vector<Report> reports() { return delegate_.recordingSink().reports(); }

  // Declared first and therefore destroyed last of these members, after everything that may still
  // refer to files in the folder.
  testing::TemporaryFolder folder_;
  std::filesystem::path storeFile_;
  // As a member it sets the user defaults before SetUp runs and removes them when the fixture is
  // destroyed, so each test starts from the same values.
  testing::PlacedPatternDefaults defaults_;
  std::shared_ptr<testing::ScriptedPrecursorSelectionFiles> files_ =
      std::make_shared<testing::ScriptedPrecursorSelectionFiles>();
  std::shared_ptr<RecordingProgressManager> progress_ = std::make_shared<RecordingProgressManager>();
  std::shared_ptr<Operation> operation_;
};

TEST_F(PrecursorSelectionObjectTest, SimulatesTheLargestRunReadOnlyAndWritesBesideTheStore) {
  // The two runs of 20 make a tie, and the winner is neither the first nor the last run of the
  // store. Taking simply the first, the last or the later of equals would each give other
  // selection times.
  makeOtherStore({6, 20, 20});
  const std::string storeBefore = fileBytes(storeFile_);
  auto object = startOn({storeFile_});
  ASSERT_NE(operation_, nullptr);

  ASSERT_EQ(files_->openRequests.size(), 1u);
  EXPECT_EQ(files_->openRequests[0], (OpenFileRequest{.message = "Choose a LC run for Precursor Selection Simulation.",
                                                      .allowedFileTypes = {"tessivane"},
                                                      .allowsMultipleSelection = false,
                                                      .canChooseDirectories = false}));
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(object->errors().empty()) << object->errors().front().description();
  const std::filesystem::path results = folder_.path() / "other-PrecSelec.txt";
  EXPECT_EQ(object->resultFileURL(), results);
  // The first of the two largest runs, from 10 min on.
  ASSERT_GT(object->selectedPrecursors().size(), 5u);
  // The chosen run has i = 1 and starts at 10.0 min; its last spectrum is at 10.0 + 19 * 0.05 =
  // 10.95 min. The small run would give times below 1, the other large one times from 20 on.
  EXPECT_DOUBLE_EQ(object->selectedPrecursors().front().timeOfSelection, 10.0);
  EXPECT_LT(object->selectedPrecursors().back().timeOfSelection, 11.0);
  // The file is compared with the text made from the object's own list, so this checks that both
  // agree; the format itself is tested with the results file.
  EXPECT_EQ(fileBytes(results), PrecursorSelectionResultsFile::text(object->selectedPrecursors()));
  EXPECT_EQ(files_->openedFiles(), std::vector<std::filesystem::path>{results});
  EXPECT_FALSE(object->abort());

  const std::vector<Report> shown = reports();
  // The order counts: the caution comes before the simulation, the closing report after it.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].messageText, "Caution. The selected store contains more than one chromatogram. The chromatogram "
                                  "with more spectra will be selected.");
  EXPECT_EQ(shown[1].messageText, "Precusor selection finished.");
  // Only the number of precursors is compared, with the fixed words around it. The number of
  // spectra before them and the calculation time after them are left open, the time because it
  // differs from run to run.
  EXPECT_NE(shown[1].informativeText.find(fmt::format(" spectra investigated,\r{} precursors selected,\r",
                                                     object->selectedPrecursors().size())),
            std::string::npos);
  EXPECT_EQ(delegate_.lastTerminationEnablingReason(), "Simulation of precursor selection finished");

  // Nothing of it reached the application's store, and the file is unchanged.
  Expected<std::size_t> runsInApplicationStore = context().countForFetchRequest(Chromatogram::fetchRequest());
  // The count goes through the fixture's own context, which belongs to the application's store.
  // The runs built by makeOtherStore went into another context and must not show up here.
  ASSERT_TRUE(runsInApplicationStore.has_value());
  EXPECT_EQ(*runsInApplicationStore, 0u);
  EXPECT_EQ(fileBytes(storeFile_), storeBefore);
}

TEST_F(PrecursorSelectionObjectTest, TakenResultNamesAreNumberedFromZero) {
  makeOtherStore({4});
  std::ofstream(folder_.path() / "other-PrecSelec.txt") << "kept";
  std::ofstream(folder_.path() / "other-PrecSelec_0.txt") << "kept";
  auto object = startOn({storeFile_});
  // The plain name is tried first, then the suffixes from _0 upwards, so with the plain name and
  // _0 taken the first free one is _1.
  EXPECT_EQ(object->resultFileURL(), folder_.path() / "other-PrecSelec_1.txt");
  EXPECT_EQ(fileBytes(folder_.path() / "other-PrecSelec.txt"), "kept");
  EXPECT_TRUE(std::filesystem::exists(folder_.path() / "other-PrecSelec_1.txt"));
  EXPECT_EQ(reports().size(), 1u);  // one run: no caution
}

TEST_F(PrecursorSelectionObjectTest, ResultNamesTakenUpToTheBoundAreAnError) {
  for (const char* name : {"other-PrecSelec.txt", "other-PrecSelec_0.txt", "other-PrecSelec_1.txt"})
    std::ofstream(folder_.path() / name) << "kept";
  // A bound of 3 allows the suffixes _0, _1 and _2. With the first two taken, _2 is the last name
  // that can still be given; once it is taken too, the search ends with limitExceeded instead of
  // going on to _3. No store file is needed, as only its path is used.
  EXPECT_EQ(PrecursorSelectionObject::resultFileBesideStore(storeFile_, 3), folder_.path() / "other-PrecSelec_2.txt");
  std::ofstream(folder_.path() / "other-PrecSelec_2.txt") << "kept";
  Expected<std::filesystem::path> none = PrecursorSelectionObject::resultFileBesideStore(storeFile_, 3);
  ASSERT_FALSE(none.has_value());
  EXPECT_TRUE(none.error().is(Error::Code::limitExceeded)) << none.error().description();
}

TEST_F(PrecursorSelectionObjectTest, AStoreWithoutRunsGivesTheCriticalReportAndNoFile) {
  makeOtherStore({});
  auto object = startOn({storeFile_});
  // Unlike a file that is no store, a valid store without runs does start an operation; the lack
  // of a run is reported from there.
  ASSERT_NE(operation_, nullptr);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].style, ReportStyle::critical);
  EXPECT_EQ(reports()[0].messageText, "Error. Could not find any chromatogram in the selected store.");
  EXPECT_EQ(reports()[0].informativeText,
            "The file should contain at least one chromatogram to simulate the real-time precursor selection.");
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "other-PrecSelec.txt"));
}

TEST_F(PrecursorSelectionObjectTest, ARunWithoutSpectrumModelEndsWithACode101ErrorPresentedAtTheEnd) {
  makeOtherStore({4}, false);
  auto object = startOn({storeFile_});
  ASSERT_EQ(object->errors().size(), 1u);
  // Two errors are kept apart: the object's list holds the cause with the run's own code, while
  // the report shown to the user carries a summarising error with simulationErrorCode. The single
  // report also means that no "finished" message follows a failure.
  EXPECT_TRUE(object->errors()[0].is(tessivaneErrorDomain, RunPrecursorSelection::noSpectrumModelErrorCode))
      << "the run's own failure keeps a code of its own, apart from the summary's";
  const std::vector<Report> shown = reports();
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_TRUE(shown[0].error.has_value());
  EXPECT_TRUE(shown[0].error->is(tessivaneErrorDomain, PrecursorSelectionObject::simulationErrorCode));
  EXPECT_NE(shown[0].error->message().find("An error occurred when simulating precursor selection."),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "other-PrecSelec.txt"));
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());
}

TEST_F(PrecursorSelectionObjectTest, FilesThatAreNoStoreOfThisModelAreRefusedWithAReport) {
  const std::filesystem::path text = folder_.path() / "notes.tessivane";
  // Carries the store's extension, so the extension alone must not be enough for a file to be
  // accepted.
  std::ofstream(text) << "not a store";
  const std::filesystem::path empty = folder_.path() / "empty.tessivane";
  // Creates a file of no bytes. The braces matter: with parentheses the statement would declare a
  // new stream named empty instead of opening the path.
  std::ofstream{empty};
  const std::filesystem::path otherModel = folder_.path() / "test-model.tessivane";
  {
    // Makes a sound store file whose only fault is its model, so that the refusal has to come from
    // comparing models and not from a failure to read the file.
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(testing::testModel());
    ASSERT_TRUE(coordinator->addPersistentStore({.url = otherModel}).has_value());
    ASSERT_TRUE(coordinator->removePersistentStore().has_value());
  }
  const std::string otherModelBytes = fileBytes(otherModel);
  makeOtherStore({3});
  const std::filesystem::path truncated = folder_.path() / "truncated.tessivane";
  const std::string storeBytes = fileBytes(storeFile_);
  // The first third of a real store begins as a valid file does and breaks off later, so looking
  // at the start of the file is not enough to refuse it.
  std::ofstream(truncated, std::ios::binary) << storeBytes.substr(0, storeBytes.size() / 3);
  for (const std::filesystem::path& file :
       {text, empty, otherModel, truncated, folder_.path() / "missing.tessivane"}) {
    // Without clearing, the reports of the earlier files would add up and the count of one per
    // file would fail from the second file on.
    delegate_.recordingSink().clear();
    startOn({file});
    EXPECT_EQ(operation_, nullptr) << file;
    ASSERT_EQ(reports().size(), 1u) << file;
    EXPECT_EQ(reports()[0].style, ReportStyle::critical) << file;
    EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle()) << file;
  }
  // Refusing must leave the file alone: the other model's store is neither converted nor
  // rewritten, and the empty file is not filled with a new store.
  EXPECT_EQ(fileBytes(otherModel), otherModelBytes);
  EXPECT_EQ(fileBytes(empty), "");
}

TEST_F(PrecursorSelectionObjectTest, NoneOrSeveralFilesChosenDoNothing) {
  makeOtherStore({4});
  // The same path given twice still counts as two files; the answer is judged by its length, not
  // by the number of different files.
  for (const std::vector<std::filesystem::path>& chosen :
       {std::vector<std::filesystem::path>{}, std::vector<std::filesystem::path>{storeFile_, storeFile_}}) {
    startOn(chosen);
    EXPECT_EQ(operation_, nullptr);
  }
  EXPECT_TRUE(reports().empty());
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "other-PrecSelec.txt"));
}

TEST_F(PrecursorSelectionObjectTest, AbortingEndsTheWalkAndReportsTheInterruption) {
  makeOtherStore({20});
  auto object = std::make_shared<PrecursorSelectionObject>(delegate_.services());
  // Sets the flag before any simulation exists, with no sender. The selections found further down
  // show that a flag left over from earlier does not stop the next run.
  object->abortTask(nullptr);
  EXPECT_TRUE(object->abort());
  // A new run clears the flag; the Cancel button sets it again through the progress window.
  files_->filesToOpen = {storeFile_};
  object->setFiles(files_);
  // The reason for not using startOn here, which makes an object of its own and gives it the
  // recording progress manager that never cancels.
  object->setProgressManager(std::make_shared<testing::CancelAtFirstSpectrumProgress>());
  operation_ = object->openLCRunForPrecursorSelection();
  ASSERT_NE(operation_, nullptr);
  ASSERT_TRUE(MainQueue::shared().runUntil(
      [&] { return operation_->isFinished() && delegate_.terminationActivityCounter().isIdle(); }, 300s));
  MainQueue::shared().runPendingTasks();
  EXPECT_TRUE(object->abort());
  // Four is the number of preselected precursors in PlacedPatternDefaults, the yield of the first
  // spectrum. A fifth would mean that the walk went on after Cancel.
  EXPECT_EQ(object->selectedPrecursors().size(), 4u);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].messageText, "Precursor selection interrupted.");
}

}  // namespace
}  // namespace tessivane
