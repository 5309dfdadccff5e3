// The marker fragment group pane and the molecular marker pane: their rows, editing, titles,
// archives and drags, window state, clipboard, export and the panes they open.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include "exchange/EntityExchangeFamily.h"
#include "exchange/XMLImporter.h"
#include "foundations/ProcessServices.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/ProteinGroup.h"
#include "support/TemporaryFolder.h"
#include "support/gui/MenuProbes.h"
#include "tessivane/displays/framework/PaneSheetOpener.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/markers/MarkerPaneWorld.h"
#include "tessivane/displays/markers/MolecularMarkerSet_DisplayManager.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SavePanelWithAccessory.h"

namespace tessivane::testing {
namespace {

using Table = MolecularMarker_DisplayManager::Table;

// The tests drive the marker fragment group pane and the molecular marker pane through their
// managers, tables, buttons and menus, then check what reaches the stored groups, the row
// controllers, the titles, the clipboard and written files. Each test first opens a pane with the
// world's helpers, which point fragmentManager and fragmentPane, or markerManager and markerPane,
// at the pane just opened. Expected rows and counts follow from the world's Serum A (markers with
// two, zero and four fragments) and Ions (three fragments). Save panels are answered by a hook set
// in the test, and the mass change sheet by a recording opener.
class MarkerPaneTest : public MarkerPaneWorld {
protected:
  // The cast gives null when the widget found under the tag is not a button, so a caller that
  // clicks the result relies on the tag naming one.
  QAbstractButton* button(QWidget* pane, int tag) const { return qobject_cast<QAbstractButton*>(findByTag(pane, tag)); }
  // The markers an import of the exchange document makes: name to m/z and fragment m/z values.
  std::map<std::string, std::pair<double, std::vector<double>>> markersReadBack(const std::filesystem::path& document) {
    // The exchange family is registered with the process services of the fixture's context before
    // the importer is made and parses.
    registerEntityExchangeFamily(*ProcessServices::of(&context()));
    // The import goes into a child of the fixture's context, and this method never saves the
    // child, so that reading a document back leaves the store under test as it was.
    ManagedObjectContext imported(ManagedObjectContext::ConcurrencyType::privateQueue);
    imported.setParentContext(&context());
    XMLImporter importer(document, imported);
    std::map<std::string, std::pair<double, std::vector<double>>> markers;
    // ADD_FAILURE records the parse error without leaving the method, since the fatal ASSERT
    // macros cannot be used in a function that returns a value. The empty map returned then also
    // differs from what the caller expects.
    if (Expected<void> parsed = importer.parse(); !parsed) {
      ADD_FAILURE() << parsed.error().description();
      return markers;
    }
    // A root object that is null or of another class gives a null group here. The comparison with
    // serum makes sure that the values come from newly imported objects and not from the very
    // group that was exported.
    auto* group = dynamic_cast<MolecularMarkerGroup*>(importer.rootObject());
    if (group == nullptr || group == serum) return markers;
    // The map is keyed by name, so markers of equal name would collapse into the last one; the
    // three markers of Serum A have different names. A marker without a name is kept under the
    // empty string, one without an m/z gets 0.0.
    for (MolecularMarker* marker : group->molecularMarkers())
      markers[marker->name().value_or("")] = {marker->mzValue().value_or(0.0), marker->fragmentIonMZValues()};
    return markers;
  }
  // Binary mode keeps the bytes as written, with no line end conversion. A file that cannot be
  // opened gives an empty string, which fails the caller's check of the beginning.
  static std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// ---- The marker fragment group pane

TEST_F(MarkerPaneTest, AFragmentGroupAddsASelectedRowOfZeroAndRemovesTheRowsAsked) {
  openFragmentPane(ions);
  EXPECT_EQ(fragmentPane->titleLabel()->text(), "Fragment Ion Group (3)");
  EXPECT_TRUE(fragmentManager->hasMSMSChromatogramMenu());
  // The new fragment has m/z 0 and the rows are in m/z order, so it lands at row 0 ahead of 150.5,
  // and the selection follows it there. The count in the title goes from 3 to 4.
  fragmentManager->addFragmentIon();
  EXPECT_EQ(fragmentManager->titleOfContent(), "Fragment Ion Group (4)");
  EXPECT_EQ(fragmentPane->titleLabel()->text(), "Fragment Ion Group (4)");
  EXPECT_EQ(fragmentMzs(*fragmentManager), (std::vector<double>{0.0, 150.5, 250.5, 350.5}));
  EXPECT_EQ(fragmentManager->markerFragmentsController().selectionIndexes(), (std::set<std::size_t>{0}));
  EXPECT_EQ(fragmentPane->fragmentModel()->data(fragmentPane->fragmentModel()->index(0, 0), Qt::DisplayRole).toString(), "0.0000");

  // The m/z is edited in the table; a text that is no number changes nothing.
  ArrayControllerModel& model = *fragmentPane->fragmentModel();
  // Row and column indexes are made anew for each call, because an edit of the m/z can move the
  // row.
  EXPECT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
  model.setData(model.index(0, 0), QStringLiteral("abc"), Qt::EditRole);
  EXPECT_EQ(fragmentMzs(*fragmentManager).front(), 0.0);
  // The accepted value sorts the row anew: 0.0 at row 0 becomes 500.5 and moves to row 3, so row 0
  // now holds 150.5.
  model.setData(model.index(0, 0), QStringLiteral("500.5"), Qt::EditRole);
  EXPECT_EQ(fragmentMzs(*fragmentManager), (std::vector<double>{150.5, 250.5, 350.5, 500.5}));

  // Rows past the end are passed over; no rows change nothing; a button cut without a selection
  // nothing either.
  fragmentManager->removeArrangedMarkerFragmentsAtIndexes({0, 9});
  EXPECT_EQ(fragmentMzs(*fragmentManager), (std::vector<double>{250.5, 350.5, 500.5}));
  fragmentManager->removeArrangedMarkerFragmentsAtIndexes({});
  fragmentManager->markerFragmentsController().setSelectionIndexes({});
  fragmentPane->cut(button(fragmentPane, MarkerFragmentGroup_Display::removeButtonTag));
  // The count is read from the stored group and not from the rows, so a removal that touched only
  // the display would not pass.
  EXPECT_EQ(ions->numberOfFragments(), 3);
  EXPECT_EQ(fragmentPane->titleLabel()->text(), "Fragment Ion Group (3)");
  // From the button, the selected rows go.
  fragmentManager->markerFragmentsController().setSelectionIndexes({1});
  // A real click tests the connection from the button to the cut as well as the cut itself. Row 1
  // of 250.5, 350.5 and 500.5 is the middle one, so 350.5 goes.
  button(fragmentPane, MarkerFragmentGroup_Display::removeButtonTag)->click();
  EXPECT_EQ(fragmentMzs(*fragmentManager), (std::vector<double>{250.5, 500.5}));
}

TEST_F(MarkerPaneTest, TheFragmentRowSelectionComesBackOnlyForRowsThatExist) {
  openFragmentPane(ions);
  // The group has rows 0 to 2, so of the saved rows 1 and 6 only 1 can be selected.
  fragmentPane->restoreState({{"rowSelection", Value(Value::Array{Value(std::int64_t{1}), Value(std::int64_t{6})})}});
  EXPECT_EQ(fragmentManager->markerFragmentsController().selectionIndexes(), (std::set<std::size_t>{1}));
  // Encoding again gives the selection in force, so the dropped row 6 does not return in the next
  // saved state.
  EXPECT_EQ(*fragmentPane->encodeRestorableState().at("rowSelection").arrayValue(), (Value::Array{Value(std::int64_t{1})}));
  // A string where an array of rows is expected leaves the present selection alone instead of
  // clearing it.
  fragmentPane->restoreState({{"rowSelection", Value(std::string("damaged"))}});
  EXPECT_EQ(fragmentManager->markerFragmentsController().selectionIndexes(), (std::set<std::size_t>{1}));

  auto* empty = insert<MarkerFragmentGroup>("MarkerFragmentGroup");
  // This points fragmentManager and fragmentPane at the new pane, so the lines below no longer
  // speak of Ions. Without rows even index 0 is out of range.
  openFragmentPane(empty);
  fragmentPane->restoreState({{"rowSelection", Value(Value::Array{Value(std::int64_t{0})})}});
  EXPECT_TRUE(fragmentManager->markerFragmentsController().selectionIndexes().empty());
}

TEST_F(MarkerPaneTest, ArchivesNameTheGroupAndAGroupGoneOrOfAnotherKindIsNotRestored) {
  openFragmentPane(ions);
  openMarkerPane(serum);
  for (const std::shared_ptr<DisplayPane_DisplayManager>& manager :
       std::vector<std::shared_ptr<DisplayPane_DisplayManager>>{fragmentManager, markerManager}) {
    // The round trip goes through the registry, which must find the right class from the archive
    // alone; the group is then looked up in the same context, so the same object is expected and
    // not an equal one.
    std::shared_ptr<DisplayPane_DisplayManager> back =
        paneEnvironment.decodePane(PaneKindRegistry::shared().encode(*manager));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->couldNotBeRestored());
    // typeid applied to a reference to a polymorphic class gives the dynamic type, so this
    // compares the concrete managers although both are held by their base class.
    const DisplayPane_DisplayManager& restored = *back;
    const DisplayPane_DisplayManager& original = *manager;
    EXPECT_EQ(typeid(restored), typeid(original));
    EXPECT_EQ(back->representedObject().storedObject.get(), manager->representedObject().storedObject.get());
  }
  // The marker group's URI in a fragment group pane's archive names an object of another kind.
  KeyedArchiver archiver;
  // The archive is put together by hand with the class, version and URI entries, so that it is
  // well formed in all but the kind of object that the URI names.
  archiver.encodeString(PaneKindRegistry::classKey, MarkerFragmentGroup_DisplayManager::className);
  archiver.encodeInteger(PaneKindRegistry::versionKey, 1);
  archiver.encodeUrl(MarkerFragmentGroup_DisplayManager::groupURIKey, Url{uriOfObject(*serum)});
  std::shared_ptr<DisplayPane_DisplayManager> wrongKind = paneEnvironment.decodePane(archiver.encodedData());
  // A failed restoration still gives a manager, marked as not restored and without an object, and
  // not a null pointer.
  EXPECT_TRUE(wrongKind->couldNotBeRestored());
  EXPECT_EQ(wrongKind->representedObject().storedObject.get(), nullptr);
  // A group deleted since.
  const Data archive = PaneKindRegistry::shared().encode(*markerManager);
  // The open pane still shows serum, so its view is hidden before the group is deleted. Deletion
  // and save must both succeed before the archive is decoded, otherwise the group could still be
  // found.
  markerManager->view()->hide();
  ASSERT_TRUE(context().deleteObject(serum).has_value());
  ASSERT_TRUE(context().save().has_value());
  std::shared_ptr<DisplayPane_DisplayManager> gone = paneEnvironment.decodePane(archive);
  EXPECT_TRUE(gone->couldNotBeRestored());
}

TEST_F(MarkerPaneTest, TheDragCarriesTheManagerInProcessAndItsArchiveUnderItsOwnTypeOnly) {
  openFragmentPane(ions);
  openMarkerPane(serum);
  EXPECT_EQ(fragmentManager->linkageType(), "MarkerFragmentGroup");
  EXPECT_EQ(markerManager->linkageType(), "MolecularMarkerGroupLinkage");
  // Each manager is asked for the linkage type of the other and must answer with no bytes, so that
  // a drop target for one kind cannot take the archive of the other.
  EXPECT_TRUE(fragmentManager->pasteboardPropertyListForType("MolecularMarkerGroupLinkage").empty());
  EXPECT_TRUE(markerManager->pasteboardPropertyListForType("MarkerFragmentGroup").empty());
  std::unique_ptr<QMimeData> drag = fragmentManager->pasteboardWriter();
  ASSERT_NE(drag, nullptr);
  // Comparing the whole list of formats shows that nothing else is offered, plain text included.
  EXPECT_EQ(drag->formats(), QStringList{pasteboardType("MarkerFragmentGroup")});
  // The bytes are the manager's archive: read back they name the same group.
  auto back = makeManager<MarkerFragmentGroup_DisplayManager>(paneEnvironment);
  Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(fragmentManager->pasteboardPropertyListForType("MarkerFragmentGroup"));
  ASSERT_TRUE(unarchiver.has_value());
  ASSERT_TRUE(back->decodeState(*unarchiver).has_value());
  EXPECT_EQ(back->markerFragmentGroup(), ions);
}

// ---- The molecular marker pane

TEST_F(MarkerPaneTest, TheMarkerPaneShowsTheFragmentsOfTheOneSelectedMarker) {
  openMarkerPane(serum);
  EXPECT_TRUE(markerManager->hasMSMSChromatogramMenu());
  EXPECT_EQ(markerNames(), (std::vector<std::string>{"Marker A", "Marker B", "Marker C"}));
  // Opening the pane selects row 0, Marker A, and this gives the two fragments expected next. The
  // title counts the fragments of the whole group, 2 + 0 + 4 = 6, whatever is selected.
  EXPECT_EQ(markerManager->molecularMarkersController().selectionIndexes(), (std::set<std::size_t>{0}));
  EXPECT_EQ(fragmentMzs(*markerManager), (std::vector<double>{300.1, 450.2}));
  EXPECT_EQ(markerPane->titleLabel()->text(), "Molecular Marker Group: Serum A (3 markers, 6 fragments) ");
  EXPECT_EQ(markerPane->molecularMarkerTable()->autosaveName(), "markerTable");
  EXPECT_EQ(markerPane->fragmentIonTable()->autosaveName(), "markerFragmentTable");
  // Row 2 in name order is Marker C, and its four fragments replace those of Marker A.
  markerManager->molecularMarkersController().setSelectionIndexes({2});
  EXPECT_EQ(fragmentMzs(*markerManager), (std::vector<double>{120.1, 220.2, 320.3, 420.4}));
  // With two markers selected there is no single marker whose fragments could be shown, so the
  // fragment rows are empty and not a union of both.
  markerManager->molecularMarkersController().setSelectionIndexes({0, 2});
  EXPECT_TRUE(fragmentMzs(*markerManager).empty());
  // The rows keep a selection.
  markerManager->molecularMarkersController().setSelectionIndexes({});
  // An empty selection is not accepted while there are rows: the controller ends up with row 0
  // selected.
  EXPECT_EQ(markerManager->molecularMarkersController().selectionIndexes(), (std::set<std::size_t>{0}));
}

TEST_F(MarkerPaneTest, RemovingRowsCountsTheGroupAnewSoThatTheTitleStaysRight) {
  openMarkerPane(serum);
  // Fragments leave the first selected marker; the group's count goes down with them.
  markerManager->removeObjectsAtArrangedObjectIndexes({1}, Table::fragments);
  EXPECT_EQ(markerA->fragmentIonMZValues(), std::vector<double>{300.1});
  EXPECT_EQ(serum->numberOfMarkerFragments(), 5);
  EXPECT_EQ(markerPane->titleLabel()->text(), "Molecular Marker Group: Serum A (3 markers, 5 fragments) ");
  // Markers at 0 and 2 of the name order go, with their fragments.
  markerManager->removeObjectsAtArrangedObjectIndexes({0, 2}, Table::markers);
  EXPECT_EQ(markerNames(), std::vector<std::string>{"Marker B"});
  EXPECT_EQ(markerManager->titleOfContent(), "Molecular Marker Group: Serum A (1 markers, 0 fragments) ");
  // Another table, or a button cut with the focus outside both tables, removes nothing.
  markerManager->removeObjectsAtArrangedObjectIndexes({0}, Table::other);
  // The second argument stands for the table that has the focus; null means that neither has it,
  // so the cut has no table to act on.
  markerPane->cut(button(markerPane, MolecularMarker_Display::removeButtonTag), nullptr);
  EXPECT_EQ(markerNames(), std::vector<std::string>{"Marker B"});
  // Without a selection the focused table's cut removes nothing.
  markerPane->cut(button(markerPane, MolecularMarker_Display::removeButtonTag), markerPane->fragmentIonTable());
  EXPECT_EQ(serum->molecularMarkers().size(), 1U);
}

TEST_F(MarkerPaneTest, AddingGoesToTheFocusedTable) {
  openMarkerPane(serum);
  // The marker table makes a selected marker "Marker" with an empty fragment group.
  markerPane->add(markerPane->molecularMarkerTable());
  // The marker just made is read back as the first selected one, which shows that adding also
  // moved the selection from Marker A.
  MolecularMarker* made = markerManager->firstSelectedMarker();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name(), "Marker");
  // The fragment group must exist from the start, even though it is empty, since the next check
  // reads its count.
  ASSERT_NE(made->markerFragmentGroup(), nullptr);
  EXPECT_EQ(made->markerFragmentGroup()->numberOfFragments(), 0);
  EXPECT_EQ(serum->numberOfMarkers(), 4);
  // Elsewhere a fragment of m/z 0 of the current marker, selected.
  markerManager->molecularMarkersController().setSelectionIndexes({*markerManager->rowOfMarker(markerC)});
  markerPane->add(markerPane->fragmentIonTable());
  EXPECT_EQ(fragmentMzs(*markerManager), (std::vector<double>{0.0, 120.1, 220.2, 320.3, 420.4}));
  EXPECT_EQ(markerManager->markerFragmentsController().selectionIndexes(), (std::set<std::size_t>{0}));
  // The group had 6 fragments, the new marker brought none and Marker C gained one, which makes 7.
  EXPECT_EQ(serum->numberOfMarkerFragments(), 7);
  EXPECT_EQ(markerPane->titleLabel()->text(), "Molecular Marker Group: Serum A (4 markers, 7 fragments) ");
}

TEST_F(MarkerPaneTest, AddingToAnEmptyGroupMakesAMarkerWithAFragment) {
  auto* empty = insert<MolecularMarkerGroup>("MolecularMarkerGroup");
  empty->setName("Empty");
  openMarkerPane(empty);
  // No table has the focus and there is no current marker to take a fragment, so one call has to
  // make both the marker and its fragment of m/z 0.
  markerPane->add(nullptr);
  ASSERT_EQ(markerNames(), std::vector<std::string>{"Marker"});
  EXPECT_EQ(fragmentMzs(*markerManager), std::vector<double>{0.0});
  EXPECT_EQ(empty->numberOfMarkers(), 1);
  EXPECT_EQ(empty->numberOfMarkerFragments(), 1);
  EXPECT_EQ(markerManager->titleOfContent(), "Molecular Marker Group: Empty (1 markers, 1 fragments) ");
}

TEST_F(MarkerPaneTest, CopiedMarkersPasteAsCopiesAndForeignOrTruncatedDataAddsNothing) {
  openMarkerPane(serum);
  // The known text serves as a probe: it would be replaced if copying nothing still wrote to the
  // clipboard.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  // No selection: nothing copied, the clipboard stays as it was.
  markerManager->copyObjectsAtArrangedObjectIndexes({});
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  markerManager->molecularMarkersController().setSelectionIndexes({0, 2});
  markerPane->copy();
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(copied->hasFormat(pasteboardType("MolecularMarkerObjects")));
  // The bytes are kept as a value of their own, because the clipboard owns the MIME data and the
  // pointer need not stay valid once the clipboard changes.
  const QByteArray bytes = copied->data(pasteboardType("MolecularMarkerObjects"));

  auto* other = insert<MolecularMarkerGroup>("MolecularMarkerGroup");
  other->setName("Other");
  // The paste goes into a different group, so that the pasted markers can be told from the
  // originals; markerManager and markerPane now belong to Other.
  openMarkerPane(other);
  markerPane->paste();
  EXPECT_EQ(markerNames(), (std::vector<std::string>{"Marker A", "Marker C"}));
  EXPECT_NE(markerManager->markerAtRow(0), markerA);  // copies
  EXPECT_EQ(markerManager->markerAtRow(0)->fragmentIonMZValues(), (std::vector<double>{300.1, 450.2}));
  // The counts come from the pasted markers: two of them, with 2 + 4 fragments.
  EXPECT_EQ(markerManager->titleOfContent(), "Molecular Marker Group: Other (2 markers, 6 fragments) ");
  EXPECT_EQ(serum->molecularMarkers().size(), 3U);

  // Truncated bytes, bytes of another kind and plain text add nothing and change no count.
  for (const QByteArray& foreign : {bytes.left(bytes.size() / 2), QByteArray("\xff\x00\x13garbage", 10), QByteArray()}) {
    QMimeData data;
    data.setData(pasteboardType("MolecularMarkerObjects"), foreign);
    EXPECT_EQ(markerManager->pasteMarkers(&data), 0U);
  }
  QMimeData text;
  text.setText(QStringLiteral("Marker A"));
  EXPECT_EQ(markerManager->pasteMarkers(&text), 0U);
  // Rows and stored count are checked separately, since a failed paste could leave one changed
  // without the other.
  EXPECT_EQ(other->molecularMarkers().size(), 2U);
  EXPECT_EQ(other->numberOfMarkers(), 2);
}

TEST_F(MarkerPaneTest, TheExportOfTheMenuWritesTheFormatChosenWhenConfirmedAndAFailedWriteIsTold) {
  openMarkerPane(serum);
  TemporaryFolder folder;
  struct Case {
    int choice;
    std::string file;
    std::string beginning;
  };
  for (const Case& test : {Case{2, "serum.xml", "<?xml"}, Case{1, "serum.txt", "Table 1: Molecular Markers"}}) {
    // The pointer stays null if the menu item never brings up a panel, which the check after the
    // menu call detects. It is compared with null and not used otherwise.
    SavePanelWithAccessory* shown = nullptr;
    // The hook answers in place of a user. It captures locals by reference, so it is valid only
    // while they live; each round sets a new one.
    answerSavePanel = [&](SavePanelWithAccessory& panel, std::function<void(bool)> ended) {
      shown = &panel;
      EXPECT_EQ(panel.allowedFileTypes(), (QStringList{"txt", "xml"}));
      // The other choice is clicked first, so that the wanted one is a real change whichever was
      // set at the start: for choice 2 the clicks are 1 and then 2. The allowed types must narrow
      // from both to the chosen one.
      panel.clickAccessoryChoice(test.choice == 1 ? 2 : 1);
      QApplication::processEvents();
      panel.clickAccessoryChoice(test.choice);
      QApplication::processEvents();
      EXPECT_EQ(panel.allowedFileTypes(), QStringList{test.choice == 2 ? "xml" : "txt"});
      panel.selectFile(QString::fromStdString((folder.path() / test.file).string()));
      ended(true);
    };
    ASSERT_TRUE(chooseMenuItem(*markerPane->markerTableMenu(), MolecularMarker_Display::exportMolecularMarkerGroupSelector));
    ASSERT_NE(shown, nullptr);
    // rfind with position 0 can match only at the start of the text, so a result of 0 means that
    // the file begins with the expected words.
    EXPECT_EQ(fileText(folder.path() / test.file).rfind(test.beginning, 0), 0U) << test.file;
  }
  // The XML reads back, through the import of exchange documents, to the group's markers.
  const std::map<std::string, std::pair<double, std::vector<double>>> read = markersReadBack(folder.path() / "serum.xml");
  EXPECT_EQ(read, (std::map<std::string, std::pair<double, std::vector<double>>>{
                      {"Marker A", {500.25, {300.1, 450.2}}},
                      {"Marker B", {610.8, {}}},
                      {"Marker C", {720.4, {120.1, 220.2, 320.3, 420.4}}}}));
  // Neither successful export may leave a sheet open; otherwise the alert looked for below could
  // be an older one.
  EXPECT_EQ(frontSheet(), nullptr);
  // A folder that cannot be written tells why, and nothing is written.
  answerSavePanel = [&](SavePanelWithAccessory& panel, std::function<void(bool)> ended) {
    // The folder "missing" was never created, so the file cannot be opened for writing although
    // the panel is confirmed.
    panel.selectFile(QString::fromStdString((folder.path() / "missing" / "serum.txt").string()));
    ended(true);
  };
  markerPane->exportMolecularMarkerGroup();
  QApplication::processEvents();
  auto* alert = dynamic_cast<Alert*>(frontSheet());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->messageText(), "Could not save the Molecular Markers.");
  EXPECT_TRUE(alert->informativeText().startsWith("Reason: "));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing" / "serum.txt"));
}

TEST_F(MarkerPaneTest, TheSelectedMarkerAndFragmentRowsComeBackWhileTheyExist) {
  openMarkerPane(serum);
  // The marker is selected before the fragment row, since the fragment rows belong to the selected
  // marker.
  markerManager->molecularMarkersController().setSelectionIndexes({2});
  markerManager->markerFragmentsController().setSelectionIndexes({1});
  const Value::Dictionary state = markerPane->encodeRestorableState();
  // The marker is saved by its URI and not by its row, so it is found again even if the order of
  // the rows has changed.
  EXPECT_EQ(*state.at("selectedMarkerURI").stringValue(), uriOfObject(*markerC));
  // Selecting Marker A replaces both the marker and the fragment rows, so the restored values
  // cannot simply be left over.
  markerManager->molecularMarkersController().setSelectionIndexes({0});
  markerPane->restoreState(state);
  EXPECT_EQ(markerManager->firstSelectedMarker(), markerC);
  EXPECT_EQ(markerManager->markerFragmentsController().selectionIndexes(), (std::set<std::size_t>{1}));
  // Rows beyond the table are left out; a marker gone selects nothing new.
  markerPane->restoreState({{"fragmentTableSelectedRow", Value(Value::Array{Value(std::int64_t{2}), Value(std::int64_t{7})})}});
  EXPECT_EQ(markerManager->markerFragmentsController().selectionIndexes(), (std::set<std::size_t>{2}));
  // The URI has to be taken before the next line removes Marker B, which is row 1 in name order.
  Value::Dictionary goneState{{"selectedMarkerURI", Value(uriOfObject(*markerB))}};
  markerManager->removeObjectsAtArrangedObjectIndexes({1}, Table::markers);
  markerPane->restoreState(goneState);
  EXPECT_EQ(markerManager->firstSelectedMarker(), markerC);
}

TEST_F(MarkerPaneTest, TheMenusOfferOnlyActionsThatAManagerHasAndTheSetViewReplacesThePane) {
  openMarkerPane(serum);
  ASSERT_NE(markerPane->markerTableMenu(), nullptr);
  ASSERT_NE(markerPane->fragmentTableMenu(), nullptr);
  const QList<QAction*> items = markerPane->markerTableMenu()->actions();
  ASSERT_GE(items.size(), 2);
  EXPECT_EQ(items[0]->text(), "Marker Chromatogram");
  EXPECT_EQ(items[1]->text(), "Fragment Spectrum");
  EXPECT_EQ(markerPane->fragmentTableMenu()->actions().front()->text(), "Fragment Chromatogram");
  EXPECT_TRUE(markerPane->validateMenuItem("displayMarkerMZChromatogram:"));
  EXPECT_TRUE(markerPane->validateMenuItem("displayFragmentChromatogram:"));
  EXPECT_TRUE(markerPane->validateMenuItem("displayMultipleSelectionFragmentSpectrum:"));
  // A selector that no manager knows is refused, so a menu entry with such a name would not be
  // offered.
  EXPECT_FALSE(markerPane->validateMenuItem("noSuchAction:"));
  EXPECT_EQ(markerPane->assistantInfo().size(), 9U);

  // The set view from a menu: the set pane takes the marker pane's place.
  ASSERT_TRUE(chooseMenuItem(*markerPane->fragmentTableMenu(), MolecularMarker_Display::displayMarkerSetViewSelector));
  QApplication::processEvents();
  // The pane is looked up by the same group as before; the cast shows that it is now the set view.
  // The count of one then shows that the marker pane was replaced and not joined by a second pane.
  EXPECT_NE(std::dynamic_pointer_cast<MolecularMarkerSet_DisplayManager>(window->grid()->viewControllerForDataObject(serum)), nullptr);
  EXPECT_EQ(arrangement->allViewControllers().size(), 1U);
}

TEST_F(MarkerPaneTest, TheMarkersSequencesOpenAProteinGroupPaneFromTheMenu) {
  openMarkerPane(serum);
  ASSERT_TRUE(chooseMenuItem(*markerPane->markerTableMenu(), MolecularMarker_Display::createProteinGroupViewFromSequencesSelector));
  QApplication::processEvents();
  ProteinGroup* made = nullptr;
  // SetUp adds no protein group to the collection, so the last one met in the loop is the one that
  // the menu item made.
  for (ProteinGroup* group : collection->proteinGroups()) made = group;
  ASSERT_NE(made, nullptr);
  EXPECT_NE(window->grid()->viewControllerForDataObject(made), nullptr);
}

TEST_F(MarkerPaneTest, AnEmptyGroupTakesEveryActionWithoutHarm) {
  auto* empty = insert<MolecularMarkerGroup>("MolecularMarkerGroup");
  empty->setName("Empty");
  openMarkerPane(empty);
  EXPECT_EQ(markerPane->currentMolecularMarker(), nullptr);
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  // Row 0 does not exist in an empty group, so this has to act like a copy without rows and leave
  // the clipboard alone.
  markerManager->copyObjectsAtArrangedObjectIndexes({0});
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  EXPECT_EQ(markerManager->pasteMarkers(QGuiApplication::clipboard()->mimeData()), 0U);
  for (RestorableTableView* focused : {markerPane->molecularMarkerTable(), markerPane->fragmentIonTable()})
    markerPane->cut(button(markerPane, MolecularMarker_Display::removeButtonTag), focused);
  markerManager->removeObjectsAtArrangedObjectIndexes({0, 1}, Table::markers);
  markerManager->removeObjectsAtArrangedObjectIndexes({0}, Table::fragments);
  // Marker A exists but belongs to Serum A, which this pane does not show, so its URI must not
  // select anything; fragment row 0 is out of range too.
  markerPane->restoreState({{"selectedMarkerURI", Value(uriOfObject(*markerA))},
                            {"fragmentTableSelectedRow", Value(Value::Array{Value(std::int64_t{0})})}});
  EXPECT_TRUE(markerManager->molecularMarkersController().selectionIndexes().empty());
  EXPECT_TRUE(markerManager->markerFragmentsController().selectionIndexes().empty());
  EXPECT_EQ(markerManager->titleOfContent(), "Molecular Marker Group: Empty (0 markers, 0 fragments) ");
  EXPECT_TRUE(empty->molecularMarkers().empty());
}

TEST_F(MarkerPaneTest, AClickInATableActivatesThePaneAndTheSetViewIsAKindOfItsOwn) {
  openFragmentPane(ions);
  openMarkerPane(serum);
  // The click is reported through the manager for one pane and through the view for the other, and
  // either way must make that pane the active one. The fragment pane comes second, so the active
  // view has to change.
  markerManager->mouseClickedInTable();
  EXPECT_EQ(window->grid()->activeView(), markerPane);
  fragmentPane->mouseClickedInTable();
  EXPECT_EQ(window->grid()->activeView(), fragmentPane);
  // The marker set view of a group is a kind of its own.
  const Value::Dictionary setView{{"typeOfView", Value(std::string("MolecularMarkerSetView"))}};
  EXPECT_NE(std::dynamic_pointer_cast<MolecularMarkerSet_DisplayManager>(
                paneEnvironment.newPaneForDataObject(RepresentedObject{.storedObject = serum}, setView)),
            nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<MolecularMarker_DisplayManager>(
                paneEnvironment.newPaneForDataObject(RepresentedObject{.storedObject = serum}, {})),
            nullptr);
}

// A sheet opener that keeps what it was asked.
class RecordingSheets : public PaneSheetOpener {
public:
  void beginAminoAcidReplacementSheet(QWidget*, ManagedObject*, std::function<void()>) override {}
  // Nothing is shown; the arguments are kept, so the test can check them and later call the reload
  // itself, as a sheet would after changing masses.
  void beginMarkerMassChangeSheet(QWidget* window, MolecularMarkerGroup* group, std::function<void()> reload) override {
    shownOn = window;
    changed = group;
    reloadMarkers = std::move(reload);
  }
  void beginSequenceToMarkerSheet(QWidget*, const SequenceToMarkerSettings&, std::function<void(int)>) override {}
  QWidget* shownOn = nullptr;
  MolecularMarkerGroup* changed = nullptr;
  std::function<void()> reloadMarkers;
};

TEST_F(MarkerPaneTest, TheMassChangeSheetOfTheMenuRunsOnThePanesWindowOverItsGroup) {
  openMarkerPane(serum);
  RecordingSheets sheets;
  // The services are given a pointer to a local object, so it is set back to null once the menu
  // item has run and before the object leaves scope.
  paneEnvironment.windowServices->setPaneSheets(&sheets);
  ASSERT_TRUE(chooseMenuItem(*markerPane->markerTableMenu(), MolecularMarker_Display::modifyMassesSelector));
  paneEnvironment.windowServices->setPaneSheets(nullptr);
  EXPECT_EQ(sheets.shownOn, window.get());
  EXPECT_EQ(sheets.changed, serum);
  // Calling an empty std::function throws, so the test stops here if no reload was handed over.
  ASSERT_TRUE(static_cast<bool>(sheets.reloadMarkers));
  // The mass is changed straight on the stored marker, in place of the sheet, and the reload is
  // run before the table is read. Column 1 of row 0 then shows Marker A's new m/z with four
  // decimals.
  markerA->setMzValue(501.0);
  sheets.reloadMarkers();
  EXPECT_EQ(markerPane->markerModel()->data(markerPane->markerModel()->index(0, 1), Qt::DisplayRole).toString(), "501.0000");
}

TEST_F(MarkerPaneTest, DetectionImagesAreDiscsInTheColourOrTheTextColour) {
  const QImage red = MolecularMarker_DisplayManager::infoImageWithColor(QColor(Qt::red));
  ASSERT_EQ(red.size(), QSize(50, 50));
  EXPECT_EQ(red.pixelColor(25, 25), QColor(Qt::red));
  EXPECT_EQ(red.pixelColor(2, 2).alpha(), 0);  // outside the disc at (5, 5, 40, 40)
  // The disc covers x from 5 to 45, so on its middle row the pixel at 46 lies just past the right
  // edge and must be fully transparent.
  EXPECT_EQ(red.pixelColor(46, 25).alpha(), 0);
  const QImage plain = MolecularMarker_DisplayManager::infoImageWithColor(std::nullopt);
  EXPECT_EQ(plain.pixelColor(25, 25), NamedColors::color(NamedColor::textColor));
  // A split asked for at 50 is moved to 100, so the divider cannot go below that position here.
  EXPECT_DOUBLE_EQ(MolecularMarker_DisplayManager::splitViewConstrainSplitPosition(50, 500), 100);
}

}  // namespace
}  // namespace tessivane::testing
