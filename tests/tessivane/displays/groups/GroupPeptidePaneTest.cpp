// The peptide pane of a search group: its quantity columns and their places, cells and colours,
// title, archive, drag, deletions and removal of peptides, and the fragment spectra its sequence
// cells show.
#include <QtTest/QAbstractItemModelTester>
#include <QtWidgets/QLabel>

#include "platform/archive/KeyedArchiver.h"
#include "platform/ops/MainQueue.h"
#include "stored/IonVolumeGroup.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/groups/DatabaseSearchJoin_DisplayManager.h"
#include "tessivane/displays/groups/GroupPaneWorld.h"
#include "tessivane/displays/sequence/Sequence_Display.h"
#include "tessivane/displays/sequence/Sequence_DisplayManager.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane::testing {
namespace {

// Gives each test a fresh peptide pane of the join, made by showJoin in the world of
// GroupPaneWorld. The helpers find a cell by peptide and column name, so a test can compare what a
// peptide shows wherever sorting or filtering has put its row. A model tester watches the table
// through every insertion, filter and removal.
class SearchGroupPeptidePaneTest : public GroupPaneWorld {
protected:
  void SetUp() override {
    GroupPaneWorld::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the code below would run on a half-built world.
    if (HasFatalFailure()) return;
    manager = showJoin();
    ASSERT_NE(manager, nullptr);
    pane = manager->peptideDisplay();
    ASSERT_NE(pane, nullptr);
    // In Fatal mode a breach of the item model's rules aborts the run at the change that caused
    // it, rather than showing up later as a wrong cell.
    tester = std::make_unique<QAbstractItemModelTester>(pane->tableModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  }
  void TearDown() override {
    // The tester observes the pane's model, so it goes before the manager is released, and the
    // world both rest on is torn down last.
    tester.reset();
    manager.reset();
    GroupPaneWorld::TearDown();
  }
  // The row is looked up anew at each call, so the answer holds after the table has been sorted,
  // filtered or shortened.
  QColor colourOf(const ManagedObject* peptide, const std::string& column) const {
    return cell(*pane, rowOf(*manager, peptide), column).data(Qt::ForegroundRole).value<QColor>();
  }
  QString textOf(const ManagedObject* peptide, const std::string& column) const {
    return cell(*pane, rowOf(*manager, peptide), column).data(Qt::DisplayRole).toString();
  }
  CellKind kindOf(const ManagedObject* peptide, const std::string& column) const {
    return static_cast<CellKind>(cell(*pane, rowOf(*manager, peptide), column).data(CellKindRole).toInt());
  }
  // The pane at the first link of kind, seen from the peptide pane.
  DisplayPane* linkedPane(LinkKind kind) const {
    const auto found = manager->viewLinks().find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind)));
    // Null stands for both an unknown kind and an empty list of links; a dynamic_cast of it stays
    // null, so the callers' assertions catch either case.
    if (found == manager->viewLinks().end() || found->second.empty()) return nullptr;
    const Link& link = *found->second.front();
    // The peptide pane may be either end of a link, so the opposite end is returned.
    return link.sourceOfLinkManager() == manager.get() ? link.targetOfLink() : link.sourceOfLink();
  }

  std::shared_ptr<DatabaseSearchJoinPeptide_DisplayManager> manager;
  DatabaseSearchJoinPeptide_Display* pane = nullptr;
  std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(SearchGroupPeptidePaneTest, QuantifiedChromatogramsHaveTheirColumnsAndNewOnesComeSecond) {
  // Only Run 1 holds quantities of the join, which is linked to no chromatogram group.
  EXPECT_EQ(headers(*pane), (std::vector<std::string>{"Sequence", "Run 1", "Run 1 (Light)", "Protein", "Score",
                                                      "Charge", "m/z", "Raw File"}));
  // The two are "Run 1" and "Run 1 (Light)"; the other six columns hold no quantities.
  EXPECT_EQ(pane->indexSetOfColumnsWithQuantityValues().size(), 2u);
  // A chromatogram with a reference protein group: its three columns, the plain one second.
  run2->setReferenceProteinGroup(kinases);
  auto* heavy = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
  // Without a name the group adds no parentheses to its header, which is why "Run 2" is expected
  // twice below.
  heavy->setName("");
  run2->setMolecularReferenceGroup(heavy);
  manager->addIonTableColumnForChromatogram(run2);
  EXPECT_EQ(headers(*pane), (std::vector<std::string>{"Sequence", "Run 2", "Run 2", "Run 2 (Kinases)", "Run 1",
                                                      "Run 1 (Light)", "Protein", "Score", "Charge", "m/z", "Raw File"}));
  // Adding again adds nothing; a reference group given later goes right after its chromatogram.
  manager->addIonTableColumnForChromatogram(run2);
  EXPECT_EQ(headers(*pane).size(), 11u);
  EXPECT_FALSE(manager->addChromatogramIonTableColumnForChromatogram(nullptr));
  // A real chromatogram with a null reference group is refused too; the cast says which kind of
  // reference is meant.
  EXPECT_FALSE(manager->addIonTableColumnForChromatogram(run1, static_cast<ProteinGroup*>(nullptr), 1));
  run1->setReferenceProteinGroup(kinases);
  manager->addIonTableColumnForChromatogram(run1);
  // Place 6 was Protein's until now: Sequence is 0, the three columns of Run 2 are 1 to 3, and Run
  // 1 and Run 1 (Light) are 4 and 5.
  EXPECT_EQ(headers(*pane)[6], "Run 1 (Kinases)");
  EXPECT_EQ(pane->peptideIDTable()->autosaveName(), DatabaseSearchJoinPeptide_DisplayManager::defaultAutosaveName);
}

TEST_F(SearchGroupPeptidePaneTest, QuantityCellsFollowTheSharedColourDecision) {
  const QColor red = NamedColors::color(NamedColor::systemRed);
  const QColor blue = NamedColors::color(NamedColor::systemBlue);
  // Built from fractions because QColor compares 16-bit components exactly: 0.6706 becomes 43948,
  // while the 8-bit value 171 would become 43947 and not be equal.
  const QColor green = QColor::fromRgbF(0.0F, 0.6706F, 0.21569F);
  // Normalised: green in the chromatogram's column, blue in the reference group's.
  EXPECT_EQ(colourOf(peptideK, plainColumn(run1)), green);
  EXPECT_EQ(colourOf(peptideK, lightColumn()), blue);
  EXPECT_EQ(colourOf(samplerR, plainColumn(run1)), blue);
  // No value: "-" in red.
  EXPECT_EQ(textOf(lonelyK, plainColumn(run1)), "-");
  EXPECT_EQ(colourOf(lonelyK, plainColumn(run1)), red);
  EXPECT_EQ(textOf(samplerR, plainColumn(run1)), "300.0");
  // The peptide without a value keeps its row.
  EXPECT_EQ(manager->numberOfRowsInTableView(), 3u);
}

TEST_F(SearchGroupPeptidePaneTest, SequenceCellsFollowTheirSpectraAndProteinCellsNameTheAccession) {
  EXPECT_EQ(kindOf(lonelyK, "sequence"), CellKind::text);
  // The kind follows the number of spectra: peptideK has one and gets a button, samplerR has three
  // and gets a menu with an item for each.
  EXPECT_EQ(kindOf(peptideK, "sequence"), CellKind::button);
  EXPECT_EQ(kindOf(samplerR, "sequence"), CellKind::pullDown);
  EXPECT_EQ(colourOf(peptideK, "sequence"), NamedColors::color(NamedColor::systemBlue));
  EXPECT_EQ(colourOf(lonelyK, "sequence"), NamedColors::color(NamedColor::textColor));
  const std::vector<CellMenuItem> items = pane->tableModel()->cellMenu(cell(*pane, rowOf(*manager, samplerR), "sequence"));
  ASSERT_EQ(items.size(), 3u);
  // All items carry the peptide's sequence, so a title cannot tell which spectrum an item stands
  // for.
  for (const CellMenuItem& item : items) EXPECT_EQ(item.title, "SAMPLER");
  EXPECT_EQ(kindOf(peptideK, "protein"), CellKind::button);
  EXPECT_EQ(textOf(peptideK, "protein"), "P1");
  EXPECT_EQ(textOf(lonelyK, "protein"), "proteinAccession");
  // Rows start by score, highest first.
  EXPECT_EQ(rowOf(*manager, peptideK), 0u);
  EXPECT_EQ(rowOf(*manager, lonelyK), 2u);
}

TEST_F(SearchGroupPeptidePaneTest, FragmentSpectraOpenAsANewTopRowWithTheirSequenceAndAreReused) {
  // This size counts rows, not panes: the two panes opened side by side below add 1 here but 2 to
  // allViewControllers.
  const std::size_t rowsBefore = grid->arrangement().visibleViewControllers().size();
  const std::size_t panesBefore = grid->arrangement().allViewControllers().size();
  ASSERT_NE(manager->display(*peptideK->fragmentSpectrum().front(), *peptideK), nullptr);
  QApplication::processEvents();  // the grid lays the new panes out
  auto* fragmentPane = dynamic_cast<FragSpectrum_Display*>(linkedPane(LinkKind::PrecursorLink));
  ASSERT_NE(fragmentPane, nullptr);
  // The first coordinate is the place within the row and the second is the row, so this is the
  // second place of the top row.
  EXPECT_EQ(grid->viewLocation(*fragmentPane), (Point{1, 0})) << "a new first row, after the sequence";
  // The sequence pane hangs on the fragment pane, not on the peptide pane: it is the source of the
  // fragment pane's SequenceLink.
  const auto sequences = fragmentPane->spectrumDisplayManager().viewLinks().find("SequenceLink");
  ASSERT_NE(sequences, fragmentPane->spectrumDisplayManager().viewLinks().end());
  auto* sequencePane = dynamic_cast<Sequence_DisplayManager*>(sequences->second.front()->sourceOfLinkManager());
  ASSERT_NE(sequencePane, nullptr);
  EXPECT_EQ(sequencePane->sequence()->value(), std::optional<std::string>("PEPTIDEK"));
  ASSERT_NE(sequencePane->sequenceDisplay(), nullptr);
  EXPECT_EQ(grid->viewLocation(*sequencePane->sequenceDisplay()), (Point{0, 0}));
  EXPECT_EQ(grid->arrangement().visibleViewControllers().size(), rowsBefore + 1);
  // Another peptide reuses both panes; one filtered out of the table still shows, the selection kept.
  manager->peptideTableController().setSelectionIndexes({1});
  EXPECT_TRUE(manager->displayFragmentSpectrum(samplerR->fragmentSpectrum().back(), samplerR, nullptr));
  EXPECT_EQ(manager->peptideTableController().selectionIndexes(), (std::set<std::size_t>{rowOf(*manager, samplerR)}));
  // The predicate keeps the rows for which it is true, so only lonelyK drops out and row 0 is
  // still peptideK.
  manager->peptideTableController().setFilterPredicate([this](const ManagedObjectHandle& row) { return row.get() != lonelyK; });
  manager->peptideTableController().setSelectionIndexes({0});
  EXPECT_EQ(peptideK->fragmentSpectrum().size(), 1u) << "the spectrum shown before stays with its peptide";
  const std::vector<FragmentSpectrum*> spectra = samplerR->fragmentSpectrum();
  ASSERT_EQ(spectra.size(), 3u);
  // The spectrum belongs to samplerR but is shown for lonelyK: the peptide passed in decides the
  // sequence, as LONELYK below proves. Having no row now, lonelyK cannot be selected, so the
  // selection stays on row 0.
  EXPECT_TRUE(manager->displayFragmentSpectrum(spectra.front(), lonelyK, nullptr));
  EXPECT_EQ(manager->peptideTableController().selectionIndexes(), (std::set<std::size_t>{0}));
  EXPECT_EQ(linkedPane(LinkKind::PrecursorLink), fragmentPane);
  EXPECT_EQ(grid->arrangement().allViewControllers().size(), panesBefore + 2) << "both panes reused";
  EXPECT_EQ(sequencePane->sequenceDisplay()->sequenceEntry()->toPlainText(), "LONELYK");
  EXPECT_FALSE(manager->displayFragmentSpectrum(nullptr, samplerR, nullptr));
  // The table takes the focus back once the panes have settled.
  manager->display(*spectra.back(), *samplerR);
  QWidget* elsewhere = linkedPane(LinkKind::PrecursorLink);
  elsewhere->setFocusPolicy(Qt::StrongFocus);
  // The focus is moved away after the display, so only a task still waiting in the main queue can
  // bring it back to the table.
  elsewhere->setFocus();
  MainQueue::shared().runPendingTasks();
  EXPECT_EQ(QApplication::focusWidget(), pane->peptideIDTable());
}

TEST_F(SearchGroupPeptidePaneTest, TitleArchiveAndDragNameTheJoin) {
  // The title takes these stored counts as they are: it says 7 peptides although the table has
  // three rows. One search is written in the singular.
  join->setNumberOfDatabaseSearches(1);
  join->setNumberOfProteins(3);
  join->setNumberOfPeptides(7);
  EXPECT_EQ(manager->titleOfContent(), "\u25B8 Database Search Group: (1 search, 3 proteins, 7 peptides)");
  join->setName("Spring");
  // The label is read without any refresh, so renaming the join must reach it by itself.
  EXPECT_EQ(pane->findChild<QLabel*>("title")->text().toStdString(),
            "\u25B8 Database Search Group: Spring (1 search, 3 proteins, 7 peptides)");

  // Taken while the join exists and decoded twice, here and again after the join's deletion.
  const Data archive = PaneKindRegistry::shared().encode(*manager);
  auto restored =
      std::dynamic_pointer_cast<DatabaseSearchJoinPeptide_DisplayManager>(paneEnvironment.decodePane(archive));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->searchJoin(), join);
  EXPECT_FALSE(restored->couldNotBeRestored());
  EXPECT_EQ(restored->numberOfRowsInTableView(), 3u);
  // An archive without the key restores nothing and sets no flag.
  KeyedArchiver plain;
  // Only the class and version are written, enough to make the pane but with no reference to a
  // join.
  plain.encodeString(PaneKindRegistry::classKey, DatabaseSearchJoinPeptide_DisplayManager::className);
  plain.encodeInteger(PaneKindRegistry::versionKey, 1);
  auto empty = paneEnvironment.decodePane(plain.encodedData());
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->representedObject().isNil());
  EXPECT_FALSE(empty->couldNotBeRestored());

  EXPECT_EQ(manager->linkageType(), "DatabaseSearchJoinPeptideLinkage");
  EXPECT_FALSE(manager->pasteboardPropertyListForType("DatabaseSearchJoinPeptideLinkage").empty());
  // A linkage type other than the pane's own yields an empty property list.
  EXPECT_TRUE(manager->pasteboardPropertyListForType("ProteinGroupLinkage").empty());

  // A join deleted since: the pane is not restored.
  ASSERT_TRUE(context().deleteObject(join).has_value());
  // The archive now refers to a join that is gone. Unlike the archive without the key, this one
  // did name an object, so the flag is set.
  ASSERT_TRUE(context().save().has_value());
  auto gone = paneEnvironment.decodePane(archive);
  ASSERT_NE(gone, nullptr);
  EXPECT_TRUE(gone->representedObject().isNil());
  EXPECT_TRUE(gone->couldNotBeRestored());
}

TEST_F(SearchGroupPeptidePaneTest, DeletionsRemoveTheColumnsOfLinkedChromatogramsOnlyAndPeptidesGoOnRequest) {
  // Not linked to a chromatogram group: nothing the pane shows is deleted.
  manager->dataLibraryObjectsWillBeDeleted({run1, run2});
  EXPECT_EQ(pane->indexSetOfColumnsWithQuantityValues().size(), 2u);
  join->setChromatogramGroup(runs);
  // Announcing the deletion of a reference group alone leaves its column in place; only
  // chromatograms take columns with them.
  manager->dataLibraryObjectsWillBeDeleted({light});
  EXPECT_EQ(pane->indexSetOfColumnsWithQuantityValues().size(), 2u);
  // Both columns of Run 1 go, the plain one and the one for Light, and the join drops its ion
  // volume group for the run. The deletion is only announced, so run1 can still be used in the
  // check below.
  manager->dataLibraryObjectsWillBeDeleted({run1});
  EXPECT_TRUE(pane->indexSetOfColumnsWithQuantityValues().empty());
  EXPECT_EQ(join->ionVolumeGroupForChromatogram(run1), nullptr);

  // No selection removes nothing; a selected peptide leaves the join.
  manager->removeSelectedPeptides();
  EXPECT_EQ(manager->numberOfRowsInTableView(), 3u);
  manager->peptideTableController().setSelectionIndexes({rowOf(*manager, lonelyK)});
  manager->removeSelectedPeptides();
  // The peptide leaves the join itself and not just the table, so both counts fall from 3 to 2.
  EXPECT_EQ(join->peptideIDsJoined().size(), 2u);
  EXPECT_EQ(manager->numberOfRowsInTableView(), 2u);
}

TEST_F(SearchGroupPeptidePaneTest, TheFactoryMakesThePeptidePaneForItsViewTypeOnly) {
  EXPECT_NE(show<DatabaseSearchJoinPeptide_DisplayManager>(join, "DatabaseSearchJoinPeptideView"), nullptr);
  // The peptide pane leaves the join out of the collection's search groups.
  EXPECT_TRUE(join->dataCollections().empty());
  // Any other view is the pane of the join's searches and proteins.
  EXPECT_NE(show<DatabaseSearchJoin_DisplayManager>(join, "DatabaseSearchJoinView"), nullptr);
  // The pane keeps the view type it was made for in its creation info. This local hides the
  // fixture's context() for the rest of the test.
  const Value::Dictionary context = pane->creationInfo().context;
  ASSERT_TRUE(context.contains("typeOfView"));
  EXPECT_EQ(*context.at("typeOfView").stringValue(), "DatabaseSearchJoinPeptideView");
}

}  // namespace
}  // namespace tessivane::testing
