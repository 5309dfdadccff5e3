// The search group pane: protein columns made with the peptide columns ("-" without a quantity,
// largest first), removals from its three tables, the protein of a shown fragment spectrum
// selected, unlinking a join linked to a single chromatogram, drags and the split; the residue
// replacement sheet over the search group's and the protein group's peptides; the protein menu's
// recalculation, the pane's validation and its exports.
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QMenu>
#include <QtTest/QAbstractItemModelTester>
#include <QtWidgets/QSplitter>

#include "stored/identifications/ProteinQuantityDictionary.h"
#include "tessivane/displays/groups/DatabaseSearchJoin_Display.h"
#include "tessivane/displays/groups/DatabaseSearchJoin_DisplayManager.h"
#include "tessivane/displays/framework/PaneSheetOpener.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/groups/GroupPaneWorld.h"
#include "tessivane/displays/groups/ProteinGroup_Display.h"
#include "tessivane/displays/groups/ProteinGroup_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SavePanelWithAccessory.h"

namespace tessivane::testing {
namespace {

class RecordedReplacement final : public PaneSheetOpener {
public:
  void beginAminoAcidReplacementSheet(QWidget*, ManagedObject* container, std::function<void()> reload) override {
    replacedIn = container;
    reloadPeptides = std::move(reload);
  }
  void beginMarkerMassChangeSheet(QWidget*, MolecularMarkerGroup*, std::function<void()>) override {}
  void beginSequenceToMarkerSheet(QWidget*, std::shared_ptr<SequenceToMarkerConversion>,
                                  std::function<void(int)>) override {}
  ManagedObject* replacedIn = nullptr;
  std::function<void()> reloadPeptides;
};

class SearchGroupPaneTest : public GroupPaneWorld {
protected:
  void SetUp() override {
    GroupPaneWorld::SetUp();
    if (HasFatalFailure()) return;
    p1 = peptideK->proteinIDJoined();
    p2 = lonelyK->proteinIDJoined();
    p1->setQuantity(archivedProteinQuantities({{plainColumn(run1), 900.0}}));
    p2->setQuantity(archivedProteinQuantities({{lightColumn(), -3.0}}));
    join->refreshMembersCount();
    ASSERT_TRUE(context().save().has_value());
    manager = show<DatabaseSearchJoin_DisplayManager>(join, "");
    ASSERT_NE(manager, nullptr);
    pane = manager->joinDisplay();
    ASSERT_NE(pane, nullptr);
    tester = std::make_unique<QAbstractItemModelTester>(pane->proteinTableModel(),
                                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
  }
  void TearDown() override {
    tester.reset();
    manager.reset();
    GroupPaneWorld::TearDown();
  }
  QString proteinText(const ProteinIDJoined* protein, const std::string& column) const {
    manager->beginRedraw();
    return pane->proteinTableModel()
        ->index(static_cast<int>(*manager->rowOfProtein(protein)), pane->proteinTableModel()->columnIndex(column))
        .data(Qt::DisplayRole)
        .toString();
  }
  std::vector<std::string> proteinHeaders() const {
    std::vector<std::string> titles;
    for (int position = 0; position < pane->proteinIDTable()->columnCountInOrder(); ++position)
      titles.push_back(pane->proteinIDTable()->columnTitleAt(position).value_or(""));
    return titles;
  }

  ProteinIDJoined* p1 = nullptr;
  ProteinIDJoined* p2 = nullptr;
  std::shared_ptr<DatabaseSearchJoin_DisplayManager> manager;
  DatabaseSearchJoin_Display* pane = nullptr;
  std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(SearchGroupPaneTest, ProteinColumnsShowTheStoredQuantitiesAndSortLargestFirst) {
  EXPECT_EQ(proteinHeaders(), (std::vector<std::string>{"Accession", "Run 1", "Run 1 (Light)", "Description"}));
  EXPECT_EQ(manager->titleOfContent().rfind(" Database Search Group: ", 0), 0u);
  const std::string zero = manager->quantityFormatter().stringFromNumber(0.0);
  EXPECT_EQ(proteinText(p1, plainColumn(run1)).toStdString(), manager->quantityFormatter().stringFromNumber(900.0));
  EXPECT_EQ(proteinText(p2, plainColumn(run1)), "-") << "no quantity";
  EXPECT_EQ(proteinText(p2, lightColumn()).toStdString(), zero) << "a negative quantity";
  const ColumnDescriptor& plain = pane->proteinTableModel()->columns()[static_cast<std::size_t>(
      pane->proteinTableModel()->columnIndex(plainColumn(run1)))];
  EXPECT_TRUE(plain.sortsDescendingFirst);
  EXPECT_EQ(plain.sortKey, "quantity." + plainColumn(run1));
  manager->sortProteins(plain.sortKey, false);
  EXPECT_EQ(manager->proteinAtRow(0), p1);
  manager->sortProteins(plain.sortKey, true);
  EXPECT_EQ(manager->proteinAtRow(0), p2);
  // A reference cell set to 0 keeps the type its quantity had; outside a quantity cell nothing happens.
  const std::uint64_t type = peptideK->ionVolumeFor(run1, light->objectID())->typeOfQuantification();
  manager->setClickedCell(rowOf(*manager, peptideK), lightColumn());
  manager->zeroOutQuantityOfPeptide();
  ASSERT_NE(peptideK->ionVolumeFor(run1, light->objectID()), nullptr);
  EXPECT_EQ(peptideK->ionVolumeFor(run1, light->objectID())->value(), std::optional<double>(0.0));
  EXPECT_EQ(peptideK->ionVolumeFor(run1, light->objectID())->typeOfQuantification(), type);
  manager->setClickedCell(rowOf(*manager, peptideK), "sequence");
  manager->zeroOutQuantityOfPeptide();
  EXPECT_EQ(peptideK->ionVolumeFor(run1)->value(), std::optional<double>(1200.0));
  // A single-chromatogram link goes with everything: the protein columns of the run too.
  manager->unlinkFromAllChromatograms();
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
  ASSERT_TRUE(manager->displayFragmentSpectrum(samplerR->fragmentSpectrum().front(), samplerR, nullptr));
  EXPECT_EQ(manager->proteinTableController().selectionIndexes(), (std::set<std::size_t>{*manager->rowOfProtein(p1)}));
  EXPECT_EQ(manager->peptideTableController().selectionIndexes(), (std::set<std::size_t>{rowOf(*manager, samplerR)}));

  manager->proteinTableController().setSelectionIndexes({*manager->rowOfProtein(p2)});
  manager->removeSelectedProteins();
  EXPECT_EQ(manager->proteinTableController().count(), 1u);
  EXPECT_EQ(join->numberOfProteins(), 1);

  std::unique_ptr<QMimeData> drag = manager->pasteboardWriterForProteinRows({0});
  ASSERT_NE(drag, nullptr);
  EXPECT_TRUE(drag->hasFormat(pasteboardType("ProteinIDObjects")));
  EXPECT_EQ(manager->linkageType(), "DatabaseSearchJoinLinkage");
  EXPECT_EQ(manager->pasteboardPropertyListForType("other"), Data{});

  QSplitter* split = pane->splitView();
  split->resize(400, 600);
  split->setSizes({20, 380, 200});
  emit split->splitterMoved(split->sizes().front(), 1);  // as a drag of the divider leaves it
  EXPECT_EQ(split->sizes().front(), 120) << "20 % of the height";
}

TEST_F(SearchGroupPaneTest, BothGroupPanesRunTheResidueReplacementOnTheirGroupAndReloadTheirPeptides) {
  RecordedReplacement sheets;
  PaneSheetOpener* before = WindowServices::shared()->paneSheets();
  WindowServices::shared()->setPaneSheets(&sheets);
  std::shared_ptr<ProteinGroup_DisplayManager> proteinManager = show<ProteinGroup_DisplayManager>(kinases, "");
  ASSERT_NE(proteinManager, nullptr);
  ProteinGroup_Display* proteinPane = proteinManager->proteinGroupDisplay();
  ASSERT_NE(proteinPane, nullptr);

  const std::pair<PeptideTable_Display*, ManagedObject*> cases[] = {{pane, join}, {proteinPane, kinases}};
  for (const auto& [shown, group] : cases) {
    SCOPED_TRACE(shown->metaObject()->className());
    sheets = {};
    EXPECT_TRUE(shown->respondsToAction(PeptideTable_Display::replaceAminoAcidsSelector));
    EXPECT_TRUE(shown->validateAction(PeptideTable_Display::replaceAminoAcidsSelector));
    shown->performAction(PeptideTable_Display::replaceAminoAcidsSelector, nullptr);
    EXPECT_EQ(sheets.replacedIn, group);
    ASSERT_TRUE(sheets.reloadPeptides);
    QSignalSpy reloaded(shown->tableModel(), &QAbstractItemModel::dataChanged);
    sheets.reloadPeptides();
    EXPECT_EQ(reloaded.count(), 1);
  }
  WindowServices::shared()->setPaneSheets(before);
}

TEST_F(SearchGroupPaneTest, TheProteinMenuRecalculatesTheStoredProteinQuantitiesAndSomeResultActionsAreOff) {
  const QString stored = proteinText(p1, plainColumn(run1));
  pane->generateContextMenu();
  QMenu* menu = pane->proteinTableMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_FALSE(menu->actions().isEmpty());
  QAction* recalculate = menu->actions().front();
  EXPECT_EQ(recalculate->text(), "Recalculate Protein Quantities");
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
  ProteinGroup_Display::setPanelRunner([&](SavePanelWithAccessory& panel, std::function<void(bool)> ended) {
    ++asked;
    panel.selectFile(file);
    ended(true);
  });
  file = folder.filePath(QStringLiteral("peptides.txt"));
  pane->performAction(DatabaseSearchJoin_Display::exportPeptideListSelector, nullptr);
  file = folder.filePath(QStringLiteral("proteins.txt"));
  pane->performAction(DatabaseSearchJoin_Display::saveProteinQuantitationSelector, nullptr);
  ProteinGroup_Display::setPanelRunner({});
  EXPECT_EQ(asked, 2);
  QFile peptides(folder.filePath(QStringLiteral("peptides.txt")));
  ASSERT_TRUE(peptides.open(QIODevice::ReadOnly));
  EXPECT_TRUE(peptides.readAll().contains("PEPTIDEK"));
  QFile proteins(folder.filePath(QStringLiteral("proteins.txt")));
  ASSERT_TRUE(proteins.open(QIODevice::ReadOnly));
  EXPECT_TRUE(proteins.readAll().contains(QByteArray::fromStdString(p1->proteinAccession().value_or("?"))))
      << "the joined protein";
}

}  // namespace
}  // namespace tessivane::testing
