// The chromatogram group pane over the world's group of runs (a third run added, Run 1 the
// reference, Run 2 aligned to it): its title, archive, row emphasis, menu, cut, the drops that
// start the group's work, and the align control's modifiers.
#include <chrono>

#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTextEdit>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/settings/UserDefaults.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Protein.h"
#include "stored/ProteinID.h"
#include "stored/groups/GroupDisplayServices.h"
#include "stored/ions/IonQuantification.h"
#include "stored/runs/ChromatogramInfoText.h"
#include "stored/runs/RunOperationRegistry.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/chromatogram/ChromatogramGroupDragPayload.h"
#include "tessivane/displays/framework/ChromatogramGroupLinkable.h"
#include "tessivane/displays/framework/rules/ChromatogramDropRules.h"
#include "tessivane/displays/ions/ChromatogramGroup_Display.h"
#include "tessivane/displays/ions/ChromatogramGroup_DisplayManager.h"
#include "tessivane/displays/ions/IonGroupWorld.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

// Drives a chromatogram group pane through its manager and its view, then checks what changed in
// the stored runs, the table and the sheets. The fixture puts three runs and two alignments in
// place, saves, and opens the pane through the arrangement; the tests then act by menu selector,
// by table selection, or by a drop described in a DragInfo. Small test doubles take the place of
// work that would go beyond the pane: a quantification with an empty main, noted graph panes and a
// search pane that records its links. Quantifier factories and graph services are installed from
// outside the pane, so the tests that set them also take them out again.
class NoQuantification final : public IonQuantification {
public:
  explicit NoQuantification(IonQuantificationRequest request) : IonQuantification(std::move(request)) {}
  std::int64_t numberOfQuantifiedIons() const override { return 0; }

protected:
  void main() override {}
};

// Graph panes noted instead of shown.
class NotedGraphs final : public GroupDisplayServices {
public:
  void removeAllViewsForDataObject(DataCollection&, ManagedObject&) override {}
  // Keeps only the number of series but the whole context, so a test can read the axis labels
  // after the action has returned and these services have been replaced.
  void addGraphPane(const std::vector<GraphSeries>& series, const GraphPaneContext& context) override {
    shownSeries.push_back(series.size());
    contexts.push_back(context);
  }
  std::vector<std::size_t> shownSeries;
  std::vector<GraphPaneContext> contexts;
};

// A search result pane that notes the links it is asked for and refuses the second.
class LinkingPane final : public DisplayPane_DisplayManager, public ChromatogramGroupLinkable {
public:
  // The request is noted before it is answered, so a refused link counts too. The first call
  // brings the list to one entry and succeeds; the second brings it to two, fills in the error if
  // the caller passed one, and returns false, as would later calls.
  bool linkToChromatogramGroup(ChromatogramGroup* group, bool deleting, bool keepStatic, Error* error) override {
    links.push_back({group, deleting, keepStatic});
    if (links.size() == 1) return true;
    if (error != nullptr) *error = Error::invalidArgument("the result names another raw file");
    return false;
  }
  // Notes nothing, so a drop that came through this shorter overload would show up as an entry
  // missing from links.
  bool linkToChromatogramGroup(ChromatogramGroup*, bool) override { return false; }
  struct Asked {
    ChromatogramGroup* group;
    bool deleting;
    bool keepStatic;
  };
  std::vector<Asked> links;
};

// The base world supplies run, run2, runs, the window and the arrangement; this fixture adds the
// third run and the pane under test. The rows are looked up by run, so no test depends on their
// order.
class ChromatogramGroupPaneTest : public IonGroupWorld {
protected:
  void SetUp() override {
    IonGroupWorld::SetUp();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    // The compiled-in folder is only a fallback: a value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
    runs->setChromatogramGroupName("Standards runs");
    run3 = context().insertNewObject<Chromatogram>("Chromatogram").value_or(nullptr);
    run3->setChromatogramName("Run 3");
    ASSERT_TRUE(runs->mutableChromatograms().insert(run3).has_value());
    // The reference run gets an alignment as well, to itself. The group then holds two, run to run
    // and run2 to run, while run3 has none; the tests for plain fonts and for newly made
    // alignments rely on that gap.
    align(run, run);
    align(run2, run);
    ASSERT_TRUE(context().save().has_value());
    // The arrangement hands back a general controller. The cast gives null if it opened some other
    // kind of pane, and the assertion then stops the test before the pointer is used.
    groupPane = std::dynamic_pointer_cast<ChromatogramGroup_DisplayManager>(
        arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = runs}, {}));
    ASSERT_NE(groupPane, nullptr);
    QApplication::processEvents();
  }
  void TearDown() override {
    // A quantification a drop started ends, and reports, before the services it reports to go.
    OperationQueue& queue = services().defaultQueue();
    // The main queue is run while waiting, so work that operations post back to it can proceed. A
    // wait that reaches 30 seconds is reported as a failure, but the teardown still goes on to
    // close the sheets and release the pane.
    EXPECT_TRUE(MainQueue::shared().runUntil([&queue] { return queue.operationCount() == 0; }, std::chrono::seconds(30)));
    MainQueue::shared().runPendingTasks();
    // Closing one sheet can bring up the next in the queue, so the current sheet is asked for
    // again after each one. The guard gives up after ten, so a sheet that keeps returning cannot
    // hang the run.
    for (int guard = 0; guard < 10 && SheetQueue::forWindow(window.get()).currentSheet() != nullptr; ++guard)
      SheetQueue::forWindow(window.get()).currentSheet()->done(1000);
    for (int guard = 0; guard < 10 && SheetQueue::forWindow(nullptr).currentSheet() != nullptr; ++guard)
      SheetQueue::forWindow(nullptr).currentSheet()->done(1000);
    // The fixture lets go of the pane while the window and the stored objects of the base still
    // exist; the base teardown has to come last.
    groupPane.reset();
    IonGroupWorld::TearDown();
  }
  // Takes the place of the real starter: it counts the operation and cancels it without queueing
  // it, so a test sees that work was asked for while nothing is computed. It counts whatever is
  // started this way, whatever its kind. The returned function holds this fixture's pointer and
  // must not be called after the fixture is gone.
  PaneEnvironment::OperationStarter operationStarter() override {
    return [this](std::shared_ptr<Operation> operation, std::shared_ptr<Operation>) {
      ++alignmentsStarted;
      operation->cancel();
    };
  }
  // Only a run aligned to a different run gets a transformation; the reference aligned to itself
  // is left without one. A failed assertion here returns from this helper alone, so the caller
  // carries on.
  void align(Chromatogram* aligned, Chromatogram* reference) {
    auto* alignment = context().insertNewObject<ChromatogramAlignment>("ChromatogramAlignment").value_or(nullptr);
    ASSERT_NE(alignment, nullptr);
    alignment->setAlignedChromatogram(aligned);
    alignment->setReferenceChromatogram(reference);
    if (aligned != reference) alignment->setChromatogramAxisTransformation(ArchivedBytes{Data{1, 2, 3}});
    alignment->setChromatogramGroup(runs);
  }
  ChromatogramGroup_Display& groupDisplay() { return *groupPane->groupDisplay(); }
  // Searches the table anew on each call, because cuts, deletions and added runs shift the rows. A
  // run that is not listed records a failure and yields row 0, so the test continues but is
  // already marked as failed.
  std::size_t rowOfRun(const Chromatogram* of) {
    auto& rows = groupPane->chromatogramTableController();
    for (std::size_t row = 0; row < rows.count(); ++row)
      if (groupPane->chromatogramAtRow(row) == of) return row;
    ADD_FAILURE() << "no row";
    return 0;
  }
  QModelIndex nameCell(const Chromatogram* of) { return groupDisplay().tableModel()->index(static_cast<int>(rowOfRun(of)), 0); }
  // The mask tells the kinds of drop apart: link stands for a plain drop, copy for one with Option
  // held. No source pane is set here, so a test that needs a drag from within the application must
  // fill it in. The caller keeps the mime data alive until the drop has been handled.
  static DragInfo dragOf(const QMimeData* data, QObject* sourceManager, std::uint32_t mask = DragOperation::link) {
    DragInfo info;
    info.mimeData = data;
    info.sourceManager = sourceManager;
    info.sourceOperationMask = mask;
    return info;
  }

  Chromatogram* run3 = nullptr;
  std::shared_ptr<ChromatogramGroup_DisplayManager> groupPane;
  int alignmentsStarted = 0;
};

TEST_F(ChromatogramGroupPaneTest, TitleRowsEmphasisAndArchive) {
  EXPECT_EQ(groupPane->titleOfContent(), "\u25b8 Standards runs");
  EXPECT_EQ(groupPane->chromatogramTableController().count(), 3u);
  const auto fontOf = [this](const Chromatogram* of) { return nameCell(of).data(Qt::FontRole).value<QFont>(); };
  EXPECT_TRUE(fontOf(run).bold());
  EXPECT_TRUE(fontOf(run2).bold());
  // The variant itself is checked, not the font in it: reading a font from an empty variant gives
  // the default font, which would pass as not bold even if the model had supplied one.
  EXPECT_FALSE(nameCell(run3).data(Qt::FontRole).isValid());
  const QColor reference = nameCell(run).data(Qt::ForegroundRole).value<QColor>();
  // The tolerance leaves room for rounding to 8-bit channels: 0.55 stored as 140 of 255 reads back
  // as about 0.549.
  EXPECT_NEAR(reference.redF(), 0.55, 0.01);
  EXPECT_NEAR(reference.greenF(), 0.09, 0.01);
  EXPECT_FALSE(nameCell(run2).data(Qt::ForegroundRole).value<QColor>().isValid());

  KeyedArchiver archiver;
  groupPane->encodeState(archiver);
  const Data bytes = archiver.encodedData();
  // A second manager in the same environment decodes the bytes, and it has to arrive at the very
  // same stored object, which the pointer comparison checks.
  auto copy = makeManager<ChromatogramGroup_DisplayManager>(paneEnvironment);
  Expected<KeyedUnarchiver> read = KeyedUnarchiver::create(bytes);
  ASSERT_TRUE(read.has_value());
  ASSERT_TRUE(copy->decodeState(*read).has_value());
  EXPECT_EQ(copy->chromatogramGroup(), runs);
  // An archive without any keys still decodes successfully. The pane simply ends up without a
  // group, which is kept apart from a group that was named but could not be restored.
  KeyedArchiver empty;
  const Data emptyBytes = empty.encodedData();
  auto none = makeManager<ChromatogramGroup_DisplayManager>(paneEnvironment);
  Expected<KeyedUnarchiver> readEmpty = KeyedUnarchiver::create(emptyBytes);
  ASSERT_TRUE(readEmpty.has_value());
  ASSERT_TRUE(none->decodeState(*readEmpty).has_value());
  EXPECT_EQ(none->chromatogramGroup(), nullptr);
  EXPECT_FALSE(none->couldNotBeRestored()) << "no key sets no flag";

  // Rows drag as the group's and the runs' URIs; no rows give no drag.
  EXPECT_EQ(groupPane->pasteboardWriterForRows({}), nullptr);
  const std::unique_ptr<QMimeData> dragged = groupPane->pasteboardWriterForRows({rowOfRun(run3)});
  ASSERT_NE(dragged, nullptr);
  const QByteArray payloadBytes = dragged->data(pasteboardType("ChromatogramGroupChromatograms"));
  // The span looks straight into the byte array without copying, so payloadBytes has to stay alive
  // and unchanged until decoding is done.
  const auto payload = ChromatogramGroupDragPayload::fromArchivedData(
      std::span(reinterpret_cast<const std::uint8_t*>(payloadBytes.constData()), static_cast<std::size_t>(payloadBytes.size())));
  ASSERT_TRUE(payload.has_value());
  EXPECT_EQ(payload->chromatogramGroupURI, uriOfObject(*runs));
  EXPECT_EQ(payload->chromatogramURIs, std::vector<std::string>{uriOfObject(*run3)});

  // A payload holds a group and its most runs; one beyond that is not decoded.
  const auto decoded = [](std::size_t runCount) {
    ChromatogramGroupDragPayload many{.chromatogramGroupURI = "tessivane-store://s/ChromatogramGroup/p1",
                                      .chromatogramURIs = {}};
    many.chromatogramURIs.assign(runCount, "tessivane-store://00000000-0000-0000-0000-000000000000/Chromatogram/p12345");
    const Data bytes = many.archivedData();
    return ChromatogramGroupDragPayload::fromArchivedData(bytes).has_value();
  };
  EXPECT_TRUE(decoded(ChromatogramGroupDragPayload::maximumRuns));
  EXPECT_FALSE(decoded(4 * ChromatogramGroupDragPayload::maximumRuns));
}

TEST_F(ChromatogramGroupPaneTest, MenuValidationCutAndTheAlignControl) {
  // No run has a norm protein yet, so there is nothing to reset, whereas run2's alignment to run
  // already gives the axis graph something to show.
  EXPECT_FALSE(groupDisplay().validateMenuItem(ChromatogramGroup_Display::resetNormProteinSelector));
  EXPECT_TRUE(groupDisplay().validateMenuItem(ChromatogramGroup_Display::displayAxisAlignmentSelector));
  // Control deletes every alignment and starts nothing; a plain click starts the alignment.
  groupPane->alignChromatograms(true, true);
  EXPECT_TRUE(runs->chromatogramAlignments().empty());
  EXPECT_EQ(alignmentsStarted, 0);
  // The same item was enabled a few steps earlier. With the alignments deleted it must now be
  // refused, so this check has to follow the deletion.
  EXPECT_FALSE(groupDisplay().validateMenuItem(ChromatogramGroup_Display::displayAxisAlignmentSelector));
  groupPane->alignChromatograms(false, false);
  EXPECT_EQ(alignmentsStarted, 1);
  // Cut takes the selected runs out of the group.
  groupPane->chromatogramTableController().setSelectionIndexes({rowOfRun(run3)});
  groupDisplay().cut();
  EXPECT_EQ(runs->chromatograms().size(), 2u);
  EXPECT_EQ(groupPane->chromatogramTableController().count(), 2u);
}

TEST_F(ChromatogramGroupPaneTest, ARightClickedRowIsSelectedForTheMenuAndTheTableFollowsTheGroupsRuns) {
  window->show();
  // Cell rectangles and global positions are only dependable once the window has been shown and
  // laid out, so the test stops here if it never becomes exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  RestorableTableView& table = *groupDisplay().chromatogramTable();
  const QRect cell = table.visualRect(nameCell(run3));
  QTest::mousePress(table.viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
  // The context menu event is sent by hand between press and release, and sendEvent delivers it
  // before returning, so the selection can be checked directly afterwards.
  QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, cell.center(), table.viewport()->mapToGlobal(cell.center()));
  QApplication::sendEvent(table.viewport(), &menuAsked);
  QTest::mouseRelease(table.viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
  EXPECT_EQ(groupPane->chromatogramTableController().selectionIndexes(), (std::set<std::size_t>{rowOfRun(run3)}))
      << "the menu's Delete takes the run clicked";
  // The menu is still open when sendEvent returns. It is hidden here so that an open popup does
  // not stay in the way of the steps that follow.
  for (QWidget* shown : QApplication::topLevelWidgets())
    if (auto* menu = qobject_cast<QMenu*>(shown); menu != nullptr && menu->isVisible()) menu->hide();

  // The library deletes run 3: the collection's panes are told, then the run is marked.
  arrangement->dataLibraryObjectsWillBeDeleted({run3});
  run3->setDestinedForDeletion(true);
  EXPECT_EQ(groupPane->chromatogramTableController().count(), 2u);
  for (std::size_t row = 0; row < groupPane->chromatogramTableController().count(); ++row)
    EXPECT_NE(groupPane->chromatogramAtRow(row), run3);
  groupDisplay().updateTable();
  EXPECT_EQ(groupPane->chromatogramTableController().count(), 2u) << "a run marked for deletion is not listed again";

  // A run that joins the group elsewhere (a drop on the collection's list) is listed at once.
  auto* run4 = context().insertNewObject<Chromatogram>("Chromatogram").value_or(nullptr);
  ASSERT_NE(run4, nullptr);
  runs->addChromatograms({run4});
  // No updateTable call comes before this check: the table has to notice the new member by itself.
  // Two runs were left and one joined, so the controller and the view's model must both report
  // three.
  EXPECT_EQ(groupPane->chromatogramTableController().count(), 3u);
  EXPECT_EQ(groupDisplay().tableModel()->rowCount(), 3);
}

TEST_F(ChromatogramGroupPaneTest, DropsStartTheGroupsWork) {
  // The factory returns an operation that does nothing, so the drop goes through its whole path,
  // queue included, without quantifying anything.
  services().registry<RunOperationRegistry>().registerIonQuantifier(
      [](IonQuantificationRequest request) { return std::make_shared<NoQuantification>(std::move(request)); });
  showGroup();
  // An ion group pane: accepted with its popover, and its ions are quantified in every run.
  QMimeData ions;
  ions.setData(pasteboardType("IonGroupLinkage"), QByteArray());
  const DragInfo ionDrag = dragOf(&ions, pane.get());
  EXPECT_EQ(groupDisplay().draggingEntered(ionDrag), DragOperation::link);
  EXPECT_TRUE(groupDisplay().performDragOperation(ionDrag));
  services().registry<RunOperationRegistry>().registerIonQuantifier(nullptr);

  // Rows of another group add their runs, stale URIs passed over; the group's own rows change nothing.
  auto* other = context().insertNewObject<Chromatogram>("Chromatogram").value_or(nullptr);
  // Builds the same kind of data that dragged table rows carry, for any group and any list of
  // runs. The byte array copies the archive, so the local bytes may go away when the lambda
  // returns.
  const auto rowsData = [](const std::string& groupURI, std::vector<std::string> runURIs) {
    const Data bytes = ChromatogramGroupDragPayload{.chromatogramGroupURI = groupURI, .chromatogramURIs = std::move(runURIs)}.archivedData();
    auto data = std::make_unique<QMimeData>();
    data->setData(pasteboardType("ChromatogramGroupChromatograms"),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    return data;
  };
  auto* elsewhere = context().insertNewObject<ChromatogramGroup>("ChromatogramGroup").value_or(nullptr);
  // Setting a source pane is what marks a drag as coming from this application. It is the group's
  // own display even for the foreign rows below, so own and foreign rows can only be told apart by
  // the group URI in the payload.
  const auto ofThisApplication = [&](const QMimeData* data) {
    DragInfo info = dragOf(data, nullptr);
    info.sourcePane = &groupDisplay();
    return info;
  };
  // The payload names a run that is not a member. Were its URIs acted on, that run would be added,
  // so the refusal has to come from the group URI matching the pane's own group.
  const auto own = rowsData(uriOfObject(*runs), {uriOfObject(*other)});
  EXPECT_FALSE(groupDisplay().performDragOperation(ofThisApplication(own.get())));
  // Of the three URIs one names a real run, one resolves to nothing and one names an object that
  // is not a run. Only the first may be added, which takes the group from three runs to four.
  const auto foreign = rowsData(uriOfObject(*elsewhere),
                                {uriOfObject(*other), "tessivane-store://00000000-0000-0000-0000-000000000000/Chromatogram/p7",
                                 uriOfObject(*group)});
  EXPECT_FALSE(groupDisplay().performDragOperation(dragOf(foreign.get(), nullptr)))
      << "rows dragged from another program are not read";
  EXPECT_EQ(runs->chromatograms().size(), 3u);
  EXPECT_TRUE(groupDisplay().performDragOperation(ofThisApplication(foreign.get())));
  EXPECT_EQ(runs->chromatograms().size(), 4u) << "only the run is added";

  // A reference group sets every run's references; an Option drop clears them and answers NO.
  auto* heavy = context().insertNewObject<MolecularReferenceGroup>("MolecularReferenceGroup").value_or(nullptr);
  // The dropped reference group is found through the manager given as the drag's source, whose
  // represented object is set here; the data only says what kind of drag it is.
  auto references = makeManager<DisplayPane_DisplayManager>(paneEnvironment);
  references->setRepresentedObject(RepresentedObject{.storedObject = heavy});
  QMimeData referenceData;
  referenceData.setData(pasteboardType("MolecularReferencesLinkage"), QByteArray());
  EXPECT_TRUE(groupDisplay().performDragOperation(dragOf(&referenceData, references.get())));
  for (Chromatogram* member : runs->chromatograms()) EXPECT_EQ(member->molecularReferenceGroup(), heavy);
  // The copy mask makes this an Option drop. It returns false although it has changed every run,
  // so the return value must not be read as "nothing happened".
  EXPECT_FALSE(groupDisplay().performDragOperation(dragOf(&referenceData, references.get(), DragOperation::copy)));
  for (Chromatogram* member : runs->chromatograms()) EXPECT_EQ(member->molecularReferenceGroup(), nullptr);

  // A marker group is refused without a run of parallel fragmentation.
  QMimeData markers;
  markers.setData(pasteboardType("MolecularMarkerGroupLinkage"), QByteArray());
  EXPECT_EQ(groupDisplay().draggingEntered(dragOf(&markers, references.get())), DragOperation::none);
  // A protein onto an empty group sets nothing.
  auto* empty = context().insertNewObject<ChromatogramGroup>("ChromatogramGroup").value_or(nullptr);
  groupPane->setChromatogramGroup(empty);
  QMimeData protein;
  protein.setData(pasteboardType("ProteinObjects"), QByteArray("x"));
  EXPECT_FALSE(groupDisplay().performDragOperation(dragOf(&protein, nullptr)));
}

// The group's information text, the help of the table and the text, the alignment a new alignment
// pane shows, and a search result pane dropped onto the group linking itself.
TEST_F(ChromatogramGroupPaneTest, InfoTextHelpNewAlignmentAndPeptideDropsThroughTheDraggedPane) {
  EXPECT_TRUE(groupDisplay().infoView()->toPlainText().isEmpty());
  // The text is set on the stored group and read from the view with no refresh in between, so the
  // pane has to follow the change itself. The unreadable bytes set afterwards must also clear the
  // old text, not leave it standing.
  runs->setInfo(archivedInfoText(infoTextWithHeading("Spiked standards")));
  EXPECT_TRUE(groupDisplay().infoView()->toPlainText().startsWith(QStringLiteral("Spiked standards")));
  runs->setInfo(ArchivedBytes{Data{0xff, 0x00}});
  EXPECT_TRUE(groupDisplay().infoView()->toPlainText().isEmpty()) << "unreadable text shows empty";

  // Tool tips are rebuilt by resetToolTipRects, so each change of the setting is followed by that
  // call. Both states are tried, and the second has to remove the texts that the first put in
  // place.
  ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", Value(true)).has_value());
  groupDisplay().resetToolTipRects();
  EXPECT_TRUE(groupDisplay().chromatogramTable()->toolTip().contains(QStringLiteral("Chromatogram Table")));
  EXPECT_EQ(groupDisplay().infoView()->toolTip(), QStringLiteral("Info text characterizing the group of chromatograms"));
  ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", Value(false)).has_value());
  groupDisplay().resetToolTipRects();
  EXPECT_TRUE(groupDisplay().chromatogramTable()->toolTip().isEmpty());
  EXPECT_TRUE(groupDisplay().infoView()->toolTip().isEmpty());

  // The selected run's alignment, made for it; with nothing selected, the existing one of run 2.
  groupPane->chromatogramTableController().setSelectionIndexes({rowOfRun(run3)});
  ChromatogramAlignment* made = groupDisplay().alignmentForNewAlignmentDisplay();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->alignedChromatogram(), run3);
  EXPECT_EQ(made->referenceChromatogram(), run);
  groupPane->chromatogramTableController().setSelectionIndexes({});
  ASSERT_NE(groupDisplay().alignmentForNewAlignmentDisplay(), nullptr);
  // The reference run's alignment to itself must be passed over, since it relates no two runs. The
  // check excludes that one only and does not say which of the others is chosen.
  EXPECT_NE(groupDisplay().alignmentForNewAlignmentDisplay()->alignedChromatogram(), run);
  auto* single = context().insertNewObject<ChromatogramGroup>("ChromatogramGroup").value_or(nullptr);
  ASSERT_TRUE(single->mutableChromatograms().insert(run).has_value());
  groupPane->setChromatogramGroup(single);
  EXPECT_EQ(groupDisplay().alignmentForNewAlignmentDisplay(), nullptr) << "one run: no alignment pane";
  // The pane goes back to the full group, because the links recorded below are expected to name
  // it.
  groupPane->setChromatogramGroup(runs);

  // The dragged pane is asked once the retention time question is answered; a refusal is told.
  auto* result = context().insertNewObject<DatabaseSearchResult>("DatabaseSearchResult").value_or(nullptr);
  auto searchPane = makeManager<LinkingPane>(paneEnvironment);
  searchPane->setRepresentedObject(RepresentedObject{.storedObject = result});
  QMimeData peptides;
  peptides.setData(pasteboardType("DatabaseSearchLinkage"), QByteArray());
  SheetQueue& sheets = SheetQueue::forWindow(groupDisplay().window());
  for (const int answer : {ChromatogramDropRules::staticResponse, ChromatogramDropRules::measureResponse}) {
    // The drop is accepted while its question is still open, and the search pane is asked only
    // after the sheet is answered; processEvents lets any posted follow-up run. The first pass
    // answers static and is linked with keepStatic true, the second answers measure and is refused
    // by the pane.
    EXPECT_TRUE(groupDisplay().performDragOperation(dragOf(&peptides, searchPane.get(), DragOperation::copy)));
    ASSERT_NE(sheets.currentSheet(), nullptr);
    sheets.currentSheet()->done(answer);
    QApplication::processEvents();
  }
  ASSERT_EQ(searchPane->links.size(), 2u);
  EXPECT_EQ(searchPane->links[0].group, runs);
  EXPECT_TRUE(searchPane->links[0].deleting) << "an Option drop deletes the current quantities";
  EXPECT_TRUE(searchPane->links[0].keepStatic);
  EXPECT_FALSE(searchPane->links[1].keepStatic);
  // The refusal in the second pass should have left an alert as the current sheet. The cast gives
  // null both when there is no sheet and when it is of another kind, so one assertion covers both.
  auto* told = dynamic_cast<Alert*>(sheets.currentSheet());
  ASSERT_NE(told, nullptr) << "the refused link is told on the pane's window";
  EXPECT_EQ(told->alertStyle(), Alert::Style::warning);
  EXPECT_TRUE(told->informativeText().contains(QStringLiteral("the result names another raw file")));
  EXPECT_EQ(SheetQueue::forWindow(nullptr).currentSheet(), nullptr) << "and only there";
  told->done(Alert::firstButtonReturn);
}

}  // namespace
}  // namespace tessivane::testing

namespace tessivane::testing {
namespace {

// The table's menu, opened with a right click: the pane's four items, enabled as the pane says each
// time it opens, then the items of every pane; a pick acts on the group.
TEST_F(ChromatogramGroupPaneTest, TheTablesMenuEnablesItsItemsAsItOpensAndActsOnTheGroup) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  RestorableTableView& table = *groupDisplay().chromatogramTable();
  // Returns the first visible menu among the top-level widgets, or null. An earlier menu has to be
  // hidden before the next call, or the search could return the old one with its old states.
  const auto openMenu = [&table, this]() -> QMenu* {
    const QPoint place = table.visualRect(nameCell(run3)).center();
    QContextMenuEvent asked(QContextMenuEvent::Mouse, place, table.viewport()->mapToGlobal(place));
    QApplication::sendEvent(table.viewport(), &asked);
    for (QWidget* shown : QApplication::topLevelWidgets())
      if (auto* menu = qobject_cast<QMenu*>(shown); menu != nullptr && menu->isVisible()) return menu;
    return nullptr;
  };
  const auto stateOf = [](const QMenu& menu) {
    std::vector<std::pair<QString, bool>> items;
    // Only the first four actions are compared, as further items follow them. With fewer than four
    // the list just comes out shorter, and the comparison fails without an index out of range.
    for (QAction* action : menu.actions().mid(0, 4)) items.emplace_back(action->text(), action->isEnabled());
    return items;
  };
  QMenu* menu = openMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(stateOf(*menu), (std::vector<std::pair<QString, bool>>{
                                {"Map", true}, {"Alignment View", true}, {"Time Axis Alignment", true}, {"Reset Norm-Protein", false}}));
  EXPECT_GT(menu->actions().size(), 4) << "the items of every pane follow";
  menu->hide();

  auto* identified = context().insertNewObject<ProteinID>("ProteinID").value_or(nullptr);
  run->setNormProteinID(identified);
  menu = openMenu();
  ASSERT_NE(menu, nullptr);
  // An assertion, because triggering a disabled action does nothing and the check of the norm
  // protein would then fail for a misleading reason.
  ASSERT_TRUE(menu->actions()[3]->isEnabled()) << "enabled anew as the menu opens";
  menu->actions()[3]->trigger();
  menu->hide();
  // The menu was opened on run3's row, yet it is run that is cleared: the item acts on the group,
  // not on the clicked run.
  EXPECT_EQ(run->normProteinID(), nullptr);
}

TEST_F(ChromatogramGroupPaneTest, ResetsClearBothNormProteinsAndTheAlignmentGraphIsShown) {
  auto* identified = context().insertNewObject<ProteinID>("ProteinID").value_or(nullptr);
  auto* protein = context().insertNewObject<Protein>("Protein").value_or(nullptr);
  // One run gets an identified protein and another a plain protein, so the reset passes only if it
  // clears both kinds of reference across all the runs.
  run->setNormProteinID(identified);
  run2->setNormProtein(protein);
  EXPECT_TRUE(groupDisplay().validateMenuItem(ChromatogramGroup_Display::resetNormProteinSelector));
  groupDisplay().performAction(ChromatogramGroup_Display::resetNormProteinSelector, nullptr);
  for (Chromatogram* member : runs->chromatograms()) {
    EXPECT_EQ(member->normProteinID(), nullptr);
    EXPECT_EQ(member->normProtein(), nullptr);
  }
  // Reset normalisation: the selected run loses its reference group.
  auto* heavy = context().insertNewObject<MolecularReferenceGroup>("MolecularReferenceGroup").value_or(nullptr);
  run2->setMolecularReferenceGroup(heavy);
  // Unlike the norm protein reset, this action is given a selection to work on, so run2's row has
  // to be selected before it is performed.
  groupPane->chromatogramTableController().setSelectionIndexes({rowOfRun(run2)});
  groupDisplay().performAction(ChromatogramGroup_Display::resetNormalizationSelector, nullptr);
  EXPECT_EQ(run2->molecularReferenceGroup(), nullptr);

  NotedGraphs graphs;
  GroupDisplayServices* before = GroupDisplayServices::installed();
  GroupDisplayServices::install(&graphs);
  groupDisplay().performAction(ChromatogramGroup_Display::displayAxisAlignmentSelector, nullptr);
  // The earlier services go back in before any assertion can end the test, because graphs is a
  // local object and must not stay installed after it is destroyed.
  GroupDisplayServices::install(before);
  ASSERT_EQ(graphs.contexts.size(), 1u);
  EXPECT_EQ(graphs.contexts.front().xAxisLabel, "Reference Chromatogram Time");
  EXPECT_EQ(graphs.contexts.front().yAxisLabel, "Aligned Chromatogram Time");
}

}  // namespace
}  // namespace tessivane::testing

namespace tessivane::testing {
namespace {

// Clipping to the image keeps each pixel read within bounds, and a rectangle wholly outside gives
// 0. QRect's bottom and right are inclusive, hence the <= in the loops: a top of 0 with a height
// of 10 has its bottom at 9.
int countPixels(const QImage& image, const QRect& rect, const std::function<bool(const QColor&)>& test) {
  int count = 0;
  const QRect inside = rect.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (test(image.pixelColor(x, y))) ++count;
  return count;
}

void sendMouse(QWidget& widget, QEvent::Type type, QPoint global) {
  // Qt reports the buttons still down after the event, so a release carries none, while the moves
  // of a drag carry the left button.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, widget.mapFromGlobal(global), global, Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}

// The reference run's name in red-brown and the aligned one's in bold; then the ion group pane
// dragged onto the group quantifies its ions. Kept as chromatogram-group-pane.png.
TEST_F(ChromatogramGroupPaneTest, ReferenceAndAlignedRowsStandOutAndAnIonGroupDropQuantifies) {
  int quantifications = 0;
  // The factory holds a reference to the local counter, so it is unregistered at the end of the
  // test, before the counter goes out of scope.
  services().registry<RunOperationRegistry>().registerIonQuantifier([&quantifications](IonQuantificationRequest request) {
    ++quantifications;
    return std::make_shared<NoQuantification>(std::move(request));
  });
  showGroup();
  runs->setInfo(archivedInfoText(infoTextWithHeading("Spiked standards, three runs")));
  QApplication::processEvents();
  RestorableTableView& table = *groupDisplay().chromatogramTable();
  // Cell rectangles are relative to the table's viewport but the image is of the whole window, so
  // the corner is mapped across before any pixels are counted.
  const auto cellInWindow = [&](const Chromatogram* of) {
    const QRect cell = table.visualRect(nameCell(of));
    return QRect(table.viewport()->mapTo(window.get(), cell.topLeft()), cell.size());
  };
  QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The reference colour has red near 140 and green near 23, so 140 > 73 holds with room to spare.
  // Grey or black text has nearly equal channels and does not count.
  const auto brown = [](const QColor& c) { return c.red() > c.green() + 50 && c.red() > c.blue() + 50; };
  const auto dark = [](const QColor& c) { return c.lightness() < 100; };
  EXPECT_GT(countPixels(image, cellInWindow(run), brown), 10) << "the reference run in red-brown";
  EXPECT_EQ(countPixels(image, cellInWindow(run2), brown), 0);
  // Bold strokes cover more pixels. Comparing with the plain run3 cell avoids a fixed count, which
  // would depend on the font and its size.
  EXPECT_GT(countPixels(image, cellInWindow(run2), dark), countPixels(image, cellInWindow(run3), dark))
      << "the aligned run in bold";

  if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
    // A real drag of the ion group pane onto the group pane.
    IonGroup_Display& ionPane = display();
    const QPoint from = ionPane.mapToGlobal(ionPane.rect().center());
    const QPoint to = groupDisplay().mapToGlobal(groupDisplay().rect().center());
    // The timers are set up first because exec runs its own event loop and returns only when the
    // drag is over. The moves cover the way in quarters: from (100,100) to (500,300) the first
    // lands on (200,150) and the fourth on the target, where the release makes the drop.
    QTimer::singleShot(50, window.get(), [&] {
      for (int step = 1; step <= 4; ++step) sendMouse(*window, QEvent::MouseMove, from + (to - from) * step / 4);
      sendMouse(*window, QEvent::MouseButtonRelease, to);
    });
    // With the window as context object, this timer is dropped if the window is destroyed before
    // the limit is reached.
    QTimer::singleShot(guiWaitLimitMs, window.get(), [] {  // never stay in the drag
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(QApplication::instance(), &escape);
    });
    auto* drag = new QDrag(&ionPane);
    auto data = std::make_unique<QMimeData>();
    data->setData(pasteboardType("IonGroupLinkage"), QByteArray());
    // The drag takes ownership of the mime data, hence the release. Qt also disposes of the QDrag
    // itself, so it is not deleted here.
    drag->setMimeData(data.release());
    drag->exec(Qt::CopyAction | Qt::LinkAction);
    EXPECT_EQ(quantifications, 1) << "the drop linked the ion group to the group";
    QApplication::processEvents();
    // Grabbed again so that the saved picture shows the pane after the drop; the other branch
    // keeps the image taken before it.
    image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  } else {
    // Offscreen there is no drag: the pane's drop handler is asked directly.
    QMimeData ions;
    ions.setData(pasteboardType("IonGroupLinkage"), QByteArray());
    EXPECT_TRUE(groupDisplay().performDragOperation(dragOf(&ions, pane.get())));
    EXPECT_EQ(quantifications, 1);
  }
  saveScreenshot(image, "chromatogram-group-pane");
  services().registry<RunOperationRegistry>().registerIonQuantifier(nullptr);
}

}  // namespace
}  // namespace tessivane::testing
