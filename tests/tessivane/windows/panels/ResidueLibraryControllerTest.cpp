// The residue library window: its tabs, editing the lists, opening and saving library files with
// the copy kept in the library folder, the fragment ion series settings, and what closing does.
#include <gtest/gtest.h>

#include <fstream>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>

#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/core/RecordingReportSink.h"
#include "platform/io/FileReference.h"
#include "platform/settings/UserDefaults.h"
#include "support/TemporaryFolder.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/UserDefaultsController.h"
#include "tessivane/windows/panels/FragmentSeriesViewController.h"
#include "tessivane/windows/panels/ModResiduesViewController.h"
#include "tessivane/windows/panels/ResidueLibraryController.h"
#include "tessivane/windows/panels/ResiduesViewController.h"
#include "tessivane/windows/panels/TerminiResiduesViewController.h"

namespace tessivane {
namespace {

// Runs the residue library window against a real ResidueLibrary and real user defaults in a
// temporary folder, with lambdas standing in for file choosers, alerts and the code reload. A test
// sets fileToOpen or fileToSave, calls the controller or clicks its widgets, then reads the effect
// from the library, the alerts, the reload count, the files on disk and the stored defaults. The
// window controller is built on the first call of controller(), and the library is already open by
// then. The members depend on their order of declaration, because the controller holds pointers to
// the library and the defaults.
class ResidueLibraryControllerTest : public ::testing::Test {
protected:
  ResidueLibraryControllerTest() {
    Value::Dictionary registered;
    // These registered values are what the revert button goes back to, so the fragment series test
    // expects y17 checked and a charge of 1 afterwards.
    for (std::string_view key : FragmentSeriesViewController::seriesKeys) registered.insert_or_assign(std::string(key), true);
    registered.insert_or_assign("AverageMass", false);
    registered.insert_or_assign("ChargeState", std::int64_t{1});
    registered.insert_or_assign("NegativePolarity", false);
    defaults.registerDefaults(registered);
    // Opening the default library also records it in the defaults: the closing test dereferences
    // rememberedLibrary() without having saved anything first.
    library.openDefaultLibrary({});
  }

  ResidueLibraryController& controller() {
    if (!controller_) {
      // The environment holds raw pointers to fixture members, and its lambdas capture this. The
      // choosers answer at once, inside the call, with whatever fileToOpen or fileToSave holds at
      // that moment; an unset one reaches the callback as an empty optional.
      controller_ = std::make_unique<ResidueLibraryController>(ResidueLibraryController::Environment{
          .library = &library,
          .defaults = &defaults,
          .defaultsController = &defaultsController,
          .chooseFileToOpen = [this](QWidget*, auto chosen) { chosen(fileToOpen); },
          .chooseFileToSave = [this](QWidget*, auto chosen) { chosen(fileToSave); },
          .presentAlert = [this](const AlertRequest& alert, QWidget*) { alerts.push_back(alert.messageText); },
          .runModalAlert = [this](const AlertRequest& alert) { alerts.push_back(alert.messageText); },
          .reloadSequenceCodes = [this] { ++codeReloads; },
          .currentDataCollection = [] { return nullptr; },
      });
    }
    return *controller_;
  }

  // Built by hand from the data folder given to the library, so the tests also pin where the
  // library keeps its copies.
  std::filesystem::path libraryFolder() const { return folder.path() / "data" / "ResidueLibraries"; }

  // Gives nothing both when no value is stored and when the stored value cannot be read as a file
  // reference; a caller cannot tell the two apart.
  std::optional<std::filesystem::path> rememberedLibrary() const {
    std::optional<Value> stored = defaults.objectForKey(ResidueLibrary::userDefaultsKey);
    if (!stored) return std::nullopt;
    Expected<FileReference> reference = FileReference::fromValue(*stored);
    // The path is canonical, so tests compare it with std::filesystem::canonical of the expected
    // file. That function throws when the file does not exist, which makes the comparison an
    // existence check as well.
    return reference ? std::optional(reference->canonicalPath()) : std::nullopt;
  }

  std::vector<std::string> modifiedCodes() const {
    std::vector<std::string> codes;
    // A residue without a code adds an empty string, so positions in the result match positions in
    // the library's list.
    for (const auto& residue : library.modifiedResidues()) codes.push_back(residue->code().value_or(""));
    return codes;
  }

  // Declared first, because the paths of the defaults and the library are built from it, and
  // destroyed last, when nothing uses the files any more.
  testing::TemporaryFolder folder;
  UserDefaults defaults{folder.path() / "defaults.json"};
  UserDefaultsController defaultsController{defaults};
  RecordingReportSink reports;
  // Takes references to defaults and reports, so it has to come after both.
  ResidueLibrary library{folder.path() / "data", defaults, reports};
  std::optional<std::filesystem::path> fileToOpen;
  std::optional<std::filesystem::path> fileToSave;
  // Texts from presentAlert and runModalAlert land in the same list in order of arrival; which of
  // the two was used is not recorded.
  std::vector<std::string> alerts;
  int codeReloads = 0;
  // Declared last so that it is destroyed first, while the library and defaults it points to still
  // exist.
  std::unique_ptr<ResidueLibraryController> controller_;
};

TEST_F(ResidueLibraryControllerTest, TabsExistOnlyOnceTheWindowLoadedAndTheFirstIsShown) {
  ResidueLibraryController& editor = controller();
  // Before loadWindow() the controller must answer lookups with null instead of building the
  // window on demand.
  EXPECT_FALSE(editor.windowDidLoad());
  EXPECT_EQ(editor.viewControllerWithTitle("Standard Amino Acids"), nullptr);
  editor.loadWindow();
  ASSERT_EQ(editor.viewControllers().size(), 4U);
  const char* titles[] = {"Standard Amino Acids", "Modified Amino Acids", "Termini", "Fragment Ion Series"};
  // Pins the order as well as the titles. The table test below takes the modified amino acids by
  // index 1 and relies on it.
  for (std::size_t index = 0; index < 4; ++index) EXPECT_EQ(editor.viewControllerWithTitle(titles[index]), editor.viewControllers()[index]);
  EXPECT_EQ(editor.viewControllerWithTitle("Isotopes"), nullptr);
  EXPECT_EQ(editor.currentViewController(), editor.viewControllers()[0]);
  EXPECT_EQ(editor.libraryFileName()->text(), QStringLiteral("ResidueLibrary.aaLibrary"));
  auto* residues = dynamic_cast<ResiduesViewController*>(editor.viewControllers()[0]);
  ASSERT_NE(residues, nullptr);
  // One row for each of the 20 standard amino acids in the default library.
  EXPECT_EQ(residues->residuesController().residueModel().rowCount(), 20);

  editor.setCurrentViewController(editor.viewControllerWithTitle("Fragment Ion Series"));
  // The tab widget itself has to follow the controller, not just the controller's own idea of the
  // current tab.
  EXPECT_EQ(editor.window()->findChild<QTabWidget*>()->currentWidget(), editor.viewControllers()[3]);
  // Null clears the current controller, so the following call has to select its tab from a state
  // with none selected.
  editor.setCurrentViewController(nullptr);
  EXPECT_EQ(editor.currentViewController(), nullptr);

  // What a sequence pane's fragment ion properties ask for.
  editor.showResidueLibraryTab("Fragment Ion Series");
  EXPECT_EQ(editor.currentViewController(), editor.viewControllers()[3]);
  EXPECT_TRUE(editor.window()->isVisible());
  editor.showResidueLibraryTab("Isotopes");
  EXPECT_EQ(editor.currentViewController(), editor.viewControllers()[3]) << "an unknown title keeps the tab";
}

TEST_F(ResidueLibraryControllerTest, TablesRefuseCodesThatWouldSpoilSequencesAndFollowTheLists) {
  controller().loadWindow();
  // A cast to a reference throws std::bad_cast if another controller sits at index 1, so a changed
  // tab order fails here and not in a later check.
  auto& modified = dynamic_cast<ModResiduesViewController&>(*controller().viewControllers()[1]);
  ResidueListTable& table = modified.modifiedResiduesController();
  ArrayControllerModel& model = table.residueModel();
  const int code = model.columnIndex("code");
  struct Case {
    const char* typed;
    const char* stored;
  };
  // The cases run in order on the same row, which starts as "Mox" in the default list. "M x" ends
  // as "Mox" and not "Mx", so a bad code is refused whole, not stripped of its bad characters. The
  // accepted "Mdi" has to come last, because after it the row no longer holds "Mox".
  const std::vector<Case> cases = {{"Mo(x", "Mox"}, {"Mox)", "Mox"}, {"M x", "Mox"}, {"", "Mox"}, {"Mdi", "Mdi"}};
  for (const Case& c : cases) {
    model.setData(model.index(1, code), QString::fromLatin1(c.typed), Qt::EditRole);
    EXPECT_EQ(library.modifiedResidues()[1]->code(), std::string(c.stored)) << c.typed;
  }
  // Row 0 already has the code "Kubi". The check asks only that row 1 ends up with something else,
  // not which code the library picks.
  model.setData(model.index(1, code), QStringLiteral("Kubi"), Qt::EditRole);
  EXPECT_NE(library.modifiedResidues()[1]->code(), std::string("Kubi")) << "a code in use is made unique by the library";
  // Text read as the number 0 would fail the check below; a mass still above 100 shows that the
  // old value was kept.
  model.setData(model.index(1, model.columnIndex("monoisotopicMass")), QStringLiteral("heavy"), Qt::EditRole);
  EXPECT_GT(library.modifiedResidues()[1]->monoisotopicMass(), 100.0) << "no number: refused";

  table.add();
  EXPECT_EQ(model.rowCount(), 5);
  EXPECT_TRUE(library.hasChanges());
  // The four default residues fill rows 0 to 3, so the added one is row 4. It is selected
  // explicitly because remove() acts on the selection.
  table.selectRow(4);
  table.remove();
  EXPECT_EQ(model.rowCount(), 4);
  library.setModifiedResidues({});
  EXPECT_EQ(model.rowCount(), 0) << "the table follows the library's list";
  modified.activateDefaultModifiedAA();
  // The list was emptied just before, so all four codes and their order come from the defaults
  // being put back.
  EXPECT_EQ(modifiedCodes(), (std::vector<std::string>{"Kubi", "Mox", "Spho", "Tpho"}));
}

TEST_F(ResidueLibraryControllerTest, TerminiButtonsActOnlyOnTheFocusedTable) {
  // The window is shown and not merely loaded, because the test depends on which widget holds the
  // keyboard focus.
  controller().showWindow();
  auto& termini = dynamic_cast<TerminiResiduesViewController&>(*controller().viewControllerWithTitle("Termini"));
  controller().setCurrentViewController(&termini);
  // The lists already have entries in the default library, so the checks compare against these
  // counts and not against zero.
  const std::size_t nBefore = library.nTerminalResidues().size();
  const std::size_t cBefore = library.cTerminalResidues().size();
  // Gives the focus to the window itself, so that neither table has it when newResidue() asks.
  controller().window()->setFocus();
  termini.newResidue();
  EXPECT_EQ(library.nTerminalResidues().size(), nBefore) << "no table holds the focus";
  EXPECT_EQ(library.cTerminalResidues().size(), cBefore);
  termini.cTerminiTableView().setFocus();
  termini.newResidue();
  EXPECT_EQ(library.cTerminalResidues().size(), cBefore + 1);
  EXPECT_EQ(library.nTerminalResidues().size(), nBefore);
  termini.activateDefaultTermini();
  // Back to the count before the addition: restoring the defaults replaces the list and drops the
  // added residue.
  EXPECT_EQ(library.cTerminalResidues().size(), cBefore);
}

TEST_F(ResidueLibraryControllerTest, SavingElsewhereCopiesIntoTheFolderAndRemembersTheCopy) {
  controller().loadWindow();
  // Edits the residue object directly, without a table. The name is looked for again in the saved
  // copy at the end of the test.
  library.modifiedResidues()[1]->setName("Oxidised methionine");
  fileToSave = folder.path() / "Mine.aaLibrary";
  controller().saveLibrary();
  EXPECT_TRUE(alerts.empty());
  EXPECT_TRUE(std::filesystem::exists(*fileToSave)) << "the chosen file stays";
  const std::filesystem::path copy = libraryFolder() / "Mine.aaLibrary";
  ASSERT_TRUE(std::filesystem::exists(copy));
  EXPECT_EQ(rememberedLibrary(), std::filesystem::canonical(copy));
  // After a save the label shows the name without its extension, whereas after loading the default
  // library it shows "ResidueLibrary.aaLibrary" in full.
  EXPECT_EQ(controller().libraryFileName()->text(), QStringLiteral("Mine"));
  EXPECT_FALSE(library.hasChanges());
  EXPECT_NE(library.libraryFileURL(), std::optional(copy)) << "saving does not change the library's own file";

  // Saving into the folder itself copies nothing, and the remembered file is the saved one.
  const std::filesystem::path inFolder = libraryFolder() / "Direct.aaLibrary";
  // Goes past the file chooser, straight to the write that saveLibrary() leads to.
  controller().writeLibraryToURL(inFolder);
  EXPECT_EQ(rememberedLibrary(), std::filesystem::canonical(inFolder));

  // Read back by a new library: the edit is there.
  RecordingReportSink otherReports;
  // A second library over the same folder starts without the edit in memory, so the name it
  // reports must have come from the file.
  ResidueLibrary reread{folder.path() / "data", defaults, otherReports};
  reread.openLibraryFileURLWithUserNotification(copy, {});
  EXPECT_EQ(reread.modifiedResidues()[1]->name(), std::string("Oxidised methionine"));
}

TEST_F(ResidueLibraryControllerTest, AFailedSaveOrCopyIsToldAndChangesNothingRemembered) {
  controller().loadWindow();
  // Keeps the raw stored value, since the file it refers to is deleted below and could no longer
  // be compared by its canonical path.
  const std::optional<Value> remembered = defaults.objectForKey(ResidueLibrary::userDefaultsKey);
  // Set by hand so that the test can see a failed save leave the flag standing; without it the
  // check below would have nothing to prove.
  library.setHasChanges(true);
  // The parent folder does not exist, so the file itself cannot be written and copying is never
  // the question.
  controller().writeLibraryToURL(folder.path() / "missing folder" / "Mine.aaLibrary");
  EXPECT_EQ(alerts, (std::vector<std::string>{"Could not save the residue library."}));
  EXPECT_TRUE(library.hasChanges());

  // A file where the library folder should be: the copy cannot be made.
  alerts.clear();
  std::filesystem::remove_all(libraryFolder());
  // The stream is a temporary that closes at the end of the statement, so a regular file holds the
  // folder's name before the next save. That save writes its chosen file without trouble, and the
  // failure comes from the copy alone.
  std::ofstream(libraryFolder()) << "in the way";
  controller().writeLibraryToURL(folder.path() / "Mine.aaLibrary");
  EXPECT_EQ(alerts, (std::vector<std::string>{std::string(ResidueLibrary::copyFailureMessage)}));
  EXPECT_EQ(defaults.objectForKey(ResidueLibrary::userDefaultsKey), remembered);
  EXPECT_EQ(controller().libraryFileName()->text(), QStringLiteral("ResidueLibrary.aaLibrary"));
}

TEST_F(ResidueLibraryControllerTest, OpeningAFileThatIsNoLibraryWarnsAndKeepsAWholeLibrary) {
  controller().loadWindow();
  const std::filesystem::path directory = folder.path() / "Folder.aaLibrary";
  std::filesystem::create_directories(directory);
  const std::filesystem::path empty = folder.path() / "Empty.aaLibrary";
  // Constructing the stream creates the file, and nothing is written, which leaves it with zero
  // bytes.
  std::ofstream(empty).flush();
  const std::filesystem::path text = folder.path() / "Text.aaLibrary";
  std::ofstream(text) << "Standard Amino Acids: G A S";
  // Three different ways to be no library: a path that is not a file, a file without content, and
  // content that is not in the library's format.
  for (const std::filesystem::path& file : {directory, empty, text}) {
    alerts.clear();
    // Emptied before each file, so the 20 residues checked below can only come from the standard
    // library being put back.
    library.setResidues({});
    fileToOpen = file;
    controller().openLibrary();
    // Lets queued events run, so an alert that is posted and not shown directly is also seen.
    QApplication::processEvents();
    // Has to stop the test here, because front() on an empty vector is undefined. Later alerts, if
    // any come, are not looked at.
    ASSERT_FALSE(alerts.empty()) << file;
    EXPECT_EQ(alerts.front(), std::string(ResidueLibrary::notALibraryMessage)) << file;
    EXPECT_EQ(library.residues().size(), 20U) << "the standard library instead: " << file;
  }
}

TEST_F(ResidueLibraryControllerTest, FragmentSeriesSettingsAreBoundAndRevertToTheirRegisteredValues) {
  controller().loadWindow();
  QWidget* series = controller().viewControllerWithTitle("Fragment Ion Series");
  // The widgets are found by object names equal to their defaults keys, so renaming one breaks the
  // lookup.
  auto* y17 = series->findChild<QCheckBox*>(QStringLiteral("y17"));
  auto* charge = series->findChild<QSpinBox*>(QStringLiteral("ChargeState"));
  ASSERT_NE(y17, nullptr);
  ASSERT_NE(charge, nullptr);
  EXPECT_TRUE(y17->isChecked());
  // Turns the registered true into false, which must reach the defaults at once, without an apply
  // step.
  y17->click();
  charge->setValue(3);
  EXPECT_FALSE(defaults.boolForKey("y17"));
  EXPECT_EQ(defaults.integerForKey("ChargeState"), 3);
  // Changed through the defaults controller and not through a widget, to show that the revert
  // button also covers the polarity.
  ASSERT_TRUE(defaultsController.setValue("NegativePolarity", Value(true)).has_value());
  series->findChild<QPushButton*>(QStringLiteral("revertFragmentIonSeriesToDefault"))->click();
  EXPECT_TRUE(y17->isChecked());
  EXPECT_EQ(charge->value(), 1);
  EXPECT_TRUE(defaults.boolForKey("y17"));
  EXPECT_FALSE(defaults.boolForKey("NegativePolarity"));
}

TEST_F(ResidueLibraryControllerTest, ClosingWritesChangesToTheRememberedFileAndReloadsTheCodes) {
  controller().showWindow();
  // Dereferenced without a check: this relies on the fixture's opening of the default library
  // having stored a reference.
  const std::filesystem::path remembered = *rememberedLibrary();
  // An unchanged write time after closing is the evidence that nothing was written.
  const auto writtenBefore = std::filesystem::last_write_time(remembered);
  controller().window()->close();
  EXPECT_EQ(codeReloads, 1) << "the codes are reloaded even without changes";
  EXPECT_EQ(std::filesystem::last_write_time(remembered), writtenBefore) << "no changes: nothing written";

  controller().showWindow();
  // Setting the code on the residue itself must mark the library as changed; otherwise the second
  // close would have nothing to save.
  library.modifiedResidues()[0]->setCode("Ubi");
  controller().window()->close();
  EXPECT_EQ(codeReloads, 2);
  EXPECT_FALSE(library.hasChanges());
  RecordingReportSink otherReports;
  ResidueLibrary reread{folder.path() / "data", defaults, otherReports};
  // Reads the file that the defaults name, so the check covers both where the close wrote and what
  // it wrote.
  reread.openLibraryFileURLWithUserNotification(*rememberedLibrary(), {});
  EXPECT_EQ(reread.modifiedResidues()[0]->code(), std::string("Ubi"));
}

}  // namespace
}  // namespace tessivane
