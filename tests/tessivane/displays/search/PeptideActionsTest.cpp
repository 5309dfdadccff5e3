// The peptide pane's actions: forgetting and determining retention times anew, peptide and m/z
// chromatograms in one linked chromatogram pane (picked in a popover for a chromatogram group),
// the unlinking sheet, the isotope distribution window and the isotope pattern of one peptide, and
// marker groups made from the identified sequences. Operations are kept, not run: their
// completions run after a cancel.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundations/ProcessServices.h"
#include "operations/peptides/IsotopeDistributionOperation.h"
#include "operations/peptides/RetentionTimeDeterminationOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/ChromatogramGroup.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/ProteinID.h"
#include "stored/identifications/SequenceToMarkerConversion.h"
#include "stored/runs/RunOperationRegistry.h"
#include "tessivane/displays/ErrorCodes.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/framework/IsotopeDistributionWindowOpener.h"
#include "tessivane/displays/framework/PaneSheetOpener.h"
#include "tessivane/displays/groups/GroupPaneKinds.h"
#include "tessivane/displays/markers/MarkerPaneKinds.h"
#include "tessivane/displays/search/DatabaseSearch_Display.h"
#include "tessivane/displays/search/PeptideQuantityWorld.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

// Stands in for the isotope distribution window and only notes what it was asked to show. The
// opener stays a weak pointer, so the record does not keep the display alive.
class RecordedIsotopeWindows final : public IsotopeDistributionWindowOpener {
public:
  void showIsotopeDistributions(ManagedObject& container, std::weak_ptr<IsotopeClusterDisplay> opener, Rows rows) override {
    shownFor = &container;
    shownBy = std::move(opener);
    shownRows = std::move(rows);
  }
  ManagedObject* shownFor = nullptr;
  std::weak_ptr<IsotopeClusterDisplay> shownBy;
  Rows shownRows;
};

// Stands in for the sheets of a pane. No sheet appears; the arguments are noted, and the
// completion of the marker sheet is kept so that a test can give the user's answer by calling it.
// The mass change sheet is ignored.
class RecordedSheets final : public PaneSheetOpener {
public:
  void beginAminoAcidReplacementSheet(QWidget* onWindow, ManagedObject* container, std::function<void()>) override {
    replacementWindow = onWindow;
    replacedIn = container;
  }
  void beginMarkerMassChangeSheet(QWidget*, MolecularMarkerGroup*, std::function<void()>) override {}
  void beginSequenceToMarkerSheet(QWidget*, const SequenceToMarkerSettings& shown,
                                  std::function<void(int)> ended) override {
    settings = shown;
    completion = std::move(ended);
  }
  std::optional<SequenceToMarkerSettings> settings;
  std::function<void(int)> completion;
  QWidget* replacementWindow = nullptr;
  ManagedObject* replacedIn = nullptr;
};

// A real conversion with its request and accessors, but with an empty main. Run without a cancel
// it ends without an error and adds no markers, so the report at the end of the marker group test
// tells zero of them.
class KeptConversion final : public SequenceToMarkerConversion {
public:
  KeptConversion(ProcessServices services, SequenceToMarkerConversionRequest request)
      : SequenceToMarkerConversion(std::move(services), std::move(request)) {}

protected:
  void main() override {}
};

class PeptideActionsTest : public PeptideQuantityWorld {
protected:
  // The base must be set up first, since the pane environment used here belongs to it. Group and
  // marker pane kinds are registered because some tests expect such panes to open. The services
  // get plain pointers to the two recorders, which are members of this fixture.
  void SetUp() override {
    PeptideQuantityWorld::SetUp();
    registerGroupPaneKinds(PaneKindRegistry::shared());
    registerMarkerPaneKinds(PaneKindRegistry::shared());
    paneEnvironment.windowServices->setIsotopeDistributionWindows(&isotopeWindows);
    paneEnvironment.windowServices->setPaneSheets(&sheets);
  }
  // Sheets are closed while their windows still exist, and the kept operations are released before
  // the base takes its world down, so that nothing they hold outlives it.
  void TearDown() override {
    closeSheets();
    started.reset();
    completionOfStarted.reset();
    PeptideQuantityWorld::TearDown();
  }
  // Replaces the starting of operations: both the operation and its completion are stored and
  // nothing runs until a test queues them. A later start overwrites the earlier pair.
  PaneEnvironment::OperationStarter operationStarter() override {
    return [this](std::shared_ptr<Operation> operation, std::shared_ptr<Operation> completion) {
      started = std::move(operation);
      completionOfStarted = std::move(completion);
    };
  }

  // Alerts can wait in two queues: the one for no window, read here, and the one of the pane's
  // window, read by paneSheet. A test has to ask the right one, since a message in the other goes
  // unnoticed.
  static QDialog* appModalSheet() { return SheetQueue::forWindow(nullptr).currentSheet(); }
  QDialog* paneSheet() const { return SheetQueue::forWindow(pane->window()).currentSheet(); }
  // Gives an empty text both without a sheet and for a sheet that is no alert, so a comparison
  // with "" checks that no alert is shown.
  static QString messageOf(QDialog* sheet) {
    auto* alert = dynamic_cast<Alert*>(sheet);
    return alert != nullptr ? alert->messageText() : QString();
  }
  static QString informativeOf(QDialog* sheet) {
    auto* alert = dynamic_cast<Alert*>(sheet);
    return alert != nullptr ? alert->informativeText() : QString();
  }
  // Ending a sheet can bring up the next one in its queue, so each queue is emptied in a loop. The
  // limit of ten keeps a sheet that comes back again and again from hanging the test. The pane is
  // checked for null because this also runs from TearDown.
  void closeSheets() {
    for (int guard = 0; guard < 10 && appModalSheet() != nullptr; ++guard) appModalSheet()->done(Alert::firstButtonReturn);
    for (int guard = 0; guard < 10 && pane != nullptr && paneSheet() != nullptr; ++guard) paneSheet()->done(Alert::firstButtonReturn);
  }
  // Runs the kept completion as if its operation had been cancelled.
  void finishCancelled() {
    ASSERT_TRUE(MainQueue::shared().addOperation(completionOfStarted).has_value());
    // The cancel comes before the operation is queued, so its work is not done and the completion
    // finds it cancelled.
    started->cancel();
    ASSERT_TRUE(MainQueue::shared().addOperation(started).has_value());  // a cancelled operation ends at once
    bool idle = false;
    // The flag is set once the queue has nothing left to run. The wait is limited to ten seconds,
    // so a completion that does not end makes the test fail instead of blocking it.
    MainQueue::shared().postWhenIdle([&idle] { idle = true; });
    EXPECT_TRUE(MainQueue::shared().runUntil([&idle] { return idle; }, std::chrono::seconds(10)));
    QApplication::processEvents();
  }
  Chromatogram* secondRun() {
    auto* other = context().insertNewObject<Chromatogram>("Chromatogram").value_or(nullptr);
    other->setChromatogramName("Run 2");
    return other;
  }
  // Links the result to a group of two runs, the shared one and "Run 2". The result's link to its
  // single chromatogram is left as it is, so the tests show that the group takes precedence.
  ChromatogramGroup* groupOfRuns() {
    auto* group = context().insertNewObject<ChromatogramGroup>("ChromatogramGroup").value_or(nullptr);
    EXPECT_TRUE(group->mutableChromatograms().insert(run).has_value());
    EXPECT_TRUE(group->mutableChromatograms().insert(secondRun()).has_value());
    result->setChromatogramGroup(group);
    return group;
  }
  ProcessServices services() { return *ProcessServices::of(context()); }
  // The object of entity that a pane of the collection shows, or nullptr.
  ManagedObject* shownPaneOf(std::string_view entity) const {
    for (const auto& shown : arrangement->allViewControllers()) {
      ManagedObject* object = shown->representedObject().storedObject.get();
      if (object != nullptr && object->entity().name() == entity) return object;
    }
    return nullptr;
  }
  // The item titled title of shown's peptide table menu, enabled as when the menu opens.
  static QAction* menuItem(DatabaseSearchPeptide_Display& shown, const char* title) {
    QMenu* menu = shown.contextMenu();
    if (menu == nullptr) return nullptr;
    emit menu->aboutToShow();
    // The whole text has to match, including the ellipsis character of titles that end in one.
    for (QAction* action : menu->actions())
      if (action->text() == QString::fromUtf8(title)) return action;
    return nullptr;
  }
  // The item of selector in the View menu's search result submenu as the application makes it,
  // enabled as when the submenu opens over the peptide table in the active window.
  QAction* viewMenuItem(MainMenu& menu, std::string_view selector) {
    QMenu* submenu = menu.addViewSubmenu("Search Result", DatabaseSearchPeptide_Display::menuCommands());
    // The window is activated and the table focused before the submenu announces itself, because
    // the commands are enabled for the pane that has the focus at that moment.
    window->show();
    window->activateWindow();
    QApplication::processEvents();
    pane->peptideIDTable()->setFocus();
    emit submenu->aboutToShow();
    return menu.action(selector);
  }

  std::shared_ptr<Operation> started;
  std::shared_ptr<Operation> completionOfStarted;
  RecordedIsotopeWindows isotopeWindows;
  RecordedSheets sheets;
};

TEST_F(PeptideActionsTest, ResetForgetsDeterminedTimesAndQuantitiesWithoutSaving) {
  peptide->setElutionTimeMeasured(0.52);
  peptide->setMzMeasured(401.01);
  // Saved first, so that the pending changes found at the end can only come from the reset. The
  // quantities are checked to exist for the same reason: an empty set afterwards then proves that
  // they were removed.
  ASSERT_TRUE(context().save().has_value());
  ASSERT_FALSE(result->ionVolumeGroups().empty());
  QAction* inContextMenu = menuItem(*pane, "Reset Retention Times");
  ASSERT_NE(inContextMenu, nullptr);
  EXPECT_TRUE(inContextMenu->isEnabled());
  MainMenu menu;
  QAction* reset = viewMenuItem(menu, DatabaseSearchPeptide_Display::resetDeterminedRetentionTimesSelector);
  ASSERT_NE(reset, nullptr);
  ASSERT_TRUE(reset->isEnabled());
  reset->trigger();
  EXPECT_TRUE(result->ionVolumeGroups().empty());
  EXPECT_EQ(peptide->elutionTimeMeasured(), 0.0);
  EXPECT_EQ(peptide->mzMeasured(), 0.0);
  // The reset stays a pending change in the context, so it is left to a later save to make it
  // permanent.
  EXPECT_TRUE(context().hasChanges());
}

TEST_F(PeptideActionsTest, DeNovoDeterminationSavesStartsWithTheSelectionAndTellsItsEnd) {
  struct Case {
    std::vector<PeptideID*> selected;
  };
  // Runs once with one selected row and once with none. Without a selection the operation gets an
  // empty ID list; it is not filled with the table's peptides here.
  for (const Case& c : {Case{{peptide}}, Case{{}}}) {
    DatabaseSearchPeptide_DisplayManager::Rows::IndexSet rows;
    std::vector<ManagedObjectID> ids;
    for (PeptideID* each : c.selected) {
      rows.insert(rowOf(each));
      ids.push_back(each->objectID());
    }
    manager->peptideTableController().setSelectionIndexes(rows);
    peptide->setElutionTimeMeasured(0.3);  // a pending change that the action saves
    manager->deNovoRetentionTimeDeterminationOfSelectedPeptides();
    // The change made just before is no longer pending, so the action has saved it. The operation
    // takes object IDs rather than objects, so it depends on what is in the store.
    EXPECT_FALSE(context().hasChanges());
    auto* operation = dynamic_cast<RetentionTimeDeterminationOperation*>(started.get());
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->peptideIDs(), ids);
    EXPECT_EQ(operation->chromatogramID(), run->objectID());
    ASSERT_NE(operation->progressManager(), nullptr);
    EXPECT_EQ(operation->progressManager()->state().messageText, "Determining Peptide Retention Times");
    // The application's termination is held back under this reason while the operation is pending.
    // The counter has to be idle again after the cancelled end, or the reason would stay for good.
    EXPECT_EQ(delegate.terminationActivityCounter().activeReasons(), std::vector<std::string>{"Determination of retention times"});
    finishCancelled();
    EXPECT_EQ(messageOf(paneSheet()), "Retention time determination was cancelled.");
    closeSheets();
    EXPECT_TRUE(delegate.terminationActivityCounter().isIdle());
  }
}

TEST_F(PeptideActionsTest, PeptideAndMzChromatogramsShareOneLinkedChromatogramPane) {
  manager->setClickedRow(rowOf(peptide));
  manager->displayPeptideChromatogram();
  auto* chromatogram = dynamic_cast<ChromSpectrum_Display*>(linkedPane(LinkKind::IonChromatogram));
  ASSERT_NE(chromatogram, nullptr);
  // The pane is placed at column 1 of row 0 in the grid.
  EXPECT_EQ(grid->viewLocation(*chromatogram).x, 1.0);
  EXPECT_EQ(grid->viewLocation(*chromatogram).y, 0.0);
  manager->displayMZChromatogram();
  // The same pointer and a link count of one show that the second action draws into the open pane
  // instead of adding another.
  EXPECT_EQ(linkedPane(LinkKind::IonChromatogram), chromatogram);
  EXPECT_EQ(linkCount(LinkKind::IonChromatogram), 1u);
  EXPECT_EQ(appModalSheet(), nullptr);
}

TEST_F(PeptideActionsTest, MissingChargesAndChromatogramsAreToldAndDrawNothing) {
  // A charge of 0 stands for no assigned charge state, which the peptide chromatogram needs and
  // the m/z chromatogram does not.
  lonely->setCharge(0);
  struct Case {
    const char* name;
    std::function<void()> act;
    QString message;
    QString informative;  // empty: nothing is told and the m/z chromatogram is drawn
  };
  // The order matters: the last case opens a linked chromatogram pane that stays open, while the
  // cases before it expect none. A new case that is refused has to go before it.
  const Case cases[] = {
      {"peptide chromatogram without charge", [&] { manager->peptideChromatograms().displayPeptideChromatogram(lonely, run); },
       "The peptide chromatogram could not be generated.", "The peptide LONELYK needs to have a charge state assigned"},
      {"peptide chromatogram without chromatogram", [&] { manager->peptideChromatograms().displayPeptideChromatogram(peptide, nullptr); },
       "The peptide chromatogram could not be generated.", "The peptides must first be linked to a chromatogram"},
      {"result without chromatogram",
       [&] {
         // The run is linked again right after the action, so the missing link does not reach the
         // next case.
         result->setChromatogram(nullptr);
         manager->displayMZChromatogram();
         result->setChromatogram(run);
       },
       "The chromatogram could not be generated.", "The database search result must first be linked to a chromatogram"},
      {"m/z chromatogram without charge", [&] { manager->peptideChromatograms().displayMZChromatogram(lonely, run); }, "", ""},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(messageOf(appModalSheet()), c.message) << c.name;
    EXPECT_EQ(informativeOf(appModalSheet()), c.informative) << c.name;
    // A refused action must leave no pane behind, so the expected count is 0 with a message and 1
    // without.
    EXPECT_EQ(linkCount(LinkKind::IonChromatogram), c.message.isEmpty() ? 1u : 0u) << c.name;
    closeSheets();
  }
}

TEST_F(PeptideActionsTest, FragmentSpectrumTellsWhyAPeptideHasNone) {
  // Only the beginning of the explanation is compared, as the message may go on after it.
  const struct {
    const char* name;
    Chromatogram* linkedRun;
    QString informative;
  } cases[] = {
      {"a result linked to no run", nullptr, QStringLiteral("Its database search result is not linked to a chromatogram.")},
      {"a peptide the link assigned none", run, QStringLiteral("None of the fragment spectra of the chromatogram \"Run 1\"")},
  };
  for (const auto& each : cases) {
    // The first case removes the link and the second one sets it again, so the second tests a
    // peptide without a spectrum in a linked result.
    result->setChromatogram(each.linkedRun);
    manager->setClickedRow(rowOf(lonely));
    QAction* item = menuItem(*pane, "Fragment Spectrum");
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(messageOf(paneSheet()), QStringLiteral("The peptide \"LONELYK\" has no fragment spectrum.")) << each.name;
    EXPECT_TRUE(informativeOf(paneSheet()).startsWith(each.informative)) << informativeOf(paneSheet()).toStdString();
    EXPECT_EQ(linkCount(LinkKind::PrecursorLink), 0u) << "no spectrum pane is made";
    closeSheets();
  }
}

TEST_F(PeptideActionsTest, AnEmptyTableActsOnNoRow) {
  // The result has no peptides but does have a chromatogram, so the silence checked below comes
  // from the missing row and not from a missing link.
  auto* empty = context().insertNewObject<DatabaseSearchResult>("DatabaseSearchResult").value_or(nullptr);
  empty->setChromatogram(run);
  manager->setSearchResult(empty);
  ASSERT_EQ(manager->peptideTableController().count(), 0u);
  manager->displayPeptideChromatogram();
  manager->displayMZChromatogram();
  EXPECT_EQ(appModalSheet(), nullptr);
  EXPECT_EQ(linkCount(LinkKind::IonChromatogram), 0u);
}

TEST_F(PeptideActionsTest, AChromatogramGroupIsAlwaysPickedFromAPopoverBelowTheRow) {
  groupOfRuns();
  const std::size_t row = rowOf(peptide);
  manager->setClickedRow(row);
  manager->displayPeptideChromatogram();
  QWidget* popover = manager->chromatogramSelectorView();
  ASSERT_NE(popover, nullptr);
  // A Qt popup window closes when the user clicks outside it, so a pick can be left out; the code
  // has to cope with that.
  EXPECT_TRUE(popover->windowFlags().testFlag(Qt::Popup));
  EXPECT_TRUE(popover->isVisible());
  auto* chooser = popover->findChild<QComboBox*>();
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->count(), 2);
  RestorableTableView* table = pane->peptideIDTable();
  // The row's lower edge is mapped to screen coordinates because the popover, a top-level window,
  // reports its geometry in them.
  const int rowBottom = table->viewport()->mapToGlobal(QPoint(0, table->rowViewportPosition(static_cast<int>(row)) +
                                                                      table->rowHeight(static_cast<int>(row))))
                            .y();
  EXPECT_GE(popover->geometry().top(), rowBottom);

  // Dismissed without a pick: closed, nothing drawn.
  emit chooser->activated(-1);
  QApplication::processEvents();
  // An index of -1 means that no entry was picked. The selector must be gone all the same, or the
  // next action would meet a stale popover.
  EXPECT_EQ(manager->chromatogramSelectorView(), nullptr);
  EXPECT_EQ(linkCount(LinkKind::IonChromatogram), 0u);

  // The clicked row is still set, so the m/z chromatogram asks through a popover too. Its combo
  // box is looked up again because the first one belonged to the closed popover.
  manager->displayMZChromatogram();
  chooser = manager->chromatogramSelectorView()->findChild<QComboBox*>();
  emit chooser->activated(0);
  QApplication::processEvents();
  EXPECT_EQ(manager->chromatogramSelectorView(), nullptr);
  EXPECT_NE(dynamic_cast<ChromSpectrum_Display*>(linkedPane(LinkKind::IonChromatogram)), nullptr);
}

TEST_F(PeptideActionsTest, TheUnlinkingSheetUnlinksByOneThresholdOrAll) {
  QAction* unlink = menuItem(*pane, "Unlink Fragment Spectra\u2026");
  ASSERT_NE(unlink, nullptr);
  ASSERT_TRUE(unlink->isEnabled());
  unlink->trigger();
  QDialog* sheet = pane->unlinkingSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  // The fields are found by their tags, so the sheet's layout may change as long as the tags stay.
  auto* score = qobject_cast<QLineEdit*>(findByTag(sheet, DatabaseSearchPeptide_Display::scoreThresholdFieldTag));
  auto* significance = qobject_cast<QLineEdit*>(findByTag(sheet, DatabaseSearchPeptide_Display::significanceLevelFieldTag));
  ASSERT_TRUE(score != nullptr && significance != nullptr);
  for (int tag : {2, 3, 4}) EXPECT_NE(findByTag(sheet, tag), nullptr) << tag;

  // Both empty: the threshold button does nothing.
  sheet->done(DatabaseSearchPeptide_Display::unlinkByThreshold);
  QApplication::processEvents();
  EXPECT_EQ(paneSheet(), nullptr);
  EXPECT_EQ(peptide->fragmentSpectrum().size(), 1u);

  // A typed threshold empties the other; a bad one is refused with a message.
  pane->unlinkFragmentSpectra();
  // keyClicks edits the field as a user does. QLineEdit emits textEdited for typed keys but not
  // for setText or clear, so the text has to be typed for the other field to be emptied in the way
  // a user would see it.
  QTest::keyClicks(score, "-3");
  QTest::keyClicks(significance, "x");
  EXPECT_TRUE(score->text().isEmpty());
  // Removes the "x", so that only the score counts when -3 is typed again. The negative score is
  // the bad threshold that gets refused.
  significance->clear();
  QTest::keyClicks(score, "-3");
  EXPECT_TRUE(significance->text().isEmpty());
  sheet->done(DatabaseSearchPeptide_Display::unlinkByThreshold);
  QApplication::processEvents();
  EXPECT_EQ(messageOf(paneSheet()), "No peptide was unlinked.");
  closeSheets();
  EXPECT_EQ(peptide->fragmentSpectrum().size(), 1u);

  // Score 50: LONELYK (20) is unlinked, but was linked to no spectrum; PEPTIDEK (90) keeps its spectrum.
  pane->unlinkFragmentSpectra();
  // The field still holds "-3" from the refused attempt. Without clearing it the typed digits
  // would be added to it and give "-350" instead of 50.
  score->clear();
  QTest::keyClicks(score, "50");
  sheet->done(DatabaseSearchPeptide_Display::unlinkByThreshold);
  QApplication::processEvents();
  EXPECT_EQ(messageOf(paneSheet()), "No fragment spectrum found to unlink.");
  EXPECT_EQ(informativeOf(paneSheet()), "1 peptides are assigned to fragment spectra.");
  closeSheets();
  EXPECT_EQ(peptide->fragmentSpectrum().size(), 1u);
  // Unlinking a peptide that had no spectrum changes nothing in the context, so the document does
  // not become dirty.
  EXPECT_FALSE(context().hasChanges());

  pane->unlinkFragmentSpectra();
  EXPECT_EQ(score->text(), "50") << "the sheet keeps what was typed";
  // Unlinking everything ignores the 50 still in the field: PEPTIDEK with its score of 90 loses
  // its spectrum as well, and the result loses its chromatogram.
  sheet->done(DatabaseSearchPeptide_Display::unlinkAll);
  QApplication::processEvents();
  EXPECT_EQ(result->chromatogram(), nullptr);
  EXPECT_TRUE(peptide->fragmentSpectrum().empty());
}

TEST_F(PeptideActionsTest, IsotopeDistributionsAreMeasuredAtOnceUpToSixtyPairs) {
  MainMenu menu;
  QAction* isotopes = viewMenuItem(menu, DatabaseSearchPeptide_Display::displayIsotopeDistributionWindowSelector);
  ASSERT_NE(isotopes, nullptr);
  ASSERT_TRUE(isotopes->isEnabled());
  isotopes->trigger();
  // Two peptides in one chromatogram make two pairs, well within the limit, so the window is asked
  // for directly and no operation is started.
  EXPECT_EQ(started, nullptr);
  EXPECT_EQ(isotopeWindows.shownFor, result);
  EXPECT_EQ(isotopeWindows.shownRows.size(), 2u);
  EXPECT_EQ(isotopeWindows.shownBy.lock().get(), static_cast<IsotopeClusterDisplay*>(manager.get()));

  // 61 peptides in one chromatogram go to the background.
  isotopeWindows.shownFor = nullptr;
  // The 59 new peptides and the two of the shared world make 61 pairs with the single
  // chromatogram, one more than is measured at once.
  for (int index = 0; index < 59; ++index) identification("PEPTIDER", 10.0);
  ASSERT_TRUE(context().save().has_value());
  // Setting the result again makes the table take in the new peptides, whose IDs the operation is
  // expected to receive.
  manager->setSearchResult(result);
  manager->showIsotopeDistributionWindowForPeptides();
  auto* operation = dynamic_cast<IsotopeDistributionOperation*>(started.get());
  ASSERT_NE(operation, nullptr);
  EXPECT_EQ(operation->ionObjectIDs().size(), 61u);
  EXPECT_EQ(operation->chromatogramIDs(), std::vector<ManagedObjectID>{run->objectID()});
  // With the work in the background the window is not asked for at the start, since there are no
  // rows to show yet.
  EXPECT_EQ(isotopeWindows.shownFor, nullptr);
  finishCancelled();
  EXPECT_EQ(informativeOf(appModalSheet()), "The determination of the isotopic distribution was cancelled.");
  closeSheets();

  result->setChromatogram(nullptr);
  manager->showIsotopeDistributionWindowForPeptides();
  EXPECT_EQ(informativeOf(appModalSheet()), "No chromatogram found to extract the isotopic distribution of.");
}

TEST_F(PeptideActionsTest, AnIsotopePatternIsSummedIntoASpectrumPaneBelow) {
  // This call returns its failures as an error value, so the checks below read codes instead of
  // alert texts.
  ASSERT_TRUE(manager->displayIsotopicDistribution(*peptide, nullptr, *run).has_value());
  auto* spectrum = dynamic_cast<Spectrum_Display*>(linkedPane(LinkKind::IonSpectrum));
  ASSERT_NE(spectrum, nullptr);
  // The pattern's pane goes one row below the peptide pane, so the position is measured from that
  // pane and not from the grid's origin.
  EXPECT_EQ(grid->viewLocation(*spectrum).y, grid->viewLocation(*pane).y + 1.0);
  // A second pattern replaces the first in the same pane.
  ASSERT_TRUE(manager->displayIsotopicDistribution(*peptide, heavy, *run).has_value());
  EXPECT_EQ(linkedPane(LinkKind::IonSpectrum), spectrum);

  auto* empty = context().insertNewObject<Chromatogram>("Chromatogram").value_or(nullptr);
  struct Case {
    ManagedObject* ion;
    Chromatogram* chromatogram;
    std::int64_t code;
  };
  // The first case passes a chromatogram where an ion is expected and gets 111. The second passes
  // a proper peptide with a newly made chromatogram that holds no spectra to sum, and gets 114.
  const Case cases[] = {{run, run, 111}, {peptide, empty, 114}};
  for (const Case& c : cases) {
    Expected<void> shown = manager->displayIsotopicDistribution(*c.ion, nullptr, *c.chromatogram);
    ASSERT_FALSE(shown.has_value());
    EXPECT_EQ(shown.error().code(), c.code);
  }
}

TEST_F(PeptideActionsTest, MarkerGroupsNeedAChromatogramAndACancelledGenerationLeavesNoGroup) {
  QAction* markers = menuItem(*pane, "New Molecular Marker Group from Sequences\u2026");
  ASSERT_NE(markers, nullptr);
  // Without a chromatogram the action stops with a message before it asks for the settings. The
  // link is then restored for the rest of the test.
  result->setChromatogram(nullptr);
  markers->trigger();
  EXPECT_EQ(messageOf(appModalSheet()), "Could not generate a Molecular Marker Group");
  closeSheets();
  result->setChromatogram(run);
  ASSERT_TRUE(context().save().has_value());

  // The conversion is made by whatever converter is registered with the context's services, so
  // registering one here makes the action use the conversion with the empty main.
  services().registry<RunOperationRegistry>().registerSequenceToMarkerConverter(
      [this](SequenceToMarkerConversionRequest request) {
        return std::make_shared<KeptConversion>(services(), std::move(request));
      });
  // The trigger only brings up the settings sheet. The conversion starts when the sheet's
  // completion is called with the confirming code.
  markers->trigger();
  ASSERT_TRUE(sheets.settings.has_value());
  EXPECT_EQ(sheets.settings->databaseSearchID, result->objectID());
  EXPECT_EQ(sheets.settings->typeOfConversion, 1);
  sheets.completion(PaneSheetOpener::conversionConfirmed);
  auto* conversion = dynamic_cast<SequenceToMarkerConversion*>(started.get());
  ASSERT_NE(conversion, nullptr);
  EXPECT_EQ(conversion->databaseSearchID(), result->objectID());
  EXPECT_EQ(conversion->progressManager()->state().messageText, "Generating a Molecular Marker Group");
  // The ID is copied now, because the group it names is gone after the cancel and is then looked
  // up by this ID.
  const ManagedObjectID groupID = conversion->markerGroupID();
  EXPECT_TRUE(context().existingObjectWithID(groupID).has_value()) << "the empty group is stored first";
  finishCancelled();
  EXPECT_EQ(messageOf(appModalSheet()), "The Molecular Marker Group Generation was canceled.");
  EXPECT_FALSE(context().existingObjectWithID(groupID).has_value());
  closeSheets();

  // A generation that ends without errors tells the new group's size, and shows it in a pane.
  markers->trigger();
  sheets.completion(PaneSheetOpener::conversionConfirmed);
  // The same steps as in finishCancelled but without the cancel, so the completion takes its
  // success path.
  ASSERT_TRUE(MainQueue::shared().addOperation(completionOfStarted).has_value());
  ASSERT_TRUE(MainQueue::shared().addOperation(started).has_value());
  bool idle = false;
  MainQueue::shared().postWhenIdle([&idle] { idle = true; });
  EXPECT_TRUE(MainQueue::shared().runUntil([&idle] { return idle; }, std::chrono::seconds(10)));
  EXPECT_TRUE(messageOf(paneSheet()).startsWith("The Molecular Marker Group \""));
  EXPECT_EQ(informativeOf(paneSheet()), "It contains 0 markers with a total of 0 fragment ions");
  EXPECT_NE(shownPaneOf("MolecularMarkerGroup"), nullptr);
}

TEST_F(PeptideActionsTest, AProteinGroupOfTheIdentificationsOpensInAPaneAndTheResidueSheetOnThePanesWindow) {
  QAction* proteins = menuItem(*pane, "New Protein Group from Sequences");
  ASSERT_NE(proteins, nullptr);
  ASSERT_TRUE(proteins->isEnabled());
  proteins->trigger();
  // A fetch without conditions finds every protein group in the context, so a size of one shows
  // that the action made exactly one.
  Expected<ObjectList> groups = context().executeFetchRequest(FetchRequest{.entityName = "ProteinGroup"});
  ASSERT_TRUE(groups.has_value());
  ASSERT_EQ(groups->size(), 1u);
  EXPECT_EQ(shownPaneOf("ProteinGroup"), groups->front());
  EXPECT_EQ(appModalSheet(), nullptr);

  // The search result pane's peptide table offers the same actions.
  auto resultPane = std::dynamic_pointer_cast<DatabaseSearchPeptide_DisplayManager>(
      arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = result}, {}));
  ASSERT_NE(resultPane, nullptr);
  // This pane's view is the search result's own, with the peptide table nested inside it, so the
  // menu below is taken from the nested peptide display.
  ASSERT_NE(dynamic_cast<DatabaseSearch_Display*>(resultPane->view()), nullptr);
  QAction* replace = menuItem(*resultPane->peptideDisplay(), "Replace Amino Acids\u2026");
  ASSERT_NE(replace, nullptr);
  ASSERT_TRUE(replace->isEnabled());
  replace->trigger();
  EXPECT_EQ(sheets.replacedIn, result);
  // The sheet has to be attached to the window of the pane whose menu was used, so the window is
  // taken from that pane.
  EXPECT_EQ(sheets.replacementWindow, resultPane->view()->window());

  // Without a result nothing is offered.
  manager->setSearchResult(nullptr);
  // Goes through the command list itself, so a command added later is checked too. Each title must
  // also be in the context menu, since menuItem returns nullptr for a title it does not find.
  for (const MainMenu::ViewCommand& command : DatabaseSearchPeptide_Display::menuCommands())
    EXPECT_FALSE(menuItem(*pane, command.title)->isEnabled()) << command.title;
}

// A store that cannot be saved stops the determination before it starts, and is told before the
// report of an unlinking, which stays in the main context.
TEST_F(PeptideActionsTest, FailedSavesAreToldAndNeverOnlyLogged) {
  // A text is stored under a key that should hold a dictionary. Setting it succeeds and only the
  // save fails, which gives a context that cannot be saved.
  auto* stranger = context().insertNewObject<ProteinID>("ProteinID").value_or(nullptr);
  ASSERT_TRUE(stranger->setValueForKey("quantity", std::any(std::string("not a dictionary"))).has_value());

  manager->deNovoRetentionTimeDeterminationOfSelectedPeptides();
  // The determination saves before it starts, so the failed save leaves nothing started and only
  // the message is seen.
  EXPECT_EQ(started, nullptr);
  EXPECT_EQ(messageOf(appModalSheet()), "Retention time determination could not be initiated.");
  EXPECT_TRUE(informativeOf(appModalSheet()).startsWith("The store could not be saved. Reason: "));
  closeSheets();

  manager->unlinkPeptidesWithThresholdOfType("50", "databaseThreshold");
  EXPECT_EQ(messageOf(paneSheet()), "Could not save the store after unlinking peptides from their fragment spectra.");
  // Only this one sheet is ended here. closeSheets would empty the whole queue and with it the
  // report that has to come next.
  paneSheet()->done(Alert::firstButtonReturn);
  QApplication::processEvents();
  EXPECT_EQ(messageOf(paneSheet()), "No fragment spectrum found to unlink.");
  // The failed save discards nothing: the changes are still in the context.
  EXPECT_TRUE(context().hasChanges());

  // An unknown type changes nothing and tells nothing.
  closeSheets();
  // "rank" is no known threshold type, so the call ends before any unlinking or saving; a save
  // would have failed again and brought up a message.
  manager->unlinkPeptidesWithThresholdOfType("50", "rank");
  EXPECT_EQ(paneSheet(), nullptr);
}

}  // namespace
}  // namespace tessivane::testing
