// The marker set pane: the set table's run columns (each once, headers, autosave), their values,
// disc colours and sorting, a run gone, adding and deleting sets and markers by the focused table,
// the switch to and from the plain marker pane with its links, the window state and the
// regeneration after an environmental change.
#include <gtest/gtest.h>

#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QSplitter>

#include "platform/observe/NotificationCenter.h"
#include "platform/ops/MainQueue.h"
#include "stored/MarkerFragmentGroup.h"
#include "support/gui/MenuProbes.h"
#include "tessivane/displays/framework/DisplayPaneExports.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"
#include "tessivane/displays/markers/MarkerSetPaneWorld.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane::testing {
namespace {

// Checks the pane that shows a group's marker sets above the markers and fragments of the current
// set. Tests open it through the world they derive from, which supplies the sets Alpha and Beta
// and two runs, then drive it through the manager, the menus or the table headers and read the
// result back from the models. The set selection steers the rest: it decides the marker rows,
// where new and pasted markers go and what is deleted. The helpers read setPane and setManager
// anew at each call, so a pane must be open before they are used.
class MarkerSetPaneTest : public MarkerSetPaneWorld {
protected:
  ArrayControllerModel& sets() const { return *setPane->markerSetModel(); }
  // Keeps the model's order and picks identifiers that start with the store's URI prefix, so fixed
  // columns such as "name" are left out.
  std::vector<std::string> runColumns(const ArrayControllerModel& model) const {
    std::vector<std::string> identifiers;
    for (const ColumnDescriptor& column : model.columns())
      if (column.identifier.starts_with("tessivane-store:")) identifiers.push_back(column.identifier);
    return identifiers;
  }
  QString header(const std::string& identifier) const {
    return sets().headerData(sets().columnIndex(identifier), Qt::Horizontal, Qt::DisplayRole).toString();
  }
  QString text(std::size_t row, const std::string& identifier) const {
    return sets().data(sets().index(static_cast<int>(row), sets().columnIndex(identifier)), Qt::DisplayRole).toString();
  }
  // The colour at the centre of a cell's disc; invalid without a disc.
  QColor disc(std::size_t row, const std::string& identifier) const {
    const QVariant picture = sets().data(sets().index(static_cast<int>(row), sets().columnIndex(identifier)), Qt::DecorationRole);
    // A cell without a picture gives an invalid QColor, which lets a test tell a missing disc from
    // one of the wrong colour.
    if (!picture.isValid()) return {};
    return picture.value<QIcon>().pixmap(QSize(50, 50)).toImage().pixelColor(25, 25);
  }
  // A click on a header section, as the header reports it.
  static void click(QHeaderView& header, int section) { emit header.sortIndicatorChanged(section, Qt::AscendingOrder); }
  // The set must be a row now, as the optional is dereferenced unchecked. Rows move when sets are
  // sorted, added or deleted, so look them up again afterwards.
  std::size_t rowOf(const MarkerSet* shown) const { return *setManager->rowOfMarkerSet(shown); }
  QAbstractButton* button(int tag) const { return qobject_cast<QAbstractButton*>(findByTag(setPane, tag)); }
};

TEST_F(MarkerSetPaneTest, EachRunGetsAQuantityAndADetectionColumnOnceInAllThreeTables) {
  openSetPane();
  const std::string u1 = uri(*run1);
  const std::string u2 = uri(*run2);
  EXPECT_EQ(runColumns(sets()), (std::vector<std::string>{u1, u1 + "-Detection", u2, u2 + "-Detection"}));
  // The marker table has three columns for each run, 2 x 3 = 6, and the fragment table two, 2 x 2
  // = 4.
  EXPECT_EQ(runColumns(*setPane->markerModel()).size(), 6U);
  EXPECT_EQ(runColumns(*setPane->fragmentModel()).size(), 4U);
  EXPECT_EQ(header(u1), "Run 1");
  EXPECT_EQ(header(u2 + "-Detection"), "Detection (Run 2)");
  EXPECT_EQ(setPane->markerSetTable()->autosaveName(), "setMarkerSetTable");
  // Again: the existing quantity column is answered and nothing is added.
  EXPECT_EQ(setManager->addTableColumnForChromatogram(run1), u1);
  // Without a run there is no identifier to answer, so the result is empty. It is empty for newly
  // added columns too, so it does not tell whether something was added.
  EXPECT_EQ(setManager->addTableColumnForChromatogram(nullptr), std::nullopt);
  EXPECT_EQ(runColumns(sets()).size(), 4U);
  EXPECT_EQ(runColumns(*setPane->markerModel()).size(), 6U);

  // A run without a name and one with an empty name.
  auto* unnamed = insert<Chromatogram>("Chromatogram");
  auto* empty = insert<Chromatogram>("Chromatogram");
  empty->setChromatogramName("");
  // Both runs are new to the table, and adding their columns answers nullopt; an identifier comes
  // back only for a column that was already there.
  for (Chromatogram* run : {unnamed, empty}) EXPECT_EQ(setManager->addTableColumnForChromatogram(run), std::nullopt);
  // A missing name and an empty one differ in the quantity header: the first falls back to
  // "Quantity", the second is shown as it is, empty. The detection header drops the brackets in
  // both cases.
  EXPECT_EQ(header(uri(*unnamed)), "Quantity");
  EXPECT_EQ(header(uri(*unnamed) + "-Detection"), "Detection");
  EXPECT_EQ(header(uri(*empty)), "");
  EXPECT_EQ(header(uri(*empty) + "-Detection"), "Detection");

  // Removing a run takes its columns from all tables.
  setManager->removeTableColumnForChromatogram(run2);
  EXPECT_EQ(sets().columnIndex(u2), -1);
  EXPECT_EQ(sets().columnIndex(u2 + "-Detection"), -1);
  // Two unnamed runs added three columns each, and run2 took three away: 6 + 6 - 3 = 9.
  EXPECT_EQ(runColumns(*setPane->markerModel()).size(), 9U);
  // Without its quantity column in the set table, the other tables keep the run's columns; a
  // detection column still goes.
  setPane->removeSetColumn(u1);
  // The quantity column in the set table decides whether the removal reaches the other tables.
  // With it gone beforehand only the detection column is taken here, and the marker table stays at
  // 9.
  setManager->removeTableColumnForChromatogram(run1);
  EXPECT_EQ(sets().columnIndex(u1 + "-Detection"), -1);
  EXPECT_EQ(runColumns(*setPane->markerModel()).size(), 9U);
  // Columns never added: nothing happens.
  setManager->removeTableColumnForChromatogram(run1);
  setManager->removeTableColumnForChromatogram(nullptr);
}

TEST_F(MarkerSetPaneTest, CellsShowQuantitiesAndDiscsAndTheFirstClickSortsTheLargestFirst) {
  openSetPane();
  const std::string u1 = uri(*run1);
  const std::string u2 = uri(*run2);
  EXPECT_EQ(setNames(), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(text(rowOf(beta), u1), "501 500");
  // A set without a quantity in the run shows 0, not a dash or an empty cell.
  EXPECT_EQ(text(rowOf(alpha), u1), "0");
  struct Case {
    MarkerSet* set;
    std::string column;
    NamedColor colour;
  };
  for (const Case& shown : {Case{beta, u1 + "-Detection", NamedColor::systemOrange}, Case{beta, u2 + "-Detection", NamedColor::systemGreen},
                            Case{alpha, u1 + "-Detection", NamedColor::systemRed}, Case{alpha, u2 + "-Detection", NamedColor::systemRed}})
    EXPECT_EQ(disc(rowOf(shown.set), shown.column), NamedColors::color(shown.colour)) << shown.set->name().value_or("") << " " << shown.column;
  // Fixed columns get nothing from the run cells.
  const auto fixed = setManager->markerSetCell("name", 0);
  EXPECT_FALSE(fixed.quantity || fixed.detection || fixed.dash);

  // The first click on a run's quantity sorts the largest first, the second the other way.
  QHeaderView* header = setPane->markerSetTable()->horizontalHeader();
  // The click helper reports ascending order each time, yet the rows alternate. The direction
  // therefore comes from the clicks counted on a column and not from the header's indicator.
  click(*header, sets().columnIndex(u1));
  EXPECT_EQ(setNames(), (std::vector<std::string>{"Beta", "Alpha"}));
  click(*header, sets().columnIndex(u1));
  EXPECT_EQ(setNames(), (std::vector<std::string>{"Alpha", "Beta"}));
  // Another column starts afresh: its first click again puts the highest first, so Beta with its
  // green disc comes before Alpha with its red one.
  click(*header, sets().columnIndex(u2 + "-Detection"));
  EXPECT_EQ(setNames(), (std::vector<std::string>{"Beta", "Alpha"}));

  // A run deleted since shows nothing and sorts nothing apart.
  ASSERT_TRUE(context().deleteObject(run1).has_value());
  // Pending changes are processed but not saved, which is enough for the cells to find the run
  // gone. The set table then shows an empty text.
  ASSERT_TRUE(context().processPendingChanges().has_value());
  EXPECT_EQ(text(0, u1), "");
  EXPECT_FALSE(disc(0, u1 + "-Detection").isValid());
  setManager->sortMarkerSets(u1, false);
  EXPECT_EQ(setNames().size(), 2U);
}

TEST_F(MarkerSetPaneTest, AddingAndDeletingFollowTheFocusedTable) {
  openSetPane();
  RestorableTableView* setTable = setPane->markerSetTable();
  RestorableTableView* markerTable = setPane->molecularMarkerTable();
  // The current set without a selection is the last one; its markers are the marker rows.
  EXPECT_EQ(setPane->currentMarkerSet(), beta);
  EXPECT_EQ(setMarkerNames(), (std::vector<std::string>{"Marker A", "Marker C"}));
  setManager->markerSetsController().setSelectionIndexes({rowOf(alpha)});
  EXPECT_EQ(setMarkerNames(), (std::vector<std::string>{"Marker B"}));
  // The title counts across the sets, so it stays at 3 markers although Alpha, now selected, shows
  // a single one.
  EXPECT_EQ(setPane->titleLabel()->text(), "Molecular Marker Group: Serum A (2 marker sets with 3 markers and 6 fragments) ");

  setPane->add(setTable);
  MarkerSet* made = setPane->currentMarkerSet();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name(), "MarkerSet");
  // The new set replaces Alpha as the selection, which makes it the target of the marker added
  // next.
  EXPECT_EQ(setManager->markerSetsController().selectionIndexes(), std::set<std::size_t>{rowOf(made)});
  EXPECT_TRUE(setMarkerNames().empty());

  const std::int64_t markersBefore = serum->numberOfMarkers().value_or(0);
  setPane->add(markerTable);
  ASSERT_EQ(made->molecularMarkers().size(), 1U);
  MolecularMarker* marker = made->molecularMarkers().front();
  EXPECT_EQ(marker->name(), "Marker");
  // A marker added in a set is also put into the group and gets a fragment group with no
  // fragments. That is why the title below rises to 4 markers but stays at 6 fragments.
  EXPECT_EQ(marker->molecularMarkerGroup(), serum);
  ASSERT_NE(marker->markerFragmentGroup(), nullptr);
  EXPECT_EQ(marker->markerFragmentGroup()->numberOfFragments(), 0);
  EXPECT_EQ(serum->numberOfMarkers(), markersBefore + 1);
  EXPECT_EQ(setMarkerNames(), (std::vector<std::string>{"Marker"}));
  EXPECT_EQ(setPane->titleLabel()->text(), "Molecular Marker Group: Serum A (3 marker sets with 4 markers and 6 fragments) ");

  // The remove button with the set table focused deletes the selected set; its markers stay.
  setManager->markerSetsController().setSelectionIndexes({rowOf(alpha)});
  setPane->cut(button(MolecularMarker_Display::removeButtonTag), setTable);
  EXPECT_EQ(setNames(), (std::vector<std::string>{"Beta", "MarkerSet"}));
  // Deleting a set leaves its markers in the group. Marker B now lies in no set, so the title
  // falls from 4 to 3 markers: A, C and the new one.
  EXPECT_EQ(markerB->molecularMarkerGroup(), serum);
  EXPECT_EQ(serum->numberOfMarkerSets(), 2);
  EXPECT_EQ(setPane->titleLabel()->text(), "Molecular Marker Group: Serum A (2 marker sets with 3 markers and 6 fragments) ");
  // Without a selection nothing goes, and the pane stays.
  setManager->markerSetsController().setSelectionIndexes({});
  // Deleting goes by the selection and not by the current set. Beta or its neighbour would
  // otherwise be lost here, since the last set counts as current when none is selected.
  setPane->cut(button(MolecularMarker_Display::removeButtonTag), setTable);
  EXPECT_EQ(setNames().size(), 2U);
  EXPECT_EQ(arrangement->allViewControllers().size(), 1U);

  // A marker copied from one set is pasted into the current set as a copy.
  setManager->markerSetsController().setSelectionIndexes({rowOf(beta)});
  // Marker C is a row only while Beta is the current set, so the set has to be selected before the
  // marker.
  setManager->molecularMarkersController().setSelectionIndexes({*setManager->rowOfMarker(markerC)});
  setPane->copy();
  setManager->markerSetsController().setSelectionIndexes({rowOf(made)});
  setPane->performAction(MolecularMarker_Display::pasteSelector, nullptr);
  EXPECT_EQ(setMarkerNames(), (std::vector<std::string>{"Marker", "Marker C"}));
  // The paste made a copy: Beta keeps its two markers, and the target set has its own "Marker C".
  EXPECT_EQ(beta->molecularMarkers().size(), 2U);
  // Column 1 of the set table shows the number of markers in the set, here the added one and the
  // pasted one.
  EXPECT_EQ(setPane->markerSetModel()->data(setPane->markerSetModel()->index(static_cast<int>(rowOf(made)), 1), Qt::DisplayRole), "2");
}

TEST_F(MarkerSetPaneTest, TheStripAndExportsAreThoseOfTheMarkerPaneAndItsDeleteRemovesThePane) {
  openSetPane();
  const std::optional<TouchBarItem> paneGroup =
      setPane->touchBarMakeItemForIdentifier(*setPane->touchBar(), TouchBarIdentifiers::displayPaneGroup);
  ASSERT_TRUE(paneGroup && paneGroup->bar);
  const std::vector<std::string>& items = paneGroup->bar->defaultItemIdentifiers;
  ASSERT_EQ(items.size(), 7U);
  EXPECT_EQ(items[5], TouchBarIdentifiers::addIon);
  EXPECT_EQ(items[6], TouchBarIdentifiers::removeIons);
  const std::optional<TouchBarItem> remove = setPane->touchBarMakeItemForIdentifier(*paneGroup->bar, TouchBarIdentifiers::removeIons);
  ASSERT_TRUE(remove);
  EXPECT_EQ(remove->customizationLabel, "Remove Elements");
  EXPECT_TRUE(setPane->objectExports().exportsFor(DisplayPane::exportAsXMLSelector));
  EXPECT_TRUE(setPane->objectExports().exportsFor(DisplayPane::exportAsRuvTxtSelector));
  EXPECT_EQ(setPane->exportedObject(), serum);

  setManager->markerSetsController().setSelectionIndexes({rowOf(alpha)});
  // Sent as an action with no table named, the same button removes the pane. In the test above,
  // cut was given the set table and deleted the selected set instead.
  setPane->performAction(DisplayPane::cutViewSelector, button(MolecularMarker_Display::removeButtonTag));
  QApplication::processEvents();
  // From here on the arrangement and the stored objects are asked, not setPane, because the pane
  // has been taken out.
  EXPECT_TRUE(arrangement->allViewControllers().empty());
  EXPECT_EQ(serum->numberOfMarkerSets(), 2) << "the selected set stays in the group";
  EXPECT_EQ(alpha->molecularMarkerGroup(), serum);
}

TEST_F(MarkerSetPaneTest, AGroupWithoutSetsAddsNoMarker) {
  auto* empty = insert<MolecularMarkerGroup>("MolecularMarkerGroup");
  empty->setName("Empty");
  // The context's typeOfView is what makes the arrangement build the set pane for this group.
  const Value::Dictionary context{{"typeOfView", Value(std::string(MolecularMarkerSet_DisplayManager::viewNib))}};
  setManager = std::dynamic_pointer_cast<MolecularMarkerSet_DisplayManager>(
      arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = empty}, context));
  ASSERT_NE(setManager, nullptr);
  setPane = setManager->markerSetDisplay();
  // The casts give the braced list one element type, which a bare nullptr would prevent. None of
  // the three focus cases may add a marker, since there is no current set to hold it.
  for (const RestorableTableView* focused : {static_cast<const RestorableTableView*>(setPane->molecularMarkerTable()),
                                             static_cast<const RestorableTableView*>(setPane->fragmentIonTable()),
                                             static_cast<const RestorableTableView*>(nullptr)})
    setPane->add(focused);
  EXPECT_TRUE(empty->molecularMarkers().empty());
  EXPECT_EQ(setManager->addMarkerToCurrentSet(), nullptr);
}

TEST_F(MarkerSetPaneTest, ThePanesReplaceEachOtherWhereTheyStandWithTheirLinks) {
  openFragmentPane(ions);
  openMarkerPane(serum);
  ASSERT_TRUE(Link::make(markerManager.get(), fragmentManager.get())->registerForLink(LinkKinds::value(LinkKind::FragIonChrom), true));
  // Finds a manager's place by address. The place is taken before the switch and used as an index
  // afterwards, so the replacement must stand exactly where the old pane stood.
  const auto placeOf = [this](const DisplayPane_DisplayManager* manager) {
    const auto all = arrangement->allViewControllers();
    return std::find_if(all.begin(), all.end(), [manager](const auto& shown) { return shown.get() == manager; }) - all.begin();
  };
  const auto place = placeOf(markerManager.get());
  ASSERT_TRUE(chooseMenuItem(*markerPane->markerTableMenu(), MolecularMarker_Display::displayMarkerSetViewSelector));
  QApplication::processEvents();
  // Still two panes: the set pane took the marker pane's place and was not added beside it.
  ASSERT_EQ(arrangement->allViewControllers().size(), 2U);
  auto shownSet = std::dynamic_pointer_cast<MolecularMarkerSet_DisplayManager>(arrangement->allViewControllers()[static_cast<std::size_t>(place)]);
  ASSERT_NE(shownSet, nullptr);
  // The link was made with the old manager, so a count of 1 on the new one shows that it was
  // carried over.
  EXPECT_EQ(shownSet->numberOfLinks(), 1U);
  auto* setView = shownSet->markerSetDisplay();
  EXPECT_EQ(setView->creationInfo().context.at("typeOfView").stringValue() != nullptr, true);
  EXPECT_EQ(menuItemSending(*setView->markerTableMenu(), MolecularMarker_Display::displayMarkerSetViewSelector), nullptr)
      << "the set pane offers the way back instead";

  ASSERT_TRUE(chooseMenuItem(*setView->fragmentTableMenu(), MolecularMarkerSet_Display::createMolecularMarkerViewSelector));
  QApplication::processEvents();
  ASSERT_EQ(arrangement->allViewControllers().size(), 2U);
  const auto back = arrangement->allViewControllers()[static_cast<std::size_t>(place)];
  // The two casts together tell the plain kind: not a set manager, yet a marker manager.
  EXPECT_EQ(std::dynamic_pointer_cast<MolecularMarkerSet_DisplayManager>(back), nullptr);
  ASSERT_NE(std::dynamic_pointer_cast<MolecularMarker_DisplayManager>(back), nullptr);
  EXPECT_EQ(back->numberOfLinks(), 1U);
}

TEST_F(MarkerSetPaneTest, TheSelectedSetIsKeptInTheWindowStateWhileItExists) {
  openSetPane();
  setManager->markerSetsController().setSelectionIndexes({rowOf(beta)});
  setManager->molecularMarkersController().setSelectionIndexes({*setManager->rowOfMarker(markerC)});
  Value::Dictionary state = setPane->encodeRestorableState();
  ASSERT_NE(state.at("selectedMarkerSetURI").stringValue(), nullptr);
  EXPECT_EQ(*state.at("selectedMarkerSetURI").stringValue(), uri(*beta));
  EXPECT_TRUE(state.contains("selectedMarkerURI"));

  // Moves the selection away first, so that finding Beta and Marker C again proves the state was
  // applied.
  setManager->markerSetsController().setSelectionIndexes({rowOf(alpha)});
  setPane->restoreState(state);
  EXPECT_EQ(setPane->currentMarkerSet(), beta);
  // Marker C is a row only under Beta, so this holds only if the set is restored before the
  // marker.
  EXPECT_EQ(setPane->currentMolecularMarker(), markerC);

  // A set gone (or one that is no row) selects nothing, and the marker pane's state still applies.
  setManager->markerSetsController().setSelectionIndexes({rowOf(alpha)});
  // This URI names a stored object that is no set. The selection stays at Alpha, whose rows hold
  // Marker B, so the marker part of the state can still be applied.
  state["selectedMarkerSetURI"] = Value(uri(*lys8));
  state["selectedMarkerURI"] = Value(uri(*markerB));
  setPane->restoreState(state);
  EXPECT_EQ(setPane->currentMarkerSet(), alpha);
  EXPECT_EQ(setPane->currentMolecularMarker(), markerB);
  // Nothing selected: no set in the state.
  setManager->markerSetsController().setSelectionIndexes({});
  // The last set would still count as current here, but the state records a real selection only.
  EXPECT_FALSE(setPane->encodeRestorableState().contains("selectedMarkerSetURI"));
}

TEST_F(MarkerSetPaneTest, AnEnvironmentalChangeRegeneratesThePaneOnceAsASetPane) {
  openSetPane();
  // Clears what opening the pane queued, so the rounds below deal with the change alone.
  MainQueue::shared().runPendingTasks();
  // Used for comparison only. setManager still holds the old manager, so its address cannot be
  // taken by the new one and the check below is sound.
  const DisplayPane_DisplayManager* before = setManager.get();
  NotificationCenter::defaultCenter().post("environmentalChange", nullptr);
  // Work done in one round may queue more for the main queue or the event loop, so both are run
  // several times before the panes are counted.
  for (int round = 0; round < 3; ++round) {
    MainQueue::shared().runPendingTasks();
    QApplication::processEvents();
  }
  const auto all = arrangement->allViewControllers();
  // A single pane means that the old one was replaced and that the change did not build a second.
  ASSERT_EQ(all.size(), 1U);
  EXPECT_NE(all.front().get(), before);
  EXPECT_NE(std::dynamic_pointer_cast<MolecularMarkerSet_DisplayManager>(all.front()), nullptr);
}

}  // namespace
}  // namespace tessivane::testing
