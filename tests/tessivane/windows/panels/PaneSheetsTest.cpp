// The sheets that peptide and marker panes run, opened through the pane sheets on a pane's window
// over stored containers: the residue replacement sheet's choosers and its Replace and Cancel, the
// marker mass change sheet's fields, tool tips, Change and Cancel, an alert on the pane's window
// when a change fails, and the sequence-to-marker sheet's settings, return codes and the window
// that is no sheet.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <algorithm>

#include "tessivane/ui/Alert.h"
#include "stored/identifications/SequenceToMarkerConversion.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/windows/panels/AAReplacementController.h"
#include "tessivane/windows/panels/MolecularMarkerMassChangeController.h"
#include "tessivane/windows/panels/PaneSheetStoreTest.h"
#include "tessivane/windows/panels/PaneSheets.h"
#include "tessivane/windows/panels/SequenceToMarkerViewController.h"
#include "tessivane/windows/panels/SequenceToMarkerWindowController.h"

namespace tessivane::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Works the pane sheets as a user would: a test opens a sheet on the pane window, fills in its
// widgets, presses a button, and then checks the stored objects, the callback and any alert left
// on the window. The sheets object owns the controllers while their sheets run. The replacement
// and conversion controllers are gone once their sheet has ended, so references to them are good
// only up to the click. The last test does without a sheet and runs a controller's window on its
// own.
class PaneSheetsTest : public PaneSheetStoreTest {
protected:
  void SetUp() override {
    PaneSheetStoreTest::SetUp();
    paneWindow.resize(500, 400);
    paneWindow.show();
  }

  // A failing ASSERT leaves only this helper, not the test that called it, so the caller's later
  // checks still run. Events are processed after the click so that work queued by the closing
  // sheet is done before the caller looks at the results.
  template <typename Button = QPushButton>
  static void click(QDialog* sheet, const char* name) {
    ASSERT_NE(sheet, nullptr);
    auto* button = sheet->findChild<Button*>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
    QApplication::processEvents();
  }

  // The alert the pane window shows now, or nullptr.
  Alert* shownAlert() { return dynamic_cast<Alert*>(SheetQueue::forWindow(&paneWindow).currentSheet()); }

  // Read through the lambda below each time it is called, so a test can switch it while a sheet is
  // open.
  bool showsToolTips = true;
  // Declared before the sheets and therefore destroyed after them, so the window outlives whatever
  // they still hold.
  QWidget paneWindow;
  PaneSheets sheets{[this] { return showsToolTips; }, [] { return nullptr; }};
  int reloads = 0;
};

TEST_F(PaneSheetsTest, ReplacementSheetRewritesThePeptidesOnReplaceAndNothingOnCancel) {
  ProteinGroup* group = proteinGroupWith({"PEPMIDE", "MAK"});
  sheets.beginAminoAcidReplacementSheet(&paneWindow, group, [this] { ++reloads; });
  ASSERT_EQ(sheets.aaReplacementControllers().size(), 1u);
  AAReplacementController& controller = *sheets.aaReplacementControllers().back();
  EXPECT_EQ(controller.window()->objectName(), "InsertModificationsDialog");
  const std::vector<std::string> codes = controller.residueCodes();
  // The test relies on the order of the codes nowhere else; this check alone pins that the chooser
  // offers them sorted.
  EXPECT_TRUE(std::ranges::is_sorted(codes));
  EXPECT_THAT(codes, Contains("Mox"));
  EXPECT_THAT(controller.nTerminalCodes(), ElementsAre("Ace"));
  auto* targeted = controller.window()->findChild<QComboBox*>("targetedResidueController");
  ASSERT_NE(targeted, nullptr);
  // One entry more than there are codes, since the chooser must also allow choosing none.
  EXPECT_EQ(targeted->count(), int(codes.size()) + 1) << "the codes and no code";
  targeted->setCurrentText("M");
  controller.window()->findChild<QComboBox*>("replacementResidueController")->setCurrentText("Mox");
  controller.window()->findChild<QComboBox*>("nTerminalResiduesController")->setCurrentText("Ace");
  EXPECT_EQ(controller.codes().targetedResidueCode, "M");
  click(controller.window(), "executeReplacement");
  // PEPMIDE becomes PEP(Mox)IDE and then gets (Ace) in front; MAK becomes (Ace)(Mox)AK. The latter
  // sorts first because "(" comes before "P".
  EXPECT_THAT(sequencesOf(group->peptides()), ElementsAre("(Ace)(Mox)AK", "(Ace)PEP(Mox)IDE"));
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(shownAlert(), nullptr);
  EXPECT_TRUE(sheets.aaReplacementControllers().empty());

  // Codes chosen, then Cancel: nothing changes, the pane still reloads.
  sheets.beginAminoAcidReplacementSheet(&paneWindow, group, [this] { ++reloads; });
  // The first controller has been dropped, so the new one has to be fetched again. This time the
  // codes are set on the controller instead of in the choosers, and the chooser is checked to
  // follow.
  AAReplacementController& again = *sheets.aaReplacementControllers().back();
  again.setTargetedResidueCode("P");
  again.setReplacementCode("M");
  EXPECT_EQ(again.window()->findChild<QComboBox*>("targetedResidueController")->currentText(), "P");
  click(again.window(), "abortReplacement");
  // These are the sequences left by the first sheet. Had the cancelled P to M replacement run, the
  // P's of the second one would have changed.
  EXPECT_THAT(sequencesOf(group->peptides()), ElementsAre("(Ace)(Mox)AK", "(Ace)PEP(Mox)IDE"));
  EXPECT_EQ(reloads, 2);
}

TEST_F(PaneSheetsTest, AFailedReplacementIsShownOnThePaneWindow) {
  ProteinGroup* group = proteinGroupWith({"PEPMIDE"});
  sheets.beginAminoAcidReplacementSheet(&paneWindow, group, [this] { ++reloads; });
  AAReplacementController& controller = *sheets.aaReplacementControllers().back();
  // The setters get round the choosers, which is the only way to hand the sheet a code they don't
  // list.
  controller.setTargetedResidueCode("M");
  controller.setReplacementCode("Zzz");  // no chooser offers it
  click(controller.window(), "executeReplacement");
  // The M is still there although it was a valid target: a replacement that fails leaves the
  // sequence untouched. The reload callback runs all the same.
  EXPECT_THAT(sequencesOf(group->peptides()), ElementsAre("PEPMIDE"));
  EXPECT_EQ(reloads, 1);
  Alert* alert = shownAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->messageText(), "Error when replacing amino acid codes.");
  EXPECT_THAT(alert->informativeText().toStdString(), HasSubstr("\"Zzz\""));
  alert->reject();
}

TEST_F(PaneSheetsTest, MassChangeSheetShiftsOnChangeOnlyAndKeepsItsToolTipsInStep) {
  MolecularMarkerGroup* group = markerGroup();
  MolecularMarker* first = marker(*group, 1000.0, {200.0});
  sheets.beginMarkerMassChangeSheet(&paneWindow, group, [this] { ++reloads; });
  ASSERT_EQ(sheets.markerMassChangeControllers().size(), 1u);
  MolecularMarkerMassChangeController& controller = *sheets.markerMassChangeControllers().back();
  QDialog* sheet = controller.window();
  EXPECT_EQ(sheet->objectName(), "MarkerMassChangeDialog");
  // The result is null both when no widget has the tag and when the widget is no line edit, so the
  // loop below checks for both before the fields are used.
  auto field = [sheet](int tag) { return qobject_cast<QLineEdit*>(findByTag(sheet, tag)); };
  for (int tag = 1; tag <= 4; ++tag) {
    ASSERT_NE(field(tag), nullptr) << tag;
    EXPECT_EQ(field(tag)->text(), "0") << tag;
  }
  EXPECT_EQ(field(1)->toolTip(),
            "Relative marker m/z change in parts per million. A non-zero value overwrites the absolute change.");
  EXPECT_EQ(field(4)->toolTip(), "Absolute fragment m/z change in milli Dalton. Overwritten by a non-zero relative change.");
  // Changing the flag does nothing to tool tips already set; the controller has to be asked to
  // reset them.
  showsToolTips = false;
  controller.resetToolTips();
  for (int tag = 1; tag <= 4; ++tag) EXPECT_TRUE(field(tag)->toolTip().isEmpty()) << tag;

  // Values typed, then Cancel: nothing changes.
  field(1)->setText("10");
  field(3)->setText("1");
  click(sheet, "abort");
  EXPECT_EQ(first->mzValue(), 1000.0);
  EXPECT_THAT(fragmentMZs(*first), ElementsAre(200.0));
  // Cancel reloads the pane too, so the count goes up although no mass changed.
  EXPECT_EQ(reloads, 1);

  sheets.beginMarkerMassChangeSheet(&paneWindow, group, [this] { ++reloads; });
  QDialog* second = sheets.markerMassChangeControllers().back()->window();
  // Both marker fields are filled to show which one wins. Field 3 stays at "0", so the absolute
  // fragment change in field 4 takes effect.
  qobject_cast<QLineEdit*>(findByTag(second, 1))->setText("10");
  qobject_cast<QLineEdit*>(findByTag(second, 2))->setText("5");
  qobject_cast<QLineEdit*>(findByTag(second, 4))->setText("-2");
  click(second, "executeReplacement");
  // 10 ppm of 1000.0 is 0.01, giving 1000.01; the 5 in field 2 adds nothing. The fragment moves by
  // -2 mDa, from 200.0 to 199.998.
  EXPECT_NEAR(*first->mzValue(), 1000.01, 1e-9);
  EXPECT_THAT(fragmentMZs(*first), ElementsAre(::testing::DoubleNear(199.998, 1e-9)));
  EXPECT_EQ(reloads, 2);
  EXPECT_EQ(shownAlert(), nullptr);
}

TEST_F(PaneSheetsTest, AMassChangeThatIsNoNumberIsRefusedInAnAlert) {
  MolecularMarkerGroup* group = markerGroup();
  MolecularMarker* first = marker(*group, 1000.0, {200.0});
  // "ten" is no number, but "1e12" is a well-formed one, so parsing alone can't be the test for
  // refusal. "nan" matters because comparisons with NaN are false, which lets it slip past a plain
  // check against an upper bound.
  for (const char* typed : {"ten", "1e12", "nan"}) {
    sheets.beginMarkerMassChangeSheet(&paneWindow, group, [this] { ++reloads; });
    QDialog* sheet = sheets.markerMassChangeControllers().back()->window();
    qobject_cast<QLineEdit*>(findByTag(sheet, 1))->setText(typed);
    click(sheet, "executeReplacement");
    EXPECT_EQ(first->mzValue(), 1000.0) << typed;
    Alert* alert = shownAlert();
    ASSERT_NE(alert, nullptr) << typed;
    EXPECT_EQ(alert->messageText(), "Error when changing the masses of the markers.");
    EXPECT_THAT(alert->informativeText().toStdString(), HasSubstr("relative marker m/z change")) << typed;
    // The rounds share one pane window, and shownAlert() looks at its current sheet, so this alert
    // must be gone before the next sheet is opened.
    alert->reject();
    QApplication::processEvents();
  }
}

TEST_F(PaneSheetsTest, SequenceToMarkerSheetShowsTheSettingsAndAnswersOKOrCancel) {
  DatabaseSearchResult* search = searchResultWith({"PEPTIDE"});
  search->setDatabaseSearchResultName("Liver search");
  // Taken after the search has been named, because the settings carry the name that both the
  // search field and the marker group field are expected to show.
  SequenceToMarkerSettings settings = SequenceToMarkerSettings::of(*search);
  // A fraction, shown in the sheet as a percentage: 0.05 appears as "5 %".
  settings.relativeIntensityThreshold = 0.05;
  std::vector<int> answers;
  // The same settings serve both rounds, so the second also shows that a sheet can be opened again
  // after one has ended.
  for (const char* button : {"okWindow", "cancelWindow"}) {
    sheets.beginSequenceToMarkerSheet(&paneWindow, settings, [&answers](int code) { answers.push_back(code); });
    SequenceToMarkerWindowController* controller = sheets.sequenceToMarkerWindowController();
    ASSERT_NE(controller, nullptr) << "held while the sheet runs";
    QDialog* sheet = controller->window();
    EXPECT_EQ(sheet->objectName(), "SequenceToMarkerConversion");
    // Dereferences the field without a check, so a missing tag crashes the test instead of failing
    // it.
    auto text = [sheet](int tag) { return qobject_cast<QLineEdit*>(findByTag(sheet, tag))->text().toStdString(); };
    EXPECT_EQ(text(SequenceToMarkerViewController::databaseSearchTag), "Liver search");
    EXPECT_EQ(text(SequenceToMarkerViewController::markerGroupNameTag), "Liver search");
    EXPECT_EQ(text(SequenceToMarkerViewController::typeOfConversionTag), SequenceToMarkerConversion::typesOfConversion()[1]);
    EXPECT_THAT(text(SequenceToMarkerViewController::intensityThresholdTag), HasSubstr("5 %"));
    EXPECT_TRUE(qobject_cast<QLineEdit*>(findByTag(sheet, SequenceToMarkerViewController::databaseSearchTag))->isReadOnly());
    click(sheet, button);
    QApplication::processEvents();
    // The controller is released once the sheet has answered, which leaves the local controller
    // and sheet pointers unusable from here on.
    EXPECT_EQ(sheets.sequenceToMarkerWindowController(), nullptr) << button;
  }
  // One answer per round in the order of the buttons: 1 for OK, -1001 for Cancel. A callback run
  // twice would show up as an extra entry.
  EXPECT_THAT(answers, ElementsAre(1, -1001));
}

TEST_F(PaneSheetsTest, OKAndCancelCloseAWindowThatIsNoSheet) {
  // Both methods have the same signature, so one list of member pointers can hold them, and each
  // gets a fresh controller.
  for (auto end : {&SequenceToMarkerWindowController::okWindow, &SequenceToMarkerWindowController::cancelWindow}) {
    SequenceToMarkerWindowController controller;
    controller.window()->show();
    // Without this, a window that never appeared would pass the check for being closed.
    ASSERT_TRUE(controller.window()->isVisible());
    (controller.*end)();
    QApplication::processEvents();
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_FALSE(controller.isSheet());
  }
}

}  // namespace
}  // namespace tessivane::testing
