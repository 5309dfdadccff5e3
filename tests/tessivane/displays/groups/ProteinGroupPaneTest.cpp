// The protein group pane: protein columns made with the peptide columns, protein cells, sorting by
// the stored quantity, row deletion and adding, protein drags, the split, restored selections,
// validation, drops of protein group panes, the script's refusals and the quantitation export panel.
#include <algorithm>

#include <QtCore/QMimeData>
#include <QtTest/QAbstractItemModelTester>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSplitter>

#include "platform/settings/UserDefaults.h"
#include "stored/identifications/ProteinQuantityDictionary.h"
#include "support/gui/MenuProbes.h"
#include "tessivane/displays/groups/GroupPaneWorld.h"
#include "tessivane/displays/groups/ProteinGroup_Display.h"
#include "tessivane/displays/groups/ProteinGroup_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SavePanelWithAccessory.h"

namespace tessivane::testing {
namespace {

// Drives a live protein group pane over three proteins and reads the results back from its table
// models, menus and stored objects. SetUp stores one positive, one negative and no quantity,
// saves, and only then opens the pane, so the tests start from known cells. Tests act through the
// manager, the pane or a menu, or change the stored objects directly, and find cells by protein
// and column key, not by fixed position. The model tester watches the protein table's model
// throughout and has to go before the manager does.
class ProteinGroupPaneTest : public GroupPaneWorld {
protected:
  void SetUp() override {
    GroupPaneWorld::SetUp();
    // An ASSERT that fails in the base SetUp leaves only that function, so this stops here before
    // the fixture's objects are dereferenced.
    if (HasFatalFailure()) return;
    // The first protein is the one the base fixture's peptide already belongs to; only the other
    // two are inserted here.
    kin1 = elvis->protein();
    kin2 = insert<Protein>("Protein");
    kin2->setName("KIN2");
    kin2->setProteinGroup(kinases);
    kin3 = insert<Protein>("Protein");
    kin3->setName("KIN3");
    kin3->setProteinGroup(kinases);
    // KIN2 gets one peptide and KIN3 none, which the colour, deletion and recalculation tests rely
    // on.
    lone = peptide("LONEK", 2, kin2);
    // The keys are the column identifiers of the table, so the plain column of run 1 reads 500 and
    // its light column reads 2.
    storeQuantities(*kin1, {{plainColumn(run1), 500.0}, {lightColumn(), 2.0}});
    // A negative value tells two rules apart: the cell shows it as 0, while sorting uses the
    // stored -20. KIN3 is left without any quantity for the same comparison.
    storeQuantities(*kin2, {{plainColumn(run1), -20.0}});
    ASSERT_TRUE(context().save().has_value());
    manager = show<ProteinGroup_DisplayManager>(kinases, "");
    ASSERT_NE(manager, nullptr);
    pane = manager->proteinGroupDisplay();
    ASSERT_NE(pane, nullptr);
    // In Fatal mode a breach of the item model contract, such as wrong row signals during an
    // insertion or deletion, aborts the run at the moment it happens instead of showing up later
    // as an odd cell.
    tester = std::make_unique<QAbstractItemModelTester>(pane->proteinTableModel(),
                                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
  }
  void TearDown() override {
    // The hook may hold a lambda that captures a finished test's local variables by reference, so
    // it is cleared before anything else is torn down.
    answerSavePanel = nullptr;
    // The tester is released first so that it does not observe its model while the pane is being
    // taken down.
    tester.reset();
    manager.reset();
    GroupPaneWorld::TearDown();
  }
  // Replaces the protein's whole quantity map; a column left out of the argument has no stored
  // quantity afterwards.
  static void storeQuantities(Protein& protein, const ProteinQuantityMap& quantities) {
    protein.setQuantity(archivedProteinQuantities(quantities));
  }
  // Looks the row up afresh on each call, since sorting, adding and deleting move the rows. The
  // result is dereferenced unchecked, so the protein must be among the arranged rows.
  std::size_t proteinRow(const Protein* protein) const { return *manager->rowOfProtein(protein); }
  QModelIndex proteinCell(const Protein* protein, const std::string& column) const {
    return pane->proteinTableModel()->index(static_cast<int>(proteinRow(protein)), pane->proteinTableModel()->columnIndex(column));
  }
  // The text is read straight from the model without the table painting, so the redraw that would
  // precede painting is begun by hand.
  QString proteinText(const Protein* protein, const std::string& column) const {
    manager->beginRedraw();
    return proteinCell(protein, column).data(Qt::DisplayRole).toString();
  }
  // Titles come in the order the columns are displayed, which is what the expectations about
  // inserted columns compare. A column without a title gives an empty string.
  std::vector<std::string> proteinHeaders() const {
    std::vector<std::string> titles;
    for (int position = 0; position < pane->proteinTable()->columnCountInOrder(); ++position)
      titles.push_back(pane->proteinTable()->columnTitleAt(position).value_or(""));
    return titles;
  }
  // The arranged order as bare pointers, which the tests compare for identity only.
  std::vector<const ManagedObject*> proteinOrder() const {
    std::vector<const ManagedObject*> order;
    for (std::size_t row = 0; row < manager->proteinTableController().count(); ++row)
      order.push_back(manager->proteinTableController().objectAtArrangedIndex(row).get());
    return order;
  }

  Protein* kin1 = nullptr;
  Protein* kin2 = nullptr;
  Protein* kin3 = nullptr;
  Peptide* lone = nullptr;
  std::shared_ptr<ProteinGroup_DisplayManager> manager;
  // Not owned here: it is obtained from the manager and must not be used once the pane has been
  // closed or replaced.
  ProteinGroup_Display* pane = nullptr;
  std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(ProteinGroupPaneTest, ProteinColumnsFollowThePeptideColumnsAndShowTheStoredQuantities) {
  EXPECT_EQ(proteinHeaders(), (std::vector<std::string>{"Protein", "Run 1", "Run 1 (Light)", "Info", "Peptides"}));
  EXPECT_EQ(pane->proteinTable()->autosaveName(), ProteinGroup_DisplayManager::proteinAutosaveName);
  // Expected texts are made with the manager's own formatter, so the test checks the values and
  // does not depend on how numbers are written.
  const QString zero = QString::fromStdString(manager->quantityFormatter().stringFromNumber(0.0));
  EXPECT_EQ(proteinText(kin1, plainColumn(run1)), QString::fromStdString(manager->quantityFormatter().stringFromNumber(500.0)));
  EXPECT_EQ(proteinText(kin2, plainColumn(run1)), zero) << "a negative quantity";
  EXPECT_EQ(proteinText(kin3, plainColumn(run1)), zero) << "no quantity";
  // The light column is green where the protein's first peptide with a quantity there is normalised.
  EXPECT_EQ(proteinCell(kin1, lightColumn()).data(Qt::ForegroundRole).value<QColor>(), QColor::fromRgbF(0.0F, 0.6706F, 0.21569F));
  // KIN3 has no peptide that could be normalised, so its cell keeps the ordinary text colour.
  EXPECT_EQ(proteinCell(kin3, lightColumn()).data(Qt::ForegroundRole).value<QColor>(), NamedColors::color(NamedColor::textColor));
  // The norm protein shows 1 (where its own quantity is above 0), the others are divided by it.
  storeQuantities(*kin3, {{plainColumn(run1), 250.0}});
  // With KIN3 as the norm, its own 250 reads 250 / 250 = 1 and the first protein's 500 reads 500 /
  // 250 = 2.
  run1->setNormProtein(kin3);
  EXPECT_EQ(proteinText(kin3, plainColumn(run1)), QString::fromStdString(manager->quantityFormatter().stringFromNumber(1.0)));
  EXPECT_EQ(proteinText(kin1, plainColumn(run1)), QString::fromStdString(manager->quantityFormatter().stringFromNumber(2.0)));

  // A second chromatogram's column once, before the first one's; taking run 1 away takes its two.
  manager->addIonTableColumnForChromatogram(run2);
  manager->addIonTableColumnForChromatogram(run2);
  EXPECT_EQ(proteinHeaders(), (std::vector<std::string>{"Protein", "Run 2", "Run 1", "Run 1 (Light)", "Info", "Peptides"}));
  manager->removeIonTableColumnForChromatogram(run1);
  EXPECT_EQ(proteinHeaders(), (std::vector<std::string>{"Protein", "Run 2", "Info", "Peptides"}));
  // Rows are the arranged proteins whatever the stored count says.
  kinases->setNumberOfProteins(40);
  EXPECT_EQ(pane->proteinTableModel()->rowCount(), 3);
}

TEST_F(ProteinGroupPaneTest, QuantityColumnsSortByTheStoredValueSmallestFirst) {
  // The descriptor is fetched by the column's key because the position depends on which
  // chromatogram columns are shown.
  const ColumnDescriptor& column = pane->proteinTableModel()->columns()[static_cast<std::size_t>(
      pane->proteinTableModel()->columnIndex(plainColumn(run1)))];
  EXPECT_EQ(column.sortKey, "quantity." + plainColumn(run1));
  EXPECT_FALSE(column.sortsDescendingFirst);
  manager->sortProteins(column.sortKey, true);
  // KIN3 has no quantity and comes before KIN2's -20, so a missing value ranks below a negative
  // one and is not taken as 0, although both cells show 0. The first protein's 500 comes last.
  EXPECT_EQ(proteinOrder(), (std::vector<const ManagedObject*>{kin3, kin2, kin1}));
  manager->sortProteins(column.sortKey, false);
  EXPECT_EQ(proteinOrder(), (std::vector<const ManagedObject*>{kin1, kin2, kin3}));
  // The rows stand in the opposite order just before this, so a name sort that did nothing would
  // fail.
  manager->sortProteins(std::string(ProteinGroup_DisplayManager::nameColumn), false);
  EXPECT_EQ(proteinOrder(), (std::vector<const ManagedObject*>{kin3, kin2, kin1}));
}

TEST_F(ProteinGroupPaneTest, AStoredPeptideQuantityRecomputesAndRedrawsItsProteinsCell) {
  // This is the formatted 0, as the stored quantity is still -20.
  const QString before = proteinText(kin2, plainColumn(run1));
  // The quantity is given to the peptide, not the protein. The null last argument means no
  // reference, so the plain column of run 1 is the one affected.
  manager->setIonVolumeValue(800.0, *lone, 1, *run1, nullptr);
  EXPECT_NE(proteinText(kin2, plainColumn(run1)), before);
  EXPECT_TRUE(kin2->ionVolumeInChromatogram(run1, nullptr).has_value());
  // The group's quantities go: the protein columns show 0 again.
  manager->removeQuantifications();
  // The cell is read only after the recalculation, which derives the protein quantities again from
  // peptides that no longer have any.
  manager->recalculateProteinQuantities();
  EXPECT_EQ(proteinText(kin2, plainColumn(run1)), QString::fromStdString(manager->quantityFormatter().stringFromNumber(0.0)));
}

TEST_F(ProteinGroupPaneTest, RowsAreDeletedFromEitherTableAndAddedWhereTheFocusIs) {
  using Table = ProteinGroup_DisplayManager::Table;
  manager->removeObjectsAtArrangedObjectIndexes({}, Table::proteins);
  EXPECT_TRUE(kinases->requiresMembersCount()) << "an empty deletion still asks for a new count";
  EXPECT_EQ(manager->proteinTableController().count(), 3u);
  // Row 17 lies beyond the three rows and is passed over, while the valid index beside it still
  // takes effect: three proteins become two.
  manager->removeObjectsAtArrangedObjectIndexes({proteinRow(kin2), 17}, Table::proteins);
  EXPECT_TRUE(kin2->isDeleted());
  EXPECT_EQ(manager->proteinTableController().count(), 2u);
  for (std::size_t row = 0; row < manager->peptideTableController().count(); ++row)
    EXPECT_NE(manager->peptideTableController().objectAtArrangedIndex(row).get(), lone) << "its peptide went with it";
  // The table argument decides what an index means; here it is a row of the peptide table, so a
  // peptide is deleted and not the protein in that row.
  manager->removeObjectsAtArrangedObjectIndexes({rowOf(*manager, kinase)}, Table::peptides);
  EXPECT_TRUE(kinase->isDeleted());

  // Add with the protein table focused: a protein without a name, selected.
  pane->add(pane->proteinTable());
  EXPECT_EQ(manager->proteinTableController().count(), 3u);
  Protein* added = pane->currentProtein();
  ASSERT_NE(added, nullptr);
  EXPECT_FALSE(added->name().has_value());
  // A peptide added to a group without proteins comes with a protein named after the group.
  manager->removeObjectsAtArrangedObjectIndexes({0, 1, 2}, Table::proteins);
  ASSERT_EQ(pane->currentProtein(), nullptr);
  pane->add(pane->peptideTable());
  ASSERT_EQ(manager->proteinTableController().count(), 1u);
  EXPECT_EQ(manager->proteinAtRow(0)->name(), "Kinases - protein");
  EXPECT_EQ(manager->peptideTableController().count(), 1u);
  // The new peptide is the only row and is selected at once.
  EXPECT_EQ(manager->peptideTableController().selectionIndexes(), (std::set<std::size_t>{0}));
}

TEST_F(ProteinGroupPaneTest, ProteinRowsDragAsProteinObjectsAndTheSplitAndSelectionsKeepTheirLimits) {
  std::unique_ptr<QMimeData> drag = manager->pasteboardWriterForProteinRows({proteinRow(kin1)});
  ASSERT_NE(drag, nullptr);
  EXPECT_TRUE(drag->hasFormat(pasteboardType("ProteinObjects")));
  EXPECT_FALSE(drag->data(pasteboardType("ProteinObjects")).isEmpty());
  // A row out of range yields no drag data at all, not an empty object.
  EXPECT_EQ(manager->pasteboardWriterForProteinRows({42}), nullptr);

  QSplitter* split = pane->splitView();
  split->resize(400, 500);
  const int height = split->height();
  const auto moveDivider = [split](int position) {  // as a drag of the divider leaves it
    // The two sizes and the handle add up to the full height, so the splitter has no reason to
    // rescale them.
    split->setSizes({position, split->height() - position - split->handleWidth()});
    // QSplitter::setSizes does not emit splitterMoved, so the signal is sent by hand for the
    // limits to be applied.
    emit split->splitterMoved(split->sizes().front(), 1);
  };
  moveDivider(height / 20);
  // The divider is held between 20 and 80 percent of the height. At a height of 500, a move to 25
  // ends at 100, a move to 475 ends at 400, and 250 stays as it is.
  EXPECT_EQ(split->sizes().front(), static_cast<int>(0.2 * height));
  moveDivider(height * 95 / 100);
  EXPECT_EQ(split->sizes().front(), static_cast<int>(0.8 * height));
  moveDivider(height / 2);
  EXPECT_EQ(split->sizes().front(), height / 2);

  // A selection is made beforehand so that restoring an empty list can be told from clearing the
  // selection.
  manager->proteinTableController().setSelectionIndexes({2});
  pane->restoreState({{std::string(ProteinGroup_Display::proteinTableSelectedRowKey), Value(Value::Array{})}});
  EXPECT_EQ(manager->proteinTableController().selectionIndexes(), (std::set<std::size_t>{2})) << "nothing stored";
  pane->restoreState({{std::string(ProteinGroup_Display::proteinTableSelectedRowKey),
                       Value(Value::Array{Value(std::int64_t{1}), Value(std::int64_t{9})})}});
  // Of the stored rows 1 and 9 only row 1 exists among the three proteins; the other is dropped
  // and the old selection of row 2 is replaced.
  EXPECT_EQ(manager->proteinTableController().selectionIndexes(), (std::set<std::size_t>{1}));
  const Value::Dictionary state = pane->encodeRestorableState();
  EXPECT_TRUE(state.contains(std::string(ProteinGroup_Display::proteinTableSelectedRowKey)));
  EXPECT_TRUE(state.contains(std::string(PeptideTable_Display::peptideTableSelectedRowKey)));
}

TEST_F(ProteinGroupPaneTest, ValidationDropsAndScriptRefusals) {
  EXPECT_TRUE(pane->validateMenuItem(ProteinGroup_Display::recalculateProteinQuantitiesSelector));
  // Exporting needs a selected protein, whereas recalculating needs only the group's chromatogram.
  EXPECT_FALSE(pane->validateMenuItem(ProteinGroup_Display::saveProteinQuantitationSelector));
  manager->proteinTableController().setSelectionIndexes({0});
  EXPECT_TRUE(pane->validateMenuItem(ProteinGroup_Display::saveProteinQuantitationSelector));
  kinases->setChromatogram(nullptr);
  EXPECT_FALSE(pane->validateMenuItem(ProteinGroup_Display::recalculateProteinQuantitiesSelector));
  EXPECT_FALSE(pane->validateMenuItem(ProteinGroup_Display::unlinkPeptidesSelector));
  EXPECT_EQ(pane->generateAssistantInfoText().size() >= 10, true);
  EXPECT_EQ(pane->proteinTableMenu()->actions().front()->text(), "Recalculate Protein Quantities");

  // Tool tips over the sequence and the linked chromatograms' columns, only when asked for.
  const auto pointIn = [this](const std::string& column) {
    const int index = pane->tableModel()->columnIndex(column);
    return QPoint(pane->peptideTable()->horizontalHeader()->sectionViewportPosition(index) + 2, 4);
  };
  ASSERT_TRUE(UserDefaults::standard().setObject(ProteinGroup_Display::displayInfoMessagesKey, Value(false)).has_value());
  EXPECT_EQ(pane->toolTipAt(pointIn("sequence")), "");
  ASSERT_TRUE(UserDefaults::standard().setObject(ProteinGroup_Display::displayInfoMessagesKey, Value(true)).has_value());
  kinases->setChromatogram(run1);
  EXPECT_TRUE(pane->toolTipAt(pointIn("sequence")).contains("Sequence"));
  EXPECT_TRUE(pane->toolTipAt(pointIn(plainColumn(run1))).contains("Quantity"));
  EXPECT_EQ(pane->toolTipAt(pointIn(lightColumn())), "") << "a reference column";
  // The setting lives in the shared defaults and would otherwise carry over into later tests.
  ASSERT_TRUE(UserDefaults::standard().removeObjectForKey(ProteinGroup_Display::displayInfoMessagesKey).has_value());
  kinases->setChromatogram(nullptr);

  // The pane's own group is refused; another group's pane is taken.
  QMimeData linkage;
  linkage.setData(pasteboardType("ProteinGroupLinkage"), QByteArray("x"));
  DragInfo own;
  own.sourceManager = manager.get();
  own.mimeData = &linkage;
  EXPECT_EQ(pane->draggingEntered(own), DragOperation::none);
  EXPECT_FALSE(pane->performDragOperation(own));
  auto* other = insert<ProteinGroup>("ProteinGroup");
  other->setName("Others");
  // DragInfo holds a plain pointer to its source, so this local keeps the other group's manager
  // alive until the drop has been judged.
  auto otherManager = makeManager<ProteinGroupPeptide_DisplayManager>(paneEnvironment, other);
  DragInfo foreign;
  foreign.sourceManager = otherManager.get();
  foreign.mimeData = &linkage;
  EXPECT_EQ(pane->draggingEntered(foreign), DragOperation::link);
  pane->closePopover();

  // The script: what is missing or wrong is said; a chromatogram of the group's chromatogram group counts.
  kinases->setChromatogram(run1);
  const std::string lead = "No peptide quantification spectrum could be displayed since ";
  EXPECT_EQ(pane->showPeptideQuantificationChromatogram(nullptr, run1).error, lead + "no peptide has been indicated.");
  // A protein is accepted as an argument and refused at run time, with a message distinct from the
  // one for a missing peptide.
  EXPECT_EQ(pane->showPeptideQuantificationChromatogram(kin1, run1).error,
            lead + "the object whose quantity should be shown is not a peptide.");
  EXPECT_EQ(pane->showPeptideQuantificationChromatogram(elvis, nullptr).error, lead + "no chromatogram has been indicated.");
  // Run 2 is neither the group's chromatogram nor in a linked chromatogram group yet. The same
  // call succeeds two lines below, where the only change is the link to the group that holds it.
  EXPECT_TRUE(pane->showPeptideQuantificationChromatogram(elvis, run2).error.has_value());
  kinases->setChromatogramGroup(runs);
  EXPECT_FALSE(pane->showPeptideQuantificationChromatogram(elvis, run2).error.has_value());
}

TEST_F(ProteinGroupPaneTest, BothTablesMenusUnlinkThePeptidesFromTheGroupsChromatogramOnlyWhileItHasOne) {
  for (QMenu* menu : {pane->contextMenu(), pane->proteinTableMenu()}) {
    const std::vector<std::string> sent = selectorsOfMenu(*menu);
    for (std::string_view selector : {"displayPeptideView:", "o18LabellingRequest:", "unlinkPeptides:",
                                      "replaceAminoAcids:", "displayIsotopeDistributionWindow:"})
      EXPECT_NE(std::find(sent.begin(), sent.end(), selector), sent.end()) << selector;
  }
  // These two checks establish that the quantities and their column exist, without which their
  // absence after unlinking would prove nothing.
  ASSERT_NE(kinases->ionVolumeGroupForChromatogram(run1), nullptr);
  ASSERT_GE(pane->tableModel()->columnIndex(plainColumn(run1)), 0);
  // The command is chosen from the protein table's menu, yet it must also remove the column of the
  // peptide table.
  ASSERT_TRUE(chooseMenuItem(*pane->proteinTableMenu(), ProteinGroupPeptide_Display::unlinkPeptidesSelector));
  EXPECT_EQ(kinases->ionVolumeGroupForChromatogram(run1), nullptr) << "the quantities in the run are gone";
  EXPECT_EQ(elvis->ionVolumeFor(run1), nullptr);
  EXPECT_LT(pane->tableModel()->columnIndex(plainColumn(run1)), 0) << "and so is its column";
  // Unlinking saves by itself; the test makes no save call after it.
  EXPECT_FALSE(context().hasChanges()) << "saved";
  kinases->setChromatogram(nullptr);
  for (std::string_view off : {ProteinGroupPeptide_Display::unlinkPeptidesSelector,
                               PeptideTable_DisplayManager::displayPeptideChromatogramSelector}) {
    // The item has to stay in the menu and only be disabled, so its presence is asserted before it
    // is dereferenced.
    ASSERT_NE(menuItemSending(*pane->contextMenu(), off), nullptr) << off;
    EXPECT_FALSE(menuItemSending(*pane->contextMenu(), off)->isEnabled()) << off << " without a chromatogram";
  }

  // The pane switches in place to the group's peptide pane.
  const Point place = grid->viewLocation(*pane);
  ASSERT_TRUE(chooseMenuItem(*pane->contextMenu(), ProteinGroup_Display::displayPeptideViewSelector));
  // The replaced pane must not be touched again. The tester is released before the manager, as in
  // TearDown, whose own resets then find nothing left to do.
  pane = nullptr;
  tester.reset();
  manager.reset();
  std::shared_ptr<ProteinGroupPeptide_DisplayManager> peptides = shownManagerOfKind<ProteinGroupPeptide_DisplayManager>();
  ASSERT_NE(peptides, nullptr);
  EXPECT_EQ(shownManagerOfKind<ProteinGroup_DisplayManager>(), nullptr);
  // The new pane has to take over the exact place in the grid, not be added beside it.
  EXPECT_EQ(grid->viewLocation(*peptides->view()), place);
}

TEST_F(ProteinGroupPaneTest, TheViewMenusProteinGroupItemsActOnTheFocusedPane) {
  MainMenu menu;
  QMenu* commands = menu.addViewSubmenu("Protein Group", ProteinGroup_Display::menuCommands());
  ASSERT_NE(commands, nullptr);
  EXPECT_EQ(selectorsOfMenu(*commands),
            (std::vector<std::string>{"displayPeptideView:", "createNormIonGroup:", "o18LabellingRequest:",
                                      "unlinkPeptides:", "replaceAminoAcids:", "displayIsotopeDistributionWindow:"}))
      << "both protein group panes' commands, each once, but the window's New Protein Group View";
  // A widget gets the application's focus only in an active window, and these menu items are
  // enabled according to the focused pane. The focus is therefore asserted before the items are
  // checked.
  window->activateWindow();
  QApplication::processEvents();
  pane->peptideTable()->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), pane->peptideTable());
  // The submenu joins the commands of both kinds of pane, so an item the focused pane does not
  // handle is listed but disabled.
  EXPECT_FALSE(menuItemSending(*commands, ProteinGroupPeptide_Display::createNormIonGroupSelector)->isEnabled())
      << "the peptide pane's command";
  EXPECT_TRUE(menuItemSending(*commands, ProteinGroup_Display::displayPeptideViewSelector)->isEnabled());
  ASSERT_TRUE(chooseMenuItem(*commands, ProteinGroupPeptide_Display::unlinkPeptidesSelector));
  EXPECT_EQ(kinases->ionVolumeGroupForChromatogram(run1), nullptr);
  // Moves the focus from the table to the pane itself; the item must then reflect the state left
  // by the unlinking.
  pane->setFocus();
  EXPECT_FALSE(menuItemSending(*commands, ProteinGroupPeptide_Display::unlinkPeptidesSelector)->isEnabled())
      << "nothing left to unlink";
}

TEST_F(ProteinGroupPaneTest, TheQuantitationPanelFollowsTheFormatUntilItEndsHoweverItEnds) {
  SavePanelWithAccessory* shown = nullptr;
  std::function<void(bool)> end;
  // Keeps the panel and its completion callback instead of answering, so the panel stays open
  // while the test changes the format and ends when the test says so.
  answerSavePanel = [&](SavePanelWithAccessory& panel, std::function<void(bool)> ended) {
    shown = &panel;
    end = std::move(ended);
  };
  // Called directly, without the menu validation that would first ask for a selected protein.
  pane->saveProteinQuantitation();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->allowedFileTypes(), QStringList{"txt"});
  // Choice 2 switches the extension from txt to xml, and choice 3 below switches it back, so the
  // panel must follow repeated changes and not just the first.
  shown->clickAccessoryChoice(2);
  QApplication::processEvents();
  EXPECT_EQ(shown->allowedFileTypes(), QStringList{"xml"});
  shown->clickAccessoryChoice(3);
  QApplication::processEvents();
  EXPECT_EQ(shown->allowedFileTypes(), QStringList{"txt"});
  EXPECT_TRUE(shown->followsChoices());
  // The panel must stop following the format on cancelling too, not only after a completed save.
  // It is still read on the next line, so it has to outlive its callback.
  end(false);  // cancelled
  EXPECT_FALSE(shown->followsChoices());
}

}  // namespace
}  // namespace tessivane::testing
