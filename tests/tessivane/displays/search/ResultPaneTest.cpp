// The search result pane over the peptide pane's result of three peptides and three proteins: the
// protein table's quantity columns beside the peptide table's, its cells, its name sort, the split's
// limits, the menus and their validation, the window state and the quantitation export.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSplitter>

#include "stored/identifications/ProteinQuantityDictionary.h"
#include "support/TemporaryFolder.h"
#include "tessivane/displays/search/DatabaseSearch_Display.h"
#include "tessivane/displays/search/DatabaseSearch_DisplayManager.h"
#include "tessivane/displays/search/PeptidePaneWorld.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

// Drives a search result pane opened on the same stored result that the peptide pane of the base
// fixture shows. SetUp lets the base make the stored objects and the arrangement, looks up two
// proteins by title, then has the arrangement build the result's default pane. The tests act on
// the manager, on its display or on the stored proteins, and read the effect back from the table
// models, the selections, the splitter or the sheet queue. Row helpers follow the controller's
// current order, so they stay right after a sort. Sheets must be closed while the display still
// exists, which sets the order in TearDown.
class ResultPaneTest : public PeptidePaneWorld {
protected:
  void SetUp() override {
    PeptidePaneWorld::SetUp();
    // The lookups read the stored result, so they can only come after the base SetUp has made it.
    p02769 = proteinNamed("P02769");
    keratin = proteinNamed("Keratin");
    results = std::dynamic_pointer_cast<DatabaseSearch_DisplayManager>(
        arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = result}, {}));
    ASSERT_NE(results, nullptr);
    resultPane = results->resultDisplay();
    ASSERT_NE(resultPane, nullptr);
    // A fixed size and one round of events give the split a real height, which the divider test
    // measures against.
    resultPane->resize(760, 420);
    QApplication::processEvents();
  }
  void TearDown() override {
    // Rejecting one sheet can bring up the next in the queue, so the queue is asked again each
    // round. Ten rounds are the bound: a sheet that refuses to close cannot hang the run. After a
    // SetUp that failed early resultPane is null, sheet() returns null and the loop does nothing.
    for (int guard = 0; guard < 10 && sheet() != nullptr; ++guard) sheet()->done(QDialog::Rejected);
    // The manager goes before the base takes down what the pane was built on.
    results.reset();
    PeptidePaneWorld::TearDown();
  }

  // Compares with the title the peptide pane's manager makes for a protein, and the first match
  // wins. When none matches, the test is marked failed but runs on with a null pointer.
  ProteinID* proteinNamed(const std::string& title) {
    for (ProteinID* protein : result->proteinID())
      if (DatabaseSearchPeptide_DisplayManager::proteinTitle(*protein) == title) return protein;
    ADD_FAILURE() << "no protein " << title;
    return nullptr;
  }
  QDialog* sheet() const {
    return resultPane != nullptr ? SheetQueue::forWindow(resultPane->window()).currentSheet() : nullptr;
  }
  // The quantity columns of a table in their order, by position.
  static std::vector<std::pair<int, std::string>> quantityColumns(const RestorableTableView& table) {
    std::vector<std::pair<int, std::string>> columns;
    for (int position = 0; position < table.columnCountInOrder(); ++position) {
      const std::string identifier = table.columnIdentifierAt(position);
      // A quantity column is told from a fixed one, such as "name", by the "://" in its
      // identifier.
      if (identifier.find("://") != std::string::npos) columns.emplace_back(position, identifier);
    }
    return columns;
  }
  // Reads the rows through the table controller, so the titles come in the order the current sort
  // gives and not in the order of storage.
  std::vector<std::string> proteinTitlesInOrder() const {
    std::vector<std::string> titles;
    for (std::size_t row = 0; row < results->proteinTableController().count(); ++row)
      titles.push_back(DatabaseSearchPeptide_DisplayManager::proteinTitle(*results->proteinAtRow(row)));
    return titles;
  }
  // Searches for the protein's row in the current order, so an index is good only until the next
  // sort. A protein that is not in the table leaves row equal to the count, one past the last row.
  QModelIndex proteinCell(const ProteinID* protein, const std::string& identifier) const {
    std::size_t row = 0;
    while (row < results->proteinTableController().count() && results->proteinAtRow(row) != protein) ++row;
    return resultPane->proteinTableModel()->index(static_cast<int>(row),
                                                  resultPane->proteinTableModel()->columnIndex(identifier));
  }

  ProteinID* p02769 = nullptr;
  ProteinID* keratin = nullptr;
  std::shared_ptr<DatabaseSearch_DisplayManager> results;
  // Borrowed from results and valid only as long as that manager lives.
  DatabaseSearch_Display* resultPane = nullptr;
};

TEST_F(ResultPaneTest, TheResultsDefaultPaneHasBothTablesInASplitWithTwinQuantityColumns) {
  EXPECT_EQ(results->nibName(), "DatabaseSearchView");
  // Each pane switches to the other only.
  EXPECT_TRUE(resultPane->respondsToAction(DatabaseSearch_Display::displayDatabasePeptideViewSelector));
  EXPECT_FALSE(resultPane->respondsToAction(DatabaseSearch_Display::displayProteinViewSelector));
  EXPECT_TRUE(pane->respondsToAction(DatabaseSearch_Display::displayProteinViewSelector));
  EXPECT_FALSE(pane->respondsToAction(DatabaseSearch_Display::displayDatabasePeptideViewSelector));
  ASSERT_NE(resultPane->splitView(), nullptr);
  EXPECT_EQ(resultPane->splitView()->widget(0), resultPane->proteinIDTable());
  EXPECT_EQ(resultPane->splitView()->widget(1), resultPane->peptideIDTable());
  EXPECT_EQ(resultPane->proteinTableModel()->rowCount(), 3);
  EXPECT_EQ(resultPane->tableModel()->rowCount(), 3);

  const auto proteinColumns = quantityColumns(*resultPane->proteinIDTable());
  const auto peptideColumns = quantityColumns(*resultPane->peptideIDTable());
  // Run 1 counts twice, once as its plain column and once relative to the Light reference.
  EXPECT_EQ(proteinColumns.size(), 3u) << "Run 1, Run 1 to Light, Run 2";
  // The pairs hold position and identifier, so this equality covers both the choice of columns and
  // where they stand.
  EXPECT_EQ(proteinColumns, peptideColumns) << "the same columns at the same indexes";
  for (const auto& [position, identifier] : proteinColumns) {
    // The position in the pair is the place in the shown order, while the titles are kept by model
    // column, so each model is asked for its own index.
    const int protein = resultPane->proteinTableModel()->columnIndex(identifier);
    const int peptide = resultPane->tableModel()->columnIndex(identifier);
    EXPECT_EQ(resultPane->proteinTableModel()->columns()[static_cast<std::size_t>(protein)].title,
              resultPane->tableModel()->columns()[static_cast<std::size_t>(peptide)].title);
  }
  // The reference column follows its plain column in both tables.
  const auto placeOf = [&](const std::string& identifier) {
    for (const auto& [position, shown] : proteinColumns)
      if (shown == identifier) return position;
    return -1;
  };
  EXPECT_EQ(placeOf(lightColumn()), placeOf(plainColumn(run1)) + 1);
  // Place 0 is not a quantity column. The check also catches the -1 that placeOf returns for a
  // column that is not shown.
  EXPECT_GE(placeOf(plainColumn(run1)), 1);
  EXPECT_EQ(resultPane->proteinIDTable()->autosaveName(), "databaseSearchProteinTable");

  // The column is removed once, through the manager, and has to go from both tables. Of the three
  // quantity columns the two of Run 1 remain.
  results->removeIonTableColumnForChromatogram(run2);
  EXPECT_EQ(quantityColumns(*resultPane->proteinIDTable()), quantityColumns(*resultPane->peptideIDTable()));
  EXPECT_EQ(resultPane->proteinTableModel()->columnIndex(plainColumn(run2)), -1);
  EXPECT_EQ(quantityColumns(*resultPane->proteinIDTable()).size(), 2u);
}

TEST_F(ResultPaneTest, ProteinCellsShowNegativeQuantitiesAsZeroAndNoneAsADash) {
  // Three kinds of value are set up: a negative one, one above a thousand to show the digit
  // grouping, and, for the keratin in Run 2, none at all.
  p02769->setQuantity(
      archivedProteinQuantities({{proteinQuantityKey(*run1), -5.0}, {proteinQuantityKey(*run2), 1234.5}}));
  keratin->setQuantity(archivedProteinQuantities({{proteinQuantityKey(*run1), 7.25}}));
  // The quantities were set on the stored proteins directly, so the manager has to read them again
  // before the cells are compared.
  results->reloadProteinQuantities();
  struct Case {
    ProteinID* protein;
    std::string column;
    QString text;
  };
  const Case cases[] = {
      {p02769, plainColumn(run1), QStringLiteral("0.0")},   {p02769, plainColumn(run2), QStringLiteral("1 234.5")},
      {keratin, plainColumn(run1), QStringLiteral("7.25")}, {keratin, plainColumn(run2), QStringLiteral("-")},
      {keratin, lightColumn(), QStringLiteral("-")},
  };
  for (const Case& c : cases) {
    const QModelIndex index = proteinCell(c.protein, c.column);
    EXPECT_EQ(index.data(Qt::DisplayRole).toString(), c.text) << c.column;
    // The negative quantity and the missing ones keep the ordinary text colour too.
    EXPECT_EQ(index.data(Qt::ForegroundRole).value<QColor>(), NamedColors::color(NamedColor::textColor)) << c.column;
  }
}

TEST_F(ResultPaneTest, TheNameHeaderSortsByNameOrWithOptionByStorageOrder) {
  EXPECT_EQ(proteinTitlesInOrder().size(), 3u);
  results->mouseDownInProteinNameHeader(false);  // from score, descending: names descending
  EXPECT_EQ(proteinTitlesInOrder(), (std::vector<std::string>{"Protein Description", "P02769", "Keratin"}));
  results->mouseDownInProteinNameHeader(true);  // the order of storage, the other way
  EXPECT_EQ(proteinTitlesInOrder(), (std::vector<std::string>{"P02769", "Keratin", "Protein Description"}));
  // With Option the direction flips at each click: names descending gave storage order ascending,
  // and this click turns that round, so the list is the exact reverse of the one before.
  results->mouseDownInProteinNameHeader(true);
  EXPECT_EQ(proteinTitlesInOrder(), (std::vector<std::string>{"Protein Description", "Keratin", "P02769"}));
  // A click on the header itself takes the same way.
  resultPane->proteinTableModel()->sort(resultPane->proteinTableModel()->columnIndex("name"), Qt::AscendingOrder);
  // Only the key is checked here: the table was in storage order, and the header brings it back to
  // names.
  EXPECT_EQ(results->proteinTableController().sortDescriptors().front().key, "name");
}

TEST_F(ResultPaneTest, TheDividerKeepsAFifthOfTheHeightForEachTable) {
  QSplitter* split = resultPane->splitView();
  const int height = split->height();
  // A split without a real height would make both limits fall together and the cases meaningless.
  ASSERT_GT(height, 100);
  struct Case {
    int moved;
    int kept;
  };
  // One position near each end, both outside the limits. At a height of 400, 2 would become 80 and
  // 397 would become 320.
  const Case cases[] = {{2, static_cast<int>(std::lround(0.2 * height))},
                        {height - 3, static_cast<int>(std::lround(0.8 * height))}};
  for (const Case& c : cases) {
    // The signal is sent by hand in place of a mouse drag, with 1 as the index of the handle
    // between the two tables. The sizes read next are therefore those the pane itself has set in
    // answer.
    emit split->splitterMoved(c.moved, 1);
    EXPECT_EQ(split->sizes().front(), c.kept) << c.moved;
  }
}

// The cases run in order on one pane and each builds on the state the one before left. The protein
// selected in the second case stays selected, which is why the export remains valid in the last
// two, although nothing is linked any more.
TEST_F(ResultPaneTest, MenusNeedAChromatogramOrAProteinSelection) {
  QMenu* proteins = resultPane->proteinTableMenu();
  ASSERT_NE(proteins, nullptr);
  ASSERT_FALSE(proteins->actions().isEmpty());
  EXPECT_EQ(proteins->actions().front()->text(), "Recalculate Protein Quantities");
  EXPECT_GT(proteins->actions().size(), 2) << "followed by the pane's items";

  struct Case {
    const char* state;
    std::function<void()> make;
    bool recalculate;
    bool peptideChromatogram;
    // The underscore is needed because export is a C++ keyword.
    bool export_;
  };
  // A group without chromatograms: being linked to a group is not enough to make the two actions
  // valid.
  ChromatogramGroup* empty = insert<ChromatogramGroup>("ChromatogramGroup");
  const Case cases[] = {
      {"linked, nothing selected", [] {}, true, true, false},
      {"a protein selected", [&] { results->proteinTableController().setSelectionIndexes({1}); }, true, true, true},
      {"an empty group only",
       [&] {
         // The direct chromatogram link is cleared first, so that the empty group alone decides
         // the outcome.
         result->setChromatogram(nullptr);
         result->setChromatogramGroup(empty);
       },
       false, false, true},
      {"nothing linked", [&] { result->setChromatogramGroup(nullptr); }, false, false, true},
  };
  for (const Case& c : cases) {
    c.make();
    EXPECT_EQ(resultPane->validateAction(DatabaseSearch_Display::recalculateProteinQuantitiesSelector), c.recalculate)
        << c.state;
    EXPECT_EQ(resultPane->validateAction(DatabaseSearch_Display::displayPeptideChromatogramSelector),
              c.peptideChromatogram)
        << c.state;
    EXPECT_EQ(resultPane->validateAction(DatabaseSearch_Display::saveProteinQuantitationSelector), c.export_)
        << c.state;
    EXPECT_TRUE(resultPane->validateAction(DatabaseSearch_Display::displayMZChromatogramSelector)) << c.state;
  }
}

TEST_F(ResultPaneTest, BothSelectionsAreRestoredWithinTheirTables) {
  // Both tables have three rows, so 0 to 2 are valid. The saved 7 and 9 stand for rows that no
  // longer exist and have to be dropped without losing the others.
  resultPane->restoreState(
      {{std::string(DatabaseSearch_Display::proteinTableSelectedRowKey),
        Value(Value::Array{Value(std::int64_t{0}), Value(std::int64_t{2}), Value(std::int64_t{7})})},
       {std::string(DatabaseSearch_Display::peptideTableSelectedRowKey),
        Value(Value::Array{Value(std::int64_t{1}), Value(std::int64_t{9})})}});
  EXPECT_EQ(results->proteinTableController().selectionIndexes(), (std::set<std::size_t>{0, 2}));
  EXPECT_EQ(results->peptideTableController().selectionIndexes(), (std::set<std::size_t>{1}));
  const Value::Dictionary saved = resultPane->encodeRestorableState();
  EXPECT_TRUE(saved.contains(std::string(DatabaseSearch_Display::proteinTableSelectedRowKey)));
  EXPECT_TRUE(saved.contains(std::string(DatabaseSearch_Display::peptideTableSelectedRowKey)));
  // A rebuild makes the result's default pane again.
  EXPECT_TRUE(resultPane->creationInfo().context.empty());
  EXPECT_EQ(resultPane->creationInfo().dataObject.storedObject.get(), result);
}

TEST_F(ResultPaneTest, RecalculatingReplacesStaleProteinQuantities) {
  p02769->setQuantity(archivedProteinQuantities({{proteinQuantityKey(*run1), 999.0}}));
  results->reloadProteinQuantities();
  // Makes sure the stale value is really on show, since otherwise the two inequalities below would
  // prove nothing.
  ASSERT_EQ(proteinCell(p02769, plainColumn(run1)).data(Qt::DisplayRole).toString(), "999.0");
  sendAction(DatabaseSearch_Display::recalculateProteinQuantitiesSelector, resultPane, nullptr);
  // Any other number, or no quantity at all, passes: the test is about the replacement and not
  // about the computed value.
  EXPECT_NE(p02769->ionVolumeInChromatogram(run1, nullptr), std::optional<double>(999.0));
  EXPECT_NE(proteinCell(p02769, plainColumn(run1)).data(Qt::DisplayRole).toString(), "999.0");
}

TEST_F(ResultPaneTest, AFailedQuantitationExportIsTold) {
  TemporaryFolder folder;
  // The folder "missing" is never made, so the file cannot be created there.
  resultPane->saveProteinQuantitationTo(ProteinQuantitationFormat::text,
                                        (folder.path() / "missing" / "q.txt").string());
  // The failure is shown as a sheet on the pane's window, which TearDown closes afterwards.
  auto* alert = dynamic_cast<Alert*>(sheet());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->messageText(), "Could not save the protein quantities.");
  EXPECT_FALSE(alert->informativeText().isEmpty());
}

TEST_F(ResultPaneTest, APaneSavedUnderTheFormerViewTypeOpensAsAResultPane) {
  const PaneKind* kind = PaneKindRegistry::shared().kind(DatabaseSearch_DisplayManager::className);
  ASSERT_NE(kind, nullptr);
  ASSERT_TRUE(kind->recover);
  // The recover function gets the former view type by name and has to return a pane of the present
  // type on the same result.
  auto recovered = std::dynamic_pointer_cast<DatabaseSearch_DisplayManager>(
      kind->recover(paneEnvironment, RepresentedObject{.storedObject = result}, "MascotView"));
  ASSERT_NE(recovered, nullptr);
  EXPECT_EQ(recovered->nibName(), "DatabaseSearchView");
  EXPECT_EQ(recovered->searchResult(), result);
  EXPECT_EQ(recovered->linkageType(), "DatabaseSearchLinkage");
}

}  // namespace
}  // namespace tessivane::testing
