// The precursor selection operation over a saved synthetic run of the application's store: the
// results file chosen on the save panel and written, opened and reported; a cancelled panel, an
// unwritable location, a run without spectrum model and a cancelled simulation.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "stored/Chromatogram.h"
#include "support/TemporaryFolder.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "operations/precursors/PrecursorSelectionOperation.h"
#include "operations/precursors/PrecursorSelectionResultsFile.h"
#include "operations/precursors/PrecursorSelectionFakes.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// Reads in binary mode, so that the text can be compared byte for byte with what
// PrecursorSelectionResultsFile::text returns.
std::string fileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The run lives in the application's store here, and the save panel is answered by files_.
// namedRun prepares a run, runOn takes an operation through the queue to its end, and the tests
// then look at the operation, the file and the reports.
class PrecursorSelectionOperationTest : public testing::SyntheticRunStoreTest {
protected:
  // The panel answers with a path in the temporary folder unless a test changes files_->fileToSave
  // before calling runOn.
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    files_->fileToSave = folder_.path() / "Run 7-Precursors.txt";
  }

  // The name is saved as well, because the operation gets only the run's ID; "Run 7" is what the
  // proposed file name "Run 7-Precursors.txt" is built from.
  Chromatogram* namedRun(std::size_t spectra) {
    Chromatogram* run = savedRun(testing::placedPatternRun(spectra, 0.0)).run;
    run->setChromatogramName("Run 7");
    save();
    return run;
  }

  // Everything is set before the operation is added, since the queue may start it at once. A null
  // progress manager is allowed and means a simulation without an indicator.
  std::shared_ptr<PrecursorSelectionOperation> runOn(Chromatogram* run, std::shared_ptr<ProgressManager> progress) {
    auto operation = std::make_shared<PrecursorSelectionOperation>(delegate_.services());
    operation->setChromatogramID(run->objectID());
    operation->setProgressManager(std::move(progress));
    operation->setFiles(files_);
    EXPECT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
    EXPECT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 300s));
    MainQueue::shared().runPendingTasks();  // the report and the opening, posted at the end
    return operation;
  }

  std::vector<Report> reports() { return delegate_.recordingSink().reports(); }

  testing::TemporaryFolder folder_;
  testing::PlacedPatternDefaults defaults_;
  std::shared_ptr<testing::ScriptedPrecursorSelectionFiles> files_ =
      std::make_shared<testing::ScriptedPrecursorSelectionFiles>();
};

TEST_F(PrecursorSelectionOperationTest, WritesOpensAndReportsTheSelectionsOfTheRun) {
  Chromatogram* run = namedRun(20);
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = runOn(run, progress);

  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  ASSERT_EQ(files_->saveRequests.size(), 1u);
  EXPECT_EQ(files_->saveRequests[0], (SaveFileRequest{.message = "Determine the location to save the result file to:",
                                                      .allowedFileTypes = {"txt"},
                                                      .canSelectHiddenExtension = true,
                                                      .proposedName = "Run 7-Precursors.txt"}));
  // At 0 the three doubly charged ions and the most intense triply charged one; at 0.1 (0.05 is
  // passed over) the other triply charged one, then nothing until the exclusions end after 0.6.
  const std::vector<SelectedPrecursor>& selected = operation->selectedPrecursors();
  ASSERT_GT(selected.size(), 5u) << ::testing::PrintToString(selected);
  // Charge goes before intensity: the doubly charged ion of height 50000 is taken ahead of the
  // triply charged one of height 80000. The limit of four per spectrum then leaves the triply
  // charged ion of height 60000 for the next round.
  const std::int64_t charges[] = {2, 2, 2, 3, 3};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(selected[i].chargeState, charges[i]) << i;
  // Four fragment spectra of 1.5 s each take 6 s, which is 0.1 min. The spectrum at 0.05 falls
  // into that time, so the one at 0.1 is the next that can be used.
  EXPECT_DOUBLE_EQ(selected[4].timeOfSelection, 0.1);
  // The first five selections use up all five ions of the run. A sixth has to be a repeat, which
  // is possible only when the exclusion of 0.6 min set at time 0 has run out.
  EXPECT_GT(selected[5].timeOfSelection, 0.6);
  EXPECT_EQ(fileText(*files_->fileToSave), PrecursorSelectionResultsFile::text(selected));
  EXPECT_EQ(files_->openedFiles(), std::vector<std::filesystem::path>{*files_->fileToSave});
  EXPECT_EQ(progress->maximumIndicatorValue(), 20);
  // The indicator counts the spectra of the run, including those passed over, and so reaches 20
  // although fewer are investigated.
  EXPECT_EQ(progress->indicatorValue(), 20);

  const std::vector<Report> shown = reports();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].style, ReportStyle::informational);
  EXPECT_EQ(shown[0].messageText, "Precusor selection finished.");
  // Starts after the number of spectra and stops before the measured time, which changes from run
  // to run.
  const std::string counts = fmt::format("spectra investigated,\r{} precursors selected,\raverage calcuation time "
                                         "per spectrum: ",
                                         selected.size());
  EXPECT_NE(shown[0].informativeText.find(counts), std::string::npos) << shown[0].informativeText;
}

TEST_F(PrecursorSelectionOperationTest, ACancelledSavePanelEndsTheOperationWithoutFileOrReport) {
  Chromatogram* run = namedRun(3);
  // An empty optional is the panel's answer to Cancel.
  files_->fileToSave.reset();
  auto operation = runOn(run, nullptr);
  EXPECT_EQ(files_->saveRequests.size(), 1u);
  EXPECT_TRUE(operation->errors().empty());
  EXPECT_TRUE(operation->selectedPrecursors().empty());
  EXPECT_TRUE(reports().empty());
  // The folder must be wholly empty: the panel comes before any writing, so cancelling it leaves
  // not even a header.
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
}

TEST_F(PrecursorSelectionOperationTest, AnUnwritableLocationIsAnErrorBesideTheReport) {
  Chromatogram* run = namedRun(3);
  // The parent folder "missing" does not exist, so the write fails whatever the permissions of the
  // user running the test.
  files_->fileToSave = folder_.path() / "missing" / "Run 7-Precursors.txt";
  auto operation = runOn(run, nullptr);
  ASSERT_EQ(operation->errors().size(), 1u);
  EXPECT_NE(operation->errors()[0].description().find("Run 7-Precursors.txt"), std::string::npos);
  EXPECT_TRUE(files_->openedFiles().empty());
  // The simulation itself went through, so its report still appears; only the opening of the file
  // is dropped.
  EXPECT_EQ(reports().size(), 1u);
}

TEST_F(PrecursorSelectionOperationTest, ARunWithoutSpectrumModelEndsWithAnErrorAndAHeaderOnlyFile) {
  Chromatogram* run = namedRun(3);
  run->setSpectrumModel(nullptr);
  save();
  auto operation = runOn(run, nullptr);
  ASSERT_EQ(operation->errors().size(), 1u);
  EXPECT_NE(operation->errors()[0].message().find("no spectrum model"), std::string::npos);
  // The failure does not prevent the file: it is written with the header line alone, and the
  // report below gives zero counts. With no spectra the average time is shown as 0.000000, not as
  // the result of a division by zero.
  EXPECT_EQ(fileText(*files_->fileToSave), PrecursorSelectionResultsFile::headerLine);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].informativeText,
            "0 spectra investigated,\r0 precursors selected,\raverage calcuation time per spectrum: 0.000000 sec");
}

TEST_F(PrecursorSelectionOperationTest, ARunWithoutSpectraGivesAHeaderOnlyFile) {
  Chromatogram* run = newRun();
  run->setChromatogramName("Run 7");
  // The run needs a spectrum model, or it would end with the error of the test above. The
  // specification serves only for its grid; none of its spectra are built.
  run->setSpectrumModel(testing::placedPatternRun(1, 0.0).grid.spectrumModel());
  save();
  auto operation = runOn(run, nullptr);
  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(fileText(*files_->fileToSave), PrecursorSelectionResultsFile::headerLine);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_TRUE(reports()[0].informativeText.starts_with("0 spectra investigated,\r0 precursors selected,\r"));
}

TEST_F(PrecursorSelectionOperationTest, CancellingKeepsTheSelectionsSoFarAndReportsTheInterruption) {
  Chromatogram* run = namedRun(20);
  // The Cancel button is pressed once the indicator has moved, so exactly one spectrum is
  // investigated and its four selections are kept. Unlike a cancelled save panel, a cancelled
  // simulation still writes its file and shows a report.
  auto operation = runOn(run, std::make_shared<testing::CancelAtFirstSpectrumProgress>());
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_EQ(operation->selectedPrecursors().size(), 4u);
  EXPECT_EQ(fileText(*files_->fileToSave), PrecursorSelectionResultsFile::text(operation->selectedPrecursors()));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].messageText, "Precursor selection interrupted.");
  EXPECT_TRUE(reports()[0].informativeText.starts_with("1 spectra investigated,\r4 precursors selected,\r"));
}

}  // namespace
}  // namespace tessivane
