// The search group pane: protein columns made with the peptide columns ("-" without a quantity,
// largest first), removals from its three tables, the protein of a shown fragment spectrum
// selected, unlinking a join linked to a single chromatogram, drags and the split; the residue
// replacement sheet over the search group's and the protein group's peptides; the protein menu's
// recalculation, the pane's validation and its exports; dropped search results and protein groups,
// the questions of cut and the switch between the two search group panes.
#include <tuple>

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QMenu>
#include <QtTest/QAbstractItemModelTester>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>

#include "platform/ops/MainQueue.h"
#include "stored/identifications/ProteinQuantityDictionary.h"
#include "support/gui/MenuProbes.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/displays/groups/DatabaseSearchJoin_Display.h"
#include "tessivane/displays/groups/DatabaseSearchJoin_DisplayManager.h"
#include "tessivane/displays/framework/PaneSheetOpener.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/groups/GroupPaneWorld.h"
#include "tessivane/displays/groups/ProteinGroup_Display.h"
#include "tessivane/displays/groups/ProteinGroup_DisplayManager.h"
#include "tessivane/displays/search/SearchPaneKinds.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SavePanelWithAccessory.h"

namespace tessivane::testing {
namespace {

// The tests drive a live search group pane through its manager, menus, actions and drops, and then
// read back both the pane's tables and the stored objects behind them. The fixture gives two
// joined proteins fixed quantities, saves them and shows the pane before a test begins. Some
// effects come late: drops may finish on the main queue and questions come up as window sheets, so
// a test acts, drains the queue or answers the sheet, and only then checks. The class below takes
// the place of the pane sheet opener, so that a menu choice is recorded and no dialog opens.
class RecordedReplacement final : public PaneSheetOpener {
public:
  // Opens nothing and returns at once. The test plays the end of the sheet itself by calling the
  // kept callback, so it can look at the container before any reload happens.
  void beginAminoAcidReplacementSheet(QWidget*, ManagedObject* container, std::function<void()> reload) override {
    replacedIn = container;
    reloadPeptides = std::move(reload);
  }
  // The callback is dropped without being called, so nothing that waits for this sheet to end will
  // go on.
  void beginMarkerMassChangeSheet(QWidget*, MolecularMarkerGroup*, std::function<void()>) override {}
  void beginSequenceToMarkerSheet(QWidget*, const SequenceToMarkerSettings&,
                                  std::function<void(int)>) override {}
  // Borrowed, and null until a replacement sheet has been asked for. Assigning a fresh value to
  // the recorder clears it together with the callback.
  ManagedObject* replacedIn = nullptr;
  std::function<void()> reloadPeptides;
};

// The fixture holds the manager by shared pointer and merely borrows the pane and the proteins. A
// test that makes the pane go away has to clear these members itself, as the test of the switch
// does.
class SearchGroupPaneTest : public GroupPaneWorld {
protected:
  void SetUp() override {
    GroupPaneWorld::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone. Without this check the
    // lines below would follow peptide pointers that may not have been set.
    if (HasFatalFailure()) return;
    p1 = peptideK->proteinIDJoined();
    p2 = lonelyK->proteinIDJoined();
    // The two proteins cover three cases: p1 has 900 in the plain column of run 1, p2 has nothing
    // there, and p2 has a negative quantity, -3, in the light column. The values are stored rather
    // than calculated from the peptides, which lets a later test tell a recalculation from the
    // stored number.
    p1->setQuantity(archivedProteinQuantities({{plainColumn(run1), 900.0}}));
    p2->setQuantity(archivedProteinQuantities({{lightColumn(), -3.0}}));
    join->refreshMembersCount();
    // Quantities and member count are in place and saved before the pane is made, so its first
    // tables are built from them.
    ASSERT_TRUE(context().save().has_value());
    manager = show<DatabaseSearchJoin_DisplayManager>(join, "");
    ASSERT_NE(manager, nullptr);
    pane = manager->joinDisplay();
    ASSERT_NE(pane, nullptr);
    // The tester checks the protein model's consistency each time the model signals a change. In
    // fatal mode a broken row or column signal ends the whole test program instead of failing a
    // single expectation, so the last test named in the output is the one to look at.
    tester = std::make_unique<QAbstractItemModelTester>(pane->proteinTableModel(),
                                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
  }
  void TearDown() override {
    // The tester watches the pane's model, so it goes before the manager, and both go before the
    // base class takes down the window and the stored objects. Resetting is harmless when a test
    // has already emptied them.
    tester.reset();
    manager.reset();
    GroupPaneWorld::TearDown();
  }
  // The row is looked up anew at each call, so the text is right whatever the current sorting. The
  // protein must still be in the table, as the row found is dereferenced without a check.
  QString proteinText(const ProteinIDJoined* protein, const std::string& column) const {
    manager->beginRedraw();
    return pane->proteinTableModel()
        ->index(static_cast<int>(*manager->rowOfProtein(protein)), pane->proteinTableModel()->columnIndex(column))
        .data(Qt::DisplayRole)
        .toString();
  }
  // Posts a marker that runs once the queue is idle and works the queue until the marker is
  // reached, for at most 10 seconds. Events are processed afterwards so that widgets also take in
  // what the queued work changed.
  void drainMainQueue() {
    bool idle = false;
    MainQueue::shared().postWhenIdle([&idle] { idle = true; });
    EXPECT_TRUE(MainQueue::shared().runUntil([&idle] { return idle; }, std::chrono::seconds(10)));
    QApplication::processEvents();
  }
  // The table takes the keyboard focus in the active window.
  bool focus(QWidget* table) {
    // QApplication::focusWidget() answers for the active window, so the activation must be
    // processed before the focus is set. The result is false if the window did not become active;
    // callers assert on it, because cut picks its question by the focused table.
    window->activateWindow();
    QApplication::processEvents();
    table->setFocus();
    return QApplication::focusWidget() == table;
  }
  QDialog* windowSheet() const { return SheetQueue::forWindow(window.get()).currentSheet(); }
  // Gives an empty string when no alert is up, so comparing the result with a message also proves
  // that the alert was there. The text is read before done(), since the alert may not outlive its
  // answer, and events are processed on both sides: first to let a late alert appear, then to let
  // the answer take effect.
  QString answerSheet(int response) {
    QApplication::processEvents();
    auto* alert = dynamic_cast<Alert*>(windowSheet());
    if (alert == nullptr) return {};
    const QString message = alert->messageText();
    alert->done(response);
    QApplication::processEvents();
    return message;
  }
  // A drag of the pane showing shown.
  static DragInfo dragOf(DisplayPane_DisplayManager& shown, const QMimeData& data, std::uint32_t mask) {
    DragInfo drag;
    drag.sourceManager = &shown;
    drag.sourcePane = shown.view();
    // Only the address is kept, so the caller's mime data must outlive the use of the returned
    // drag.
    drag.mimeData = &data;
    drag.sourceOperationMask = mask;
    return drag;
  }
  // Titles come in the order in which the columns are shown, not in model order. A position
  // without a title gives an empty string, so the list keeps its length.
  std::vector<std::string> proteinHeaders() const {
    std::vector<std::string> titles;
    for (int position = 0; position < pane->proteinIDTable()->columnCountInOrder(); ++position)
      titles.push_back(pane->proteinIDTable()->columnTitleAt(position).value_or(""));
    return titles;
  }

  // p1 is the protein of peptideK and samplerR, p2 that of lonelyK.
  ProteinIDJoined* p1 = nullptr;
  ProteinIDJoined* p2 = nullptr;
  std::shared_ptr<DatabaseSearchJoin_DisplayManager> manager;
  DatabaseSearchJoin_Display* pane = nullptr;
  std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(SearchGroupPaneTest, ProteinColumnsShowTheStoredQuantitiesAndSortLargestFirst) {
  EXPECT_EQ(proteinHeaders(), (std::vector<std::string>{"Accession", "Run 1", "Run 1 (Light)", "Description"}));
  EXPECT_EQ(manager->titleOfContent().rfind(" Database Search Group: ", 0), 0u);
  // Expected texts go through the manager's own formatter, so the test doesn't depend on the
  // number format. Stored as -3, p2's light quantity must read the same as 0.
  const std::string zero = manager->quantityFormatter().stringFromNumber(0.0);
  EXPECT_EQ(proteinText(p1, plainColumn(run1)).toStdString(), manager->quantityFormatter().stringFromNumber(900.0));
  EXPECT_EQ(proteinText(p2, plainColumn(run1)), "-") << "no quantity";
  EXPECT_EQ(proteinText(p2, lightColumn()).toStdString(), zero) << "a negative quantity";
  const ColumnDescriptor& plain = pane->proteinTableModel()->columns()[static_cast<std::size_t>(
      pane->proteinTableModel()->columnIndex(plainColumn(run1)))];
  EXPECT_TRUE(plain.sortsDescendingFirst);
  EXPECT_EQ(plain.sortKey, "quantity." + plainColumn(run1));
  // The second argument is the ascending flag: false puts p1 with its 900 first, true puts p2
  // first. A protein without a quantity thus sorts below one with a positive quantity.
  manager->sortProteins(plain.sortKey, false);
  EXPECT_EQ(manager->proteinAtRow(0), p1);
  manager->sortProteins(plain.sortKey, true);
  EXPECT_EQ(manager->proteinAtRow(0), p2);
  // A reference cell set to 0 from its menu keeps the type its quantity had, whichever row was
  // selected; the protein's quantity follows. Outside a quantity cell nothing happens.
  const std::uint64_t type = peptideK->ionVolumeFor(run1, light->objectID())->typeOfQuantification();
  manager->peptideTableController().setSelectionIndexes({rowOf(*manager, lonelyK)});
  // Only the plain column was stored for p1, so its light cell does not read as zero yet. The zero
  // found further down can therefore only come from the menu action.
  EXPECT_NE(proteinText(p1, lightColumn()).toStdString(), zero);
  std::unique_ptr<QMenu> cellMenu(CellDelegate::makeCellMenu(cell(*pane, rowOf(*manager, peptideK), lightColumn()), pane));
  ASSERT_NE(cellMenu, nullptr);
  ASSERT_TRUE(chooseMenuItem(*cellMenu, DatabaseSearchJoin_DisplayManager::zeroOutQuantityOfPeptideSelector));
  ASSERT_NE(peptideK->ionVolumeFor(run1, light->objectID()), nullptr);
  EXPECT_EQ(peptideK->ionVolumeFor(run1, light->objectID())->value(), std::optional<double>(0.0));
  EXPECT_EQ(peptideK->ionVolumeFor(run1, light->objectID())->typeOfQuantification(), type);
  EXPECT_EQ(peptideK->ionVolumeFor(run1)->value(), std::optional<double>(1200.0)) << "the run's own quantity stays";
  EXPECT_EQ(proteinText(p1, lightColumn()).toStdString(), zero);
  manager->setClickedCell(rowOf(*manager, peptideK), "sequence");
  manager->zeroOutQuantityOfPeptide();
  EXPECT_EQ(peptideK->ionVolumeFor(run1)->value(), std::optional<double>(1200.0));
  // A single-chromatogram link goes with everything: the protein columns of the run too.
  manager->links().unlinkFromAllChromatograms();
  // Both columns belonged to run 1, plain and light, so unlinking leaves just the two fixed ones,
  // although the proteins had stored quantities for them.
  EXPECT_EQ(proteinHeaders(), (std::vector<std::string>{"Accession", "Description"}));
  EXPECT_EQ(peptideK->ionVolumeFor(run1), nullptr);
}

TEST_F(SearchGroupPaneTest, RemovalsFromTheThreeTablesAndTheProteinOfAShownSpectrum) {
  // Nothing selected: only the counts are taken again.
  manager->removeSelectedSearches();
  manager->removeSelectedProteins();
  EXPECT_EQ(manager->proteinTableController().count(), 2u);
  EXPECT_EQ(join->numberOfProteins(), 2);

  // A shown spectrum of this join's peptide selects its protein, then the peptide.
  manager->proteinTableController().setSelectionIndexes({*manager->rowOfProtein(p2)});
  // samplerR belongs to p1 while p2 has just been selected, so finding p1 selected afterwards
  // proves that showing the spectrum moved the selection.
  ASSERT_TRUE(manager->displayFragmentSpectrum(samplerR->fragmentSpectrum().front(), samplerR, nullptr));
  EXPECT_EQ(manager->proteinTableController().selectionIndexes(), (std::set<std::size_t>{*manager->rowOfProtein(p1)}));
  EXPECT_EQ(manager->peptideTableController().selectionIndexes(), (std::set<std::size_t>{rowOf(*manager, samplerR)}));

  // Showing the spectrum left p1 selected. Without selecting p2 again, the removal would take the
  // wrong protein.
  manager->proteinTableController().setSelectionIndexes({*manager->rowOfProtein(p2)});
  manager->removeSelectedProteins();
  EXPECT_EQ(manager->proteinTableController().count(), 1u);
  EXPECT_EQ(join->numberOfProteins(), 1);

  // One protein is left after the removal, so row 0 is p1.
  std::unique_ptr<QMimeData> drag = manager->pasteboardWriterForProteinRows({0});
  ASSERT_NE(drag, nullptr);
  EXPECT_TRUE(drag->hasFormat(pasteboardType("ProteinIDObjects")));
  EXPECT_EQ(manager->linkageType(), "DatabaseSearchJoinLinkage");
  // A type that the manager does not write gives empty data, not an error.
  EXPECT_EQ(manager->pasteboardPropertyListForType("other"), Data{});

  QSplitter* split = pane->splitView();
  // The height is set first because the limit is a share of it: 20 % of 600 is 120. The first part
  // is then given 20, well below that, and has to be pushed up to 120.
  split->resize(400, 600);
  split->setSizes({20, 380, 200});
  // setSizes does not send splitterMoved, so the signal is sent by hand; index 1 is the handle
  // between the first and second parts.
  emit split->splitterMoved(split->sizes().front(), 1);  // as a drag of the divider leaves it
  EXPECT_EQ(split->sizes().front(), 120) << "20 % of the height";
}

TEST_F(SearchGroupPaneTest, BothGroupPanesRunTheResidueReplacementOnTheirGroupAndReloadTheirPeptides) {
  RecordedReplacement sheets;
  // The former opener is kept so that it can be put back at the end: the recorder is a local of
  // this test, and the window services outlast it.
  PaneSheetOpener* before = paneEnvironment.windowServices->paneSheets();
  paneEnvironment.windowServices->setPaneSheets(&sheets);
  std::shared_ptr<ProteinGroup_DisplayManager> proteinManager = show<ProteinGroup_DisplayManager>(kinases, "");
  ASSERT_NE(proteinManager, nullptr);
  ProteinGroup_Display* proteinPane = proteinManager->proteinGroupDisplay();
  ASSERT_NE(proteinPane, nullptr);

  // Chosen from the peptide table's menu of each pane, and from the protein group's protein table.
  const std::tuple<PeptideTable_Display*, QMenu*, ManagedObject*> cases[] = {
      {pane, pane->contextMenu(), join},
      {proteinPane, proteinPane->contextMenu(), kinases},
      {proteinPane, proteinPane->proteinTableMenu(), kinases}};
  for (const auto& [shown, menu, group] : cases) {
    SCOPED_TRACE(shown->metaObject()->className());
    // Clears the record of the previous case, so that a menu item that does nothing cannot pass on
    // old values. The object stays at the same address, so the window services still reach it.
    sheets = {};
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(chooseMenuItem(*menu, PeptideTable_Display::replaceAminoAcidsSelector));
    EXPECT_EQ(sheets.replacedIn, group);
    ASSERT_TRUE(sheets.reloadPeptides);
    // The spy starts after the menu choice and so counts the reload alone. One signal is expected
    // for the whole table, not one for each row.
    QSignalSpy reloaded(shown->tableModel(), &QAbstractItemModel::dataChanged);
    sheets.reloadPeptides();
    EXPECT_EQ(reloaded.count(), 1);
  }
  paneEnvironment.windowServices->setPaneSheets(before);
}

TEST_F(SearchGroupPaneTest, TheProteinMenuRecalculatesTheStoredProteinQuantitiesAndSomeResultActionsAreOff) {
  // This is the 900 stored by SetUp, which is not what the peptides add up to; a changed text
  // therefore shows that the menu item calculated again.
  const QString stored = proteinText(p1, plainColumn(run1));
  pane->generateContextMenu();
  QMenu* menu = pane->proteinTableMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_FALSE(menu->actions().isEmpty());
  QAction* recalculate = menu->actions().front();
  EXPECT_EQ(recalculate->text(), "Recalculate Protein Quantities");
  // The menu is never popped up here, so the signal that precedes showing is sent by hand, to let
  // the items be enabled or disabled as they would be for a user.
  emit menu->aboutToShow();
  EXPECT_TRUE(recalculate->isEnabled());
  recalculate->trigger();
  EXPECT_NE(proteinText(p1, plainColumn(run1)), stored) << "computed again from PEPTIDEK and SAMPLER";

  EXPECT_TRUE(pane->respondsToAction(DatabaseSearchJoin_Display::recalculateProteinQuantitiesSelector));
  EXPECT_FALSE(pane->validateAction(DatabaseSearchJoin_Display::displayDatabasePeptideViewSelector));
  EXPECT_FALSE(pane->validateAction(DatabaseSearchJoin_Display::exportMascotXMLFileSelector));
}

TEST_F(SearchGroupPaneTest, ThePeptidesAndTheProteinQuantitiesAreExportedToTheChosenFile) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QString file;
  int asked = 0;
  // Plays the user in the save panel: it picks the path that file holds at that moment and
  // accepts. The variable is captured by reference, so giving it a new value before each action
  // sends the two exports to different files.
  answerSavePanel = [&](SavePanelWithAccessory& panel, std::function<void(bool)> ended) {
    ++asked;
    panel.selectFile(file);
    ended(true);
  };
  file = folder.filePath(QStringLiteral("peptides.txt"));
  pane->performAction(DatabaseSearchJoin_Display::exportPeptideListSelector, nullptr);
  file = folder.filePath(QStringLiteral("proteins.txt"));
  pane->performAction(DatabaseSearchJoin_Display::saveProteinQuantitationSelector, nullptr);
  // The hook refers to locals of this test and must not outlive them.
  answerSavePanel = nullptr;
  EXPECT_EQ(asked, 2);
  QFile peptides(folder.filePath(QStringLiteral("peptides.txt")));
  ASSERT_TRUE(peptides.open(QIODevice::ReadOnly));
  EXPECT_TRUE(peptides.readAll().contains("PEPTIDEK"));
  QFile proteins(folder.filePath(QStringLiteral("proteins.txt")));
  ASSERT_TRUE(proteins.open(QIODevice::ReadOnly));
  EXPECT_TRUE(proteins.readAll().contains(QByteArray::fromStdString(p1->proteinAccession().value_or("?"))))
      << "the joined protein";
}

TEST_F(SearchGroupPaneTest, DroppedSearchResultsJoinTheGroupOnlyWithTheirRawFileName) {
  registerSearchPaneKinds(PaneKindRegistry::shared());
  // A null raw file name leaves the attribute unset, which is the case the panes refuse.
  const auto result = [this](const char* name, const char* rawFile) {
    auto* made = insert<DatabaseSearchResult>("DatabaseSearchResult");
    made->setDatabaseSearchResultName(name);
    if (rawFile != nullptr) made->setRawFileName(std::string(rawFile));
    return made;
  };
  DatabaseSearchResult* second = result("Second search", "run2.raw");
  DatabaseSearchResult* nameless = result("Nameless", nullptr);
  ASSERT_TRUE(context().save().has_value());
  // A result needs a pane of its own here, since dragOf takes the source manager and source pane
  // from it.
  const auto paneOf = [this](DatabaseSearchResult* shown) {
    return arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = shown}, {});
  };
  auto secondPane = paneOf(second);
  auto namelessPane = paneOf(nameless);
  ASSERT_NE(secondPane, nullptr);
  ASSERT_NE(namelessPane, nullptr);
  QMimeData searchLinkage;
  searchLinkage.setData(pasteboardType("DatabaseSearchLinkage"), QByteArray());
  const std::uint32_t anyMask = DragOperation::copy | DragOperation::link | DragOperation::move;

  // Copy, link and move are all on offer, and the pane answers with copy.
  EXPECT_EQ(pane->draggingEntered(dragOf(*secondPane, searchLinkage, anyMask)), DragOperation::copy);
  ASSERT_NE(pane->infoPopover(), nullptr);
  EXPECT_TRUE(pane->performDragOperation(dragOf(*secondPane, searchLinkage, anyMask)));
  EXPECT_EQ(join->databaseSearchResults().size(), 1u) << "joined later";
  // An accepted drop returns before the join is made. The work waits on the main queue, so the
  // group still has one search above and two after draining.
  drainMainQueue();
  EXPECT_EQ(join->databaseSearchResults().size(), 2u);
  EXPECT_EQ(manager->databaseSearchTableController().count(), 2u);
  EXPECT_EQ(answerSheet(Alert::firstButtonReturn), "Search Result Addition Completed");
  // Once in the group it is refused by this pane, and taken without effect by the peptide pane.
  EXPECT_FALSE(pane->performDragOperation(dragOf(*secondPane, searchLinkage, anyMask)));
  std::shared_ptr<DatabaseSearchJoinPeptide_DisplayManager> peptides = showJoin();
  ASSERT_NE(peptides, nullptr);
  EXPECT_TRUE(peptides->peptideDisplay()->performDragOperation(dragOf(*secondPane, searchLinkage, anyMask)));

  // Without a raw file name both panes refuse and say why, once the drop has returned.
  for (DatabaseSearchJoinPeptide_Display* target : {static_cast<DatabaseSearchJoinPeptide_Display*>(pane), peptides->peptideDisplay()}) {
    EXPECT_FALSE(target->performDragOperation(dragOf(*namelessPane, searchLinkage, anyMask)));
    EXPECT_EQ(answerSheet(Alert::firstButtonReturn).toStdString(),
              "Database search \"Nameless\" not joined to the database search group");
  }
  // The queue is drained once more so that a join queued by one of the refused drops would show up
  // in the count.
  drainMainQueue();
  EXPECT_EQ(join->databaseSearchResults().size(), 2u);
  // From a script: the refusal goes into the command, and nothing is shown.
  {
    // The drop is not handed the command: it is enough that the object exists while the drop runs.
    // The inner block ends its life before the test looks for a sheet.
    ScriptCommand command("linkView:", delegate);
    EXPECT_FALSE(pane->performDragOperation(dragOf(*namelessPane, searchLinkage, anyMask)));
    EXPECT_EQ(command.scriptErrorNumber(), -10000);
    // rfind with position 0 compares the beginning only, so the reason that follows the line break
    // is left open.
    EXPECT_EQ(command.scriptErrorString().rfind("Database search \"Nameless\" not joined to the database search group. \n", 0), 0u);
  }
  QApplication::processEvents();
  EXPECT_EQ(windowSheet(), nullptr);

  // A drag from another program (no source pane) is not taken.
  DragInfo foreign;
  foreign.mimeData = &searchLinkage;
  foreign.sourceOperationMask = anyMask;
  EXPECT_EQ(pane->draggingEntered(foreign), DragOperation::none);
  EXPECT_FALSE(pane->performDragOperation(foreign));
}

TEST_F(SearchGroupPaneTest, AnOptionDropOfAProteinGroupResetsItOnlyWhenTheQuestionIsNotCancelled) {
  // These are the answers given to the scripted question. "No" still resets the group; cancel
  // alone leaves it untouched.
  constexpr std::size_t no = 1;
  constexpr std::size_t cancel = 2;
  auto groupPane = show<ProteinGroupPeptide_DisplayManager>(kinases, ProteinGroupPeptide_DisplayManager::peptideViewNib);
  ASSERT_NE(groupPane, nullptr);
  QMimeData groupLinkage;
  groupLinkage.setData(pasteboardType("ProteinGroupLinkage"), QByteArray());
  EXPECT_EQ(pane->draggingEntered(dragOf(*groupPane, groupLinkage, DragOperation::copy)), DragOperation::copy);
  pane->closePopover();
  // KINASER is no identified sequence of the join: only a reset changes it.
  for (const auto& [answer, reset] : {std::pair{cancel, false}, std::pair{no, true}}) {
    // Both values are set again in every round, to ones a reset would change: 12.5 goes to 0.0 and
    // charge 3 goes to 1. Otherwise a reset in one round could be mistaken for one in the next.
    kinase->setElutionTime(12.5);
    kinase->setChargeState(3);
    // The answer has to be waiting before the drop, because the question may come up while the
    // drop is still being handled.
    delegate.scriptedInteraction().addAnswer(answer);
    // The drop counts as taken in both rounds, even when the question is cancelled, so the return
    // value says nothing about a reset. That is read from KINASER after the queue has run.
    EXPECT_TRUE(pane->performDragOperation(dragOf(*groupPane, groupLinkage, DragOperation::copy)));
    drainMainQueue();
    EXPECT_EQ(kinase->elutionTime() == 0.0, reset) << "answer " << answer;
    EXPECT_EQ(kinase->chargeState() == 1, reset) << "answer " << answer;
  }
}

TEST_F(SearchGroupPaneTest, CutAsksByTheFocusedTableAndTheSwitchAsksAsWell) {
  // Without a focused table the pane goes at once (checked last); the protein table asks first.
  ASSERT_TRUE(focus(pane->proteinIDTable()));
  manager->proteinTableController().setSelectionIndexes({*manager->rowOfProtein(p2)});
  pane->performAction(DisplayPane::cutSelector, nullptr);
  auto* alert = dynamic_cast<Alert*>(windowSheet());
  ASSERT_NE(alert, nullptr);
  // The buttons stand for the view, the rows and cancel, in that order. firstButtonReturn + 1
  // therefore removes the selected protein and + 2 leaves everything as it was.
  ASSERT_EQ(alert->buttons().size(), 3u);
  EXPECT_EQ(alert->buttons()[1]->text(), "Protein");
  EXPECT_EQ(answerSheet(Alert::firstButtonReturn + 2), "Remove the View or Protein(s) ?");
  EXPECT_EQ(manager->proteinTableController().count(), 2u) << "cancelled";
  // The sheet may have taken the focus, and without a focused table the next cut would remove the
  // pane without asking.
  ASSERT_TRUE(focus(pane->proteinIDTable()));
  pane->performAction(DisplayPane::cutSelector, nullptr);
  answerSheet(Alert::firstButtonReturn + 1);
  // Cancelling kept p2 selected, so the same cut with the second button now takes that one protein
  // and leaves the pane standing.
  EXPECT_EQ(manager->proteinTableController().count(), 1u);
  EXPECT_NE(shownManagerOfKind<DatabaseSearchJoin_DisplayManager>(), nullptr);

  ASSERT_TRUE(focus(pane->databaseSearchTable()));
  pane->performAction(DisplayPane::cutSelector, nullptr);
  EXPECT_EQ(answerSheet(Alert::firstButtonReturn + 2), "Remove the View or Database Search(es) ?");

  // The switch to the peptide pane puts it in this pane's place and asks the same question; "View" leaves the new pane.
  const Point place = grid->viewLocation(*pane);
  ASSERT_TRUE(focus(pane->databaseSearchTable()));
  ASSERT_TRUE(chooseMenuItem(*pane->contextMenu(), DatabaseSearchJoin_Display::displayDatabaseJoinPeptideViewSelector));
  EXPECT_EQ(answerSheet(Alert::firstButtonReturn), "Remove the View or Database Search(es) ?");
  EXPECT_EQ(shownManagerOfKind<DatabaseSearchJoin_DisplayManager>(), nullptr);
  auto peptides = shownManagerOfKind<DatabaseSearchJoinPeptide_DisplayManager>();
  ASSERT_NE(peptides, nullptr);
  EXPECT_EQ(grid->viewLocation(*peptides->view()), place);
  // The old pane has gone with the answer "View", so the borrowed pointer is cleared. The tester
  // is dropped before the manager, in the order TearDown uses, and TearDown copes with both being
  // empty.
  pane = nullptr;
  tester.reset();
  manager.reset();

  // The peptide pane always asks about peptides, and switches back.
  DatabaseSearchJoinPeptide_Display* peptidePane = peptides->peptideDisplay();
  ASSERT_TRUE(chooseMenuItem(*peptidePane->contextMenu(), DatabaseSearchJoinPeptide_Display::createDatabaseGroupViewSelector));
  EXPECT_EQ(answerSheet(Alert::firstButtonReturn), "Remove the View or Peptide(s)?");
  EXPECT_EQ(shownManagerOfKind<DatabaseSearchJoinPeptide_DisplayManager>(), nullptr);
  auto back = shownManagerOfKind<DatabaseSearchJoin_DisplayManager>();
  ASSERT_NE(back, nullptr);
  // The group pane's class derives from the peptide pane's, yet it must not offer the inherited
  // action that would switch to the kind of pane it already is.
  EXPECT_FALSE(back->view()->respondsToAction(DatabaseSearchJoinPeptide_Display::createDatabaseGroupViewSelector));

  // No table focused: the pane goes without a question.
  window->activateWindow();
  // The focus goes to the pane itself, so that none of its tables has it.
  back->joinDisplay()->setFocus();
  back->joinDisplay()->performAction(DisplayPane::cutSelector, nullptr);
  // Gives a question that was merely posted the chance to appear before the test claims there is
  // none.
  QApplication::processEvents();
  EXPECT_EQ(windowSheet(), nullptr);
  EXPECT_EQ(shownManagerOfKind<DatabaseSearchJoin_DisplayManager>(), nullptr);
}

TEST_F(SearchGroupPaneTest, AssistantEntriesAndTheMenusOfTheTwoSearchGroupPanes) {
  const std::vector<AssistantEntry> entries = pane->generateAssistantInfoText();
  const auto count = [&entries](const char* region) {
    return std::count_if(entries.begin(), entries.end(), [region](const AssistantEntry& entry) { return entry.region == region; });
  };
  EXPECT_EQ(count("Protein Table"), 3);
  EXPECT_EQ(count("Quantity"), 2);
  EXPECT_EQ(count("Sequence"), 1);
  EXPECT_EQ(pane->assistantInfo().size(), entries.size());
  // Separators are skipped, so positions in the list count only the items a user can choose.
  const auto titles = [](QMenu* menu) {
    std::vector<std::string> shown;
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) shown.push_back(action->text().toStdString());
    return shown;
  };
  ASSERT_NE(pane->contextMenu(), nullptr);
  EXPECT_EQ(titles(pane->contextMenu()).front(), "Peptide Chromatogram") << "no row items in the group pane";
  std::shared_ptr<DatabaseSearchJoinPeptide_DisplayManager> peptides = showJoin();
  ASSERT_NE(peptides, nullptr);
  DatabaseSearchJoinPeptide_Display* peptidePane = peptides->peptideDisplay();
  // The difference of 3 is the number of "Protein Table" entries counted above.
  EXPECT_EQ(peptidePane->assistantInfo().size(), entries.size() - 3);
  const std::vector<std::string> items = titles(peptidePane->contextMenu());
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items[0], "Delete Peptides");
  EXPECT_EQ(items[1], "Fragment Spectrum");
  peptides->peptideTableController().setSelectionIndexes({rowOf(*peptides, lonelyK)});
  // The first action is "Delete Peptides", as items[0] has shown, and it works on the selection
  // made just before. The peptide must leave the table and be deleted as a stored object too, not
  // merely taken out of the list.
  peptidePane->contextMenu()->actions().front()->trigger();
  EXPECT_EQ(peptides->numberOfRowsInTableView(), 2u);
  EXPECT_TRUE(lonelyK->isDeleted());
}

}  // namespace
}  // namespace tessivane::testing
