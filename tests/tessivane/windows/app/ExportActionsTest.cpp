// Tests of the export actions with scripted save panels: what each panel asks, a cancelled panel,
// the accessory views, the progress window and result alert of the writers, and the text files
// with their failures.
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QWidget>

#include "foundations/DataLibrary.h"
#include "platform/ops/MainQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/Spectrum.h"
#include "stored/TessivaneModel.h"
#include "stored/ions/ChromatographicIon.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/gui/GuiTestSupport.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/windows/app/ApplicationExportActions.h"
#include "tessivane/windows/app/ExportPanels.h"
#include "tessivane/windows/app/ScriptedExportPanels.h"
#include "tessivane/windows/app/ExportSpectrumPanelView.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedExportPanels;

// A progress window that keeps what it was told.
class RecordingProgress final : public ProgressManager {
public:
  // Returns a copy made under the lock, so a test can go through it even if further updates arrive
  // meanwhile.
  std::vector<ProgressUpdate> updates() const {
    std::lock_guard lock(mutex_);
    return updates_;
  }

protected:
  // Keeps the updates in order of arrival and ignores the state. The lock allows a writer to
  // report from another thread than the one that reads the list.
  void present(const ProgressUpdate& update, const ProgressState&) override {
    std::lock_guard lock(mutex_);
    updates_.push_back(update);
  }

private:
  mutable std::mutex mutex_;
  std::vector<ProgressUpdate> updates_;
};

// Reads the bytes unchanged: binary mode leaves line ends alone and the stream buffer iterators
// skip no white space. A file that cannot be opened gives an empty string, so a comparison with
// expected text fails instead of crashing.
std::string exportedFileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fixture for the export tests, with a store, a data library for the points of spectra, scripted
// save panels and recorded progress windows. A test queues the answers in the order of its export
// calls, makes the calls, serves the main queue and then checks alerts, progress and files.
class ExportActionsTest : public ::testing::Test {
protected:
  // The library must be created and set before a test stores any points, because runWithSpectra
  // and writePoints ask the delegate for it. The ASSERT stops the setup before a failed result
  // would be dereferenced.
  void SetUp() override {
    delegate_.openStore(tessivaneModel());
    Expected<std::shared_ptr<DataLibrary>> library = DataLibrary::create();
    ASSERT_TRUE(library.has_value()) << library.error().description();
    delegate_.setDataLibrary(*library);
    actions_ = std::make_unique<ApplicationExportActions>(
        delegate_.services(), ApplicationExportActions::Host{
                                  .panels = panels_, .mainQueue = &MainQueue::shared(), .makeProgressWindow = [this] {
                                    // The fixture keeps its own reference to each window, so its
                                    // updates can be read after the export has let go of it. An
                                    // empty list means that no export asked for a window.
                                    progress_.push_back(std::make_shared<RecordingProgress>());
                                    return std::shared_ptr<ProgressManager>(progress_.back());
                                  }});
  }

  ManagedObjectContext& context() { return delegate_.managedObjectContext(); }
  template <typename T>
  T* insert(std::string_view entity) {
    return *context().insertNewObject<T>(entity);
  }

  // Serves the main queue until an alert came or the limit passed.
  bool waitForAlert(std::size_t count = 1) {
    // Qt events alone do not serve the main queue here, so each poll also runs it for 5 ms; the
    // inner condition is never true, which makes that time the only limit. The count is the total
    // of alerts since the test began.
    return QTest::qWaitFor(
        [&] {
          (void)MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(5));
          return panels_->alerts.size() >= count;
        },
        testing::guiWaitLimitMs);
  }
  // Serves what is queued on the main queue now.
  void serveMainQueue() {
    (void)MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(20));
  }

  // A run with two MS1 spectra whose points are stored.
  Chromatogram* runWithSpectra(const char* name) {
    // Builds a run that the mzML writer can read from end to end. The data folder has to be set on
    // the run before the loop, because writePoints derives its paths from the run. With a null
    // name the name stays unset, and the exports must use their fallback.
    auto* run = insert<Chromatogram>("Chromatogram");
    if (name != nullptr) run->setChromatogramName(name);
    Expected<std::string> folder = delegate_.dataLibrary()->createDataFolderForChromatogramWithBaseName("export");
    EXPECT_TRUE(folder.has_value());
    run->setDataFolderRelativePath(folder.value_or(""));
    // The grid starts at 0 and has 2,000,000 steps of 0.001, so it reaches just below m/z 2000.
    // The three points used below fall on it: 1234.567, for example, is step 1,234,567.
    run->setSpectrumModel(testing::MzGrid{.firstMz = 0.0, .spacing = 0.001, .points = 2000000}.spectrumModel());
    run->setFragmentSpectrumModel(testing::MzGrid{.firstMz = 0.0, .spacing = 0.001, .points = 2000000}.spectrumModel());
    // Start and end time are equal, so each spectrum stands for one moment of the run, first 0.1
    // and then 0.2.
    for (double start : {0.1, 0.2}) {
      auto* spectrum = insert<Spectrum>("Spectrum");
      spectrum->setStartX2(start);
      spectrum->setEndX2(start);
      spectrum->setPolarity(false);
      spectrum->setChromatogramNative(run);
      // Both spectra get the same points, so a test may take either of them and expect the same
      // text.
      writePoints(*spectrum, *run, {{100.0, 5.0}, {1234.567, 70.5}, {1300.125, 1e6}});
    }
    // Puts the run and its spectra into the store before an export starts, instead of leaving them
    // as pending changes of the context.
    EXPECT_TRUE(context().save().has_value());
    return run;
  }

  // Stores the points in a file of the run's spectrum folder and sets the m/z range of the
  // spectrum from them. The points must not be empty and must ascend in x, because the range is
  // taken from the first and the last one.
  void writePoints(Spectrum& spectrum, Chromatogram& run, const std::vector<XYPoint>& points) {
    const std::string path =
        delegate_.dataLibrary()->relativePathForSpectrumFolderOfChromatogram(run, true).value_or("") + "/s" +
        std::to_string(++pointFiles_);
    ASSERT_TRUE(spectrum.importDataPointsDataToRelativeFilePath(points, path).has_value());
    spectrum.setStartX(points.front().x);
    spectrum.setEndX(points.back().x);
  }

  testing::TestProcessDelegate delegate_;
  testing::TemporaryFolder folder_{"export-actions"};
  std::shared_ptr<ScriptedExportPanels> panels_ = std::make_shared<ScriptedExportPanels>();
  // One entry for each progress window the exports asked for, in that order.
  std::vector<std::shared_ptr<RecordingProgress>> progress_;
  std::unique_ptr<ApplicationExportActions> actions_;
  // Numbers the point files across the whole fixture (s1, s2 and so on), so no two spectra of a
  // test share a file.
  int pointFiles_ = 0;
};

// Each export is called once with an object and once with null. No answer is queued, so every
// panel is cancelled and only the requests are left to compare.
TEST_F(ExportActionsTest, EachPanelAsksForItsTypeWithTheObjectsNameOrItsFallback) {
  auto* unnamedRun = insert<Chromatogram>("Chromatogram");
  auto* namedResult = insert<DatabaseSearchResult>("DatabaseSearchResult");
  namedResult->setDatabaseSearchResultName("Search 7");
  auto* unnamedGroup = insert<IonGroup>("IonGroup");
  auto* unnamedSpectrum = insert<Spectrum>("Spectrum");

  actions_->exportChromatogramInMZMLFormat(unnamedRun);
  actions_->exportDatabaseSearchResultInMascotXMLFormat(namedResult);
  actions_->exportIonGroupInTextFormat(unnamedGroup);
  actions_->exportSpectrumInTextFormat(unnamedSpectrum);
  actions_->exportChromatogramInMZMLFormat(nullptr);
  actions_->exportDatabaseSearchResultInMascotXMLFormat(nullptr);
  actions_->exportIonGroupInTextFormat(nullptr);
  actions_->exportSpectrumInTextFormat(nullptr);
  // Gives anything still queued the chance to run, so that the checks for no alert and no progress
  // window below do not pass merely because they came too early.
  serveMainQueue();

  // The requests stand in the order of the calls. The three objects without a name suggest their
  // entity name as file name, while the named result suggests "Search 7".
  const std::vector<SavePanelRequest> expected = {
      {{"mzML"}, "Chromatogram", "Export the Chromatogram in mzML Format.", true},
      {{"xml"}, "Search 7", "Export the Database Search Result in Mascot xml Format.", true},
      {{"txt"}, "IonGroup", "Export the chromatographic ions.", true},
      {{"txt"}, "Spectrum", "Export the spectrum.", true},
  };
  // This has to be an ASSERT, because the loop and the checks after it index the recorded panels.
  ASSERT_EQ(panels_->panels.size(), expected.size()) << "a null object asks nothing";
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(panels_->panels[i].request, expected[i]) << i;
  EXPECT_EQ(panels_->panels[0].accessoryName, "ExportChromatogramPanel");
  EXPECT_FALSE(panels_->panels[1].hadAccessory);
  EXPECT_FALSE(panels_->panels[3].hadAccessory) << "a profile spectrum has no choice of points";
  EXPECT_TRUE(panels_->alerts.empty()) << "cancelled panels end the actions without effect";
  EXPECT_TRUE(progress_.empty());
}

// The run has no name, so the fallback "Chromatogram" must appear both in the progress text and in
// the alert.
TEST_F(ExportActionsTest, AnMzMLExportShowsProgressThenTheResultAlert) {
  Chromatogram* run = runWithSpectra(nullptr);
  const fs::path file = folder_.path() / "run.mzML";
  // Optional, so that a callback that never ran differs from an unchecked box: an empty value is
  // not equal to false and fails the check below.
  std::optional<bool> checkBoxWhenShown;
  // The second part of the answer is called with the accessory view, the only moment at which the
  // test can look at the check box. An ASSERT in it ends the callback, not the test.
  panels_->answerNextPanel({file, [&](QWidget* accessory) {
                              auto* checkBox = accessory->findChild<QCheckBox*>();
                              ASSERT_NE(checkBox, nullptr);
                              checkBoxWhenShown = checkBox->isChecked();
                            }});
  actions_->exportChromatogramInMZMLFormat(run);
  ASSERT_TRUE(waitForAlert());

  EXPECT_EQ(checkBoxWhenShown, false) << "NO once the view is loaded";
  ASSERT_EQ(progress_.size(), 1u);
  const std::vector<ProgressUpdate> updates = progress_[0]->updates();
  // Text, show and close are the least an export reports. This must hold before updates[0] and
  // updates[1] are read.
  ASSERT_GE(updates.size(), 3u);
  // The text comes before the show, so the window already has its message when it appears.
  EXPECT_EQ(updates[0], (ProgressUpdate{ProgressUpdate::Kind::messageText, 0,
                                        "Exporting chromatogram\r\"Chromatogram\"\rin mzML format"}));
  EXPECT_EQ(updates[1].kind, ProgressUpdate::Kind::show);
  EXPECT_EQ(updates.back().kind, ProgressUpdate::Kind::close) << "closed before the alert";
  const AlertRequest& alert = panels_->alerts.front();
  EXPECT_EQ(alert.style, ReportStyle::informational);
  EXPECT_EQ(alert.messageText, "Chromatogram\r\"Chromatogram\"\rsuccessfully exported as mzML file.");
  // Both spectra of runWithSpectra count as plain spectra, hence 2 and 0.
  EXPECT_EQ(alert.informativeText, "2 spectra and 0 fragment spectra exported");
  // Looks only for the root element, as a sign that the writer reached the file; the rest of the
  // content is not compared.
  EXPECT_NE(exportedFileText(file).find("<indexedmzML"), std::string::npos);
}

// Both target files lie in a folder that does not exist, so the writers cannot create them.
TEST_F(ExportActionsTest, WriterFailuresComeAsWarningsWithTheirReason) {
  Chromatogram* run = runWithSpectra("Run µ");
  auto* result = insert<DatabaseSearchResult>("DatabaseSearchResult");
  ASSERT_TRUE(context().save().has_value());
  const fs::path missingFolder = folder_.path() / "missing";
  // Answers are used up in the order they were queued: the first goes to the chromatogram, the
  // second to the search result. The alerts are then expected in the same order.
  panels_->answerNextPanel({missingFolder / "run.mzML"});
  panels_->answerNextPanel({missingFolder / "result.xml"});
  actions_->exportChromatogramInMZMLFormat(run);
  actions_->exportDatabaseSearchResultInMascotXMLFormat(result);
  ASSERT_TRUE(waitForAlert(2));

  EXPECT_EQ(panels_->alerts[0].style, ReportStyle::warning);
  EXPECT_EQ(panels_->alerts[0].messageText, "Failure in exporting the chromatogram\r\"Run µ\"\ras mzML file.");
  // Only the prefix is compared; the wording of the reason is left open.
  EXPECT_TRUE(panels_->alerts[0].informativeText.starts_with("Reason: ")) << panels_->alerts[0].informativeText;
  EXPECT_EQ(panels_->alerts[1].style, ReportStyle::warning);
  EXPECT_EQ(panels_->alerts[1].messageText,
            "Failure in exporting the database search result\r\"DatabaseSearchResult\"\ras Mascot xml file.");
  // A failed export must not create the missing folder either.
  EXPECT_FALSE(fs::exists(missingFolder));
  // The progress window has to be closed after a failure too, or it would stay open behind the
  // warning.
  for (const std::shared_ptr<RecordingProgress>& progress : progress_)
    EXPECT_EQ(progress->updates().back().kind, ProgressUpdate::Kind::close);
}

// A result without any identifications is still a valid export: the file is written and the alert
// counts 0 and 0. This differs from an ion group without ions, which writes nothing.
TEST_F(ExportActionsTest, AnEmptySearchResultIsExportedAndCounted) {
  auto* result = insert<DatabaseSearchResult>("DatabaseSearchResult");
  result->setDatabaseSearchResultName("Empty");
  ASSERT_TRUE(context().save().has_value());
  const fs::path file = folder_.path() / "empty.xml";
  panels_->answerNextPanel({file});
  actions_->exportDatabaseSearchResultInMascotXMLFormat(result);
  ASSERT_TRUE(waitForAlert());
  EXPECT_EQ(panels_->alerts[0].style, ReportStyle::informational);
  EXPECT_EQ(panels_->alerts[0].messageText, "Database search result\r\"Empty\"\rsuccessfully exported as xml file.");
  EXPECT_EQ(panels_->alerts[0].informativeText, "0 protein identifications with 0 peptide identifications exported");
  EXPECT_TRUE(fs::exists(file));
}

// Three exports in a row: a group with one ion, a group without ions, and the first group again to
// a path that cannot be written.
TEST_F(ExportActionsTest, AnIonGroupIsWrittenAsTextOrNotAtAll) {
  auto* group = insert<IonGroup>("IonGroup");
  group->setIonGroupName("Ions");
  Chromatogram* run = insert<Chromatogram>("Chromatogram");
  run->setChromatogramName("Lauf µ");
  // The arguments are m/z 445.25, charge 2 and retention time 30.5. The text file puts the time
  // before the charge, so the line reads 445.25, 30.5, 2.
  auto ion = std::make_shared<ChromatographicIon>(445.25, 2, 30.5);
  group->addIon(ion);
  // The run gives the volume its own column, headed by the run's name. The value 1500 is written
  // with its thousands set apart, as "1 500".
  ASSERT_TRUE(ion->setIonVolumeWithValue(1500.0, 2, *run).has_value());
  auto* empty = insert<IonGroup>("IonGroup");

  const fs::path file = folder_.path() / "ions.txt";
  const fs::path nothing = folder_.path() / "nothing.txt";
  const fs::path unwritable = folder_.path() / "missing" / "ions.txt";
  panels_->answerNextPanel({file});
  panels_->answerNextPanel({nothing});
  panels_->answerNextPanel({unwritable});
  actions_->exportIonGroupInTextFormat(group);
  actions_->exportIonGroupInTextFormat(empty);
  actions_->exportIonGroupInTextFormat(group);
  // A text export that succeeds raises no alert, so the one awaited here can only come from the
  // third call.
  ASSERT_TRUE(waitForAlert());

  EXPECT_EQ(exportedFileText(file), "Precursor m/z\tRetention Time\tCharge State\tLauf µ\t\n445.25\t30.5\t2\t1 500\t\n")
      << "UTF-8, so that a name outside ASCII does not fail the export";
  EXPECT_FALSE(fs::exists(nothing)) << "no ions: nothing written";
  ASSERT_EQ(panels_->alerts.size(), 1u) << "no ions: no alert";
  EXPECT_EQ(panels_->alerts[0].style, ReportStyle::warning);
  EXPECT_EQ(panels_->alerts[0].messageText, "Could not save the chromatographic ions.");
  EXPECT_TRUE(panels_->alerts[0].informativeText.starts_with("Reason: "));
  EXPECT_FALSE(fs::exists(unwritable.parent_path()));
}

// Covers the two-column format first, then the choice offered for a centroided spectrum together
// with a failed save.
TEST_F(ExportActionsTest, ASpectrumIsWrittenAsTwoColumnsFromItsDoubles) {
  Chromatogram* run = runWithSpectra("Run");
  auto* spectrum = dynamic_cast<Spectrum*>(run->spectrum().front());
  ASSERT_NE(spectrum, nullptr);
  const fs::path file = folder_.path() / "spectrum.txt";
  panels_->answerNextPanel({file});
  actions_->exportSpectrumInTextFormat(spectrum);
  // Success raises no alert to wait for, so the queue is served once instead. Each line then holds
  // the m/z with six decimals and the intensity as a whole number: 70.5 becomes 70 and 1e6 becomes
  // 1000000.
  serveMainQueue();
  // Narrowed to single precision, the second m/z would read 1234.567017.
  EXPECT_EQ(exportedFileText(file), "100.000000\t5\n1234.567000\t70\n1300.125000\t1000000\n");

  // Only a centroided spectrum gets an accessory with a choice of points; the profile spectrum
  // exported above had none. The same object serves for both cases.
  spectrum->setCentroided(true);
  bool choiceOffered = false;
  panels_->answerNextPanel({folder_.path() / "missing" / "spectrum.txt", [&](QWidget* accessory) {
                              // The view is found by its tag, and the cast gives null if it is
                              // missing or not a combo box.
                              auto* choice = qobject_cast<QComboBox*>(findByTag(accessory, exportSpectrumChoiceTag));
                              ASSERT_NE(choice, nullptr);
                              choiceOffered = choice->currentText() == "Centroided";
                            }});
  actions_->exportSpectrumInTextFormat(spectrum);
  ASSERT_TRUE(waitForAlert());
  // The flag stays false if the callback was never called, so this also proves that the accessory
  // was there.
  EXPECT_TRUE(choiceOffered);
  // A spectrum that cannot be saved is told as critical, whereas the failures of the other exports
  // are warnings.
  EXPECT_EQ(panels_->alerts[0].style, ReportStyle::critical);
  EXPECT_EQ(panels_->alerts[0].messageText, "Could not save the spectrum.");
  EXPECT_FALSE(panels_->alerts[0].informativeText.empty());
}

}  // namespace
}  // namespace tessivane
