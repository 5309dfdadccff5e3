// The alignment pane over two runs of three ions (the reference and the aligned run of a group):
// the pairs read from the stored anchors, the archive, replacing the aligned run, the calculation,
// making and picking pairs with the mouse, the creation mode and the drops.
#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/UndoManager.h"
#include "platform/settings/UserDefaults.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/displays/chromatogram/ChromatogramGroupDragPayload.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/chromatogram/NormalizationSlider.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/drawing/DataGraphObject.h"
#include "tessivane/displays/ions/ChroGroupAlignment_Display.h"
#include "tessivane/displays/ions/ChroGroupAlignment_DisplayManager.h"
#include "tessivane/displays/ions/ChromatogramGroup_DisplayManager.h"
#include "tessivane/displays/ions/IonPaneKinds.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

using Side = AlignmentMapSide;

// Counts the key presses that reach the widget it watches.
class KeyPressCounter : public QObject {
public:
  // The count is held by reference, so it must outlive the filter. Declaring the int before the
  // counter ensures that.
  explicit KeyPressCounter(int& count) : count_(count) {}
  // Returning false lets the event go on to the watched widget, so counting does not change what
  // the keys do.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) ++count_;
    return false;
  }

private:
  int& count_;
};

// SetUp builds the stored objects, and a test then opens the pane itself, either through showPane
// when it needs layout and drawn maps or directly through makeManager when the manager is enough.
class ChroGroupAlignmentPaneTest : public MapViewWorld {
protected:
  // The base has to be set up first, since the context, the runs and the fills used below come
  // from it.
  void SetUp() override {
    MapViewWorld::SetUp();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    // The folder set at build time is a fallback: a folder already named in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
    // Encoding and decoding a pane go through this shared registry, so the kinds must be known
    // before a test archives one.
    registerIonPaneKinds(PaneKindRegistry::shared());
    useScriptedFills(100.0f, true);
    reference = threePeakRun();
    aligned = threePeakRun();
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(aligned, nullptr);
    reference->setChromatogramName("Reference run");
    aligned->setChromatogramName("Aligned run");
    group = context().insertNewObject<ChromatogramGroup>("ChromatogramGroup").value_or(nullptr);
    group->setChromatogramGroupName("Spiked");
    group->addChromatograms({reference, aligned});
    alignment = context().insertNewObject<ChromatogramAlignment>("ChromatogramAlignment").value_or(nullptr);
    // The new alignment has its two runs and the group but no transformation. It therefore counts
    // as never computed, which decides later whether it is deleted.
    alignment->setReferenceChromatogram(reference);
    alignment->setAlignedChromatogram(aligned);
    alignment->setChromatogramGroup(group);
    save();
  }
  // A sheet left open by a failed test is closed before the pane goes, first those without a
  // window and then those of the pane's window.
  void TearDown() override {
    // Closing one sheet may bring up the next in the queue, hence the loop. The limit of ten keeps
    // a sheet that will not close from hanging the run.
    for (int guard = 0; guard < 10 && SheetQueue::forWindow(nullptr).currentSheet() != nullptr; ++guard)
      SheetQueue::forWindow(nullptr).currentSheet()->done(1000);
    if (pane != nullptr && pane->view() != nullptr)
      for (int guard = 0; guard < 10 && SheetQueue::forWindow(pane->view()->window()).currentSheet() != nullptr; ++guard)
        SheetQueue::forWindow(pane->view()->window()).currentSheet()->done(1000);
    // The pane refers to stored objects of the world below it, so it is released before the base
    // takes that world down.
    pane.reset();
    MapViewWorld::TearDown();
  }

  // The pane shown in a window of its own, both maps over their whole runs.
  void showPane() {
    pane = makeManager<ChroGroupAlignment_DisplayManager>(paneEnvironment, alignment);
    // The pixel source is set before the view is shown, so the first drawing already uses the
    // fixed screen of the tests.
    for (Map_DisplayManager* map : {pane->referenceMapDisplayManager(), pane->alignedMapDisplayManager()})
      map->setScreenPixelsSource([] { return screen; });
    DisplayPane* view = pane->view();
    view->resize(760, 640);
    view->show();
    // A failed ASSERT leaves this helper but not the test that called it; the test goes on with a
    // pane that is not fully shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    for (Map_DisplayManager* map : {pane->referenceMapDisplayManager(), pane->alignedMapDisplayManager()}) {
      map->drawMap();
      // Data points can be turned into layer points once the map has its range, so the extraction
      // of one map is awaited before the next is drawn.
      ASSERT_TRUE(extractionsDone(*map));
    }
    // The anchor layers are hidden while the pane changes size. Settling at once brings them back
    // without waiting for the resize to end by itself.
    display().settleAfterResize();
    QApplication::processEvents();
  }
  ChroGroupAlignment_Display& display() { return *pane->alignmentDisplay(); }
  // Turns a data point of one map into the coordinates that pressInLayer and mouseInLayer take. A
  // point that cannot be placed fails the test but gives the origin, so the caller can go on.
  Point layerPoint(Side side, Point data) {
    const std::optional<Point> point = pane->layerPointOfDataPoint(side, data);
    EXPECT_TRUE(point.has_value());
    return point.value_or(Point{});
  }
  // Stray bytes are added after the packed records to imitate a stored array whose length is no
  // multiple of a record.
  void storeAnchors(const std::vector<AlignmentAnchor>& anchors, std::size_t strayBytes = 0) {
    Data bytes = packAlignmentAnchors(anchors);
    bytes.resize(bytes.size() + strayBytes, 0x7f);
    alignment->setAlignmentPointsArray(bytes);
  }
  // Closes the sheet in front and returns its text as "message / informative". An empty string
  // means that there was no sheet, or one that is no Alert, so comparing with a text also proves
  // that the alert appeared.
  QString answerSheet() {
    QDialog* sheet = SheetQueue::forWindow(display().window()).currentSheet();
    if (sheet == nullptr) return {};
    const auto* alert = dynamic_cast<Alert*>(sheet);
    // The text is copied before the sheet is closed, since the dialog need not exist afterwards.
    const QString text = alert != nullptr ? alert->messageText() + QStringLiteral(" / ") + alert->informativeText() : QString();
    sheet->done(1000);
    QApplication::processEvents();
    return text;
  }

  // These four are plain pointers to objects of the context. After a deletion they must not be
  // followed, which is why the tests take a ManagedObjectHandle where an object may go.
  Chromatogram* reference = nullptr;
  Chromatogram* aligned = nullptr;
  ChromatogramGroup* group = nullptr;
  ChromatogramAlignment* alignment = nullptr;
  // Empty until a test makes the pane, so TearDown checks it first.
  std::shared_ptr<ChroGroupAlignment_DisplayManager> pane;
};

// An anchor holds the point in the aligned run first and the one in the reference run second: the
// middle one pairs (405.0, 10.0) with (405.2, 10.3).
const std::vector<AlignmentAnchor> threeAnchors{{402.0, 5.0, 402.1, 5.4}, {405.0, 10.0, 405.2, 10.3}, {408.0, 15.0, 408.0, 15.6}};

TEST_F(ChroGroupAlignmentPaneTest, PairsComeFromTheStoredAnchorsAndTheArchiveKeepsTheMaps) {
  // Three records of 32 bytes and five more make 101 bytes; dividing by the record size leaves
  // three whole pairs.
  storeAnchors(threeAnchors, 5);
  pane = makeManager<ChroGroupAlignment_DisplayManager>(paneEnvironment, alignment);
  ASSERT_EQ(pane->alignmentPoints().size(), 3u) << "three whole records; the five stray bytes are no pair";
  EXPECT_EQ(pane->alignmentPoints()[1].referenceMap, (Point{405.2, 10.3}));
  EXPECT_EQ(pane->titleOfContent(), "\u25b8 Alignment: Spiked");
  // The view is not told of the new name by the test. The label below must follow the stored group
  // by itself.
  group->setChromatogramGroupName("Spiked runs");
  EXPECT_EQ(pane->view()->findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("\u25b8 Alignment: Spiked runs"));
  ASSERT_NE(pane->referenceMapDisplayManager(), nullptr);
  EXPECT_EQ(pane->referenceMapDisplayManager()->chromatogram(), reference);
  EXPECT_EQ(pane->alignedMapDisplayManager()->chromatogram(), aligned);

  // Archived: the maps come back as they were, the pairs from the store, the shift as saved.
  pane->restoreDataShift(1.5, -0.25);
  // Taking one pair away before archiving makes the sources distinguishable: three pairs after
  // decoding come from the store, two from the archive.
  pane->alignmentPoints().pop_back();
  const Data archive = PaneKindRegistry::shared().encode(*pane);
  auto restored = std::dynamic_pointer_cast<ChroGroupAlignment_DisplayManager>(paneEnvironment.decodePane(archive));
  ASSERT_NE(restored, nullptr);
  EXPECT_FALSE(restored->couldNotBeRestored());
  EXPECT_EQ(restored->alignment(), alignment);
  EXPECT_EQ(restored->alignmentPoints().size(), 3u) << "the stored anchors replace the archived pairs";
  ASSERT_NE(restored->referenceMapDisplayManager(), nullptr);
  // The same map object is expected, not merely another map of the same run.
  EXPECT_EQ(restored->referenceMapDisplayManager()->chromatogramMap(), pane->referenceMapDisplayManager()->chromatogramMap());
  EXPECT_EQ(restored->xDataShift(), 1.5);
  EXPECT_EQ(restored->yDataShift(), -0.25);

  // Without its alignment the pane is not restored; its archived pairs stay.
  ASSERT_TRUE(context().deleteObject(alignment).has_value());
  auto orphan = std::dynamic_pointer_cast<ChroGroupAlignment_DisplayManager>(paneEnvironment.decodePane(archive));
  ASSERT_NE(orphan, nullptr);
  EXPECT_TRUE(orphan->couldNotBeRestored());
  // With the alignment deleted there are no stored anchors to replace the archived pairs, so the
  // two archived ones remain.
  EXPECT_EQ(orphan->alignmentPoints().size(), 2u);
}

// The pane's flag and those of its maps are separate. Clearing goes down to the maps, or a saved
// pane would still look changed through them.
TEST_F(ChroGroupAlignmentPaneTest, ClearingThePanesChangesClearsThoseOfItsTwoMaps) {
  showPane();
  Map_DisplayManager* maps[] = {pane->referenceMapDisplayManager(), pane->alignedMapDisplayManager()};
  for (Map_DisplayManager* map : maps) map->invalidateState();
  pane->setHasChanges(true);
  // Makes sure that both maps are marked beforehand; without it the checks after clearing could
  // pass for maps that had never changed.
  EXPECT_TRUE(maps[0]->hasChanges() && maps[1]->hasChanges());
  pane->setHasChanges(false);
  EXPECT_FALSE(pane->hasChanges());
  EXPECT_FALSE(maps[0]->hasChanges());
  EXPECT_FALSE(maps[1]->hasChanges());

  // A restored pane starts unchanged, its maps too.
  const Data archive = PaneKindRegistry::shared().encode(*pane);
  auto restored = std::dynamic_pointer_cast<ChroGroupAlignment_DisplayManager>(paneEnvironment.decodePane(archive));
  ASSERT_NE(restored, nullptr);
  // The view is loaded before the flags are read, so that changes marked while building it would
  // be noticed.
  ASSERT_NE(restored->view(), nullptr);
  EXPECT_FALSE(restored->hasChanges());
  EXPECT_FALSE(restored->referenceMapDisplayManager()->hasChanges());
  EXPECT_FALSE(restored->alignedMapDisplayManager()->hasChanges());
}

TEST_F(ChroGroupAlignmentPaneTest, ReplacingTheAlignedRun) {
  pane = makeManager<ChroGroupAlignment_DisplayManager>(paneEnvironment, alignment);
  Map_DisplayManager* alignedMap = pane->alignedMapDisplayManager();
  // Both the reference run and the present aligned run are tried, because replacing by either
  // would give a pair that is already on show.
  for (Chromatogram* shown : {reference, aligned}) {
    pane->replaceAlignedChromatogramWithChromatogram(shown);
    EXPECT_EQ(pane->alignment(), alignment) << "a run already shown changes nothing";
  }
  // A run from outside joins the group with a new alignment; the former one, never computed, goes.
  Chromatogram* outside = threePeakRun();
  ASSERT_NE(outside, nullptr);
  // The former alignment is expected to be deleted, so it is watched through a handle instead of
  // the plain pointer.
  ManagedObjectHandle former(alignment);
  pane->replaceAlignedChromatogramWithChromatogram(outside);
  ChromatogramAlignment* now = pane->alignment();
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now, alignment);
  EXPECT_EQ(now->alignedChromatogram(), outside);
  EXPECT_EQ(now->referenceChromatogram(), reference);
  // The run replaced stays a member: two runs before and the new one make three.
  EXPECT_EQ(group->chromatograms().size(), 3u);
  // A deleted object may still be reachable but marked, or be gone altogether; the handle is empty
  // in the second case.
  EXPECT_TRUE(former.get() == nullptr || former.get()->isDeleted());
  EXPECT_EQ(pane->alignedMapDisplayManager(), alignedMap) << "the map managers stay";
  EXPECT_EQ(alignedMap->chromatogram(), outside);
  // A computed alignment stays when its run is replaced.
  now->setChromatogramAxisTransformation(ArchivedBytes{Data{1}});
  // This time the run already belongs to the group and is merely no longer shown. The alignment
  // left behind now has a transformation, which is what saves it from deletion.
  pane->replaceAlignedChromatogramWithChromatogram(aligned);
  EXPECT_FALSE(now->isDeleted());
  EXPECT_EQ(pane->alignment()->alignedChromatogram(), aligned);
}

// Anchors and transformation are stored or erased together, so that the stored points always
// belong to the stored curve. The number of whole pairs decides: fewer than two erase both, two
// are refused and three are enough.
TEST_F(ChroGroupAlignmentPaneTest, TheCalculationStoresOnlyWhatMatchesTheTransformation) {
  showPane();
  const Data untouched = packAlignmentAnchors(threeAnchors);
  // The content is of no interest here; the cases look at whether the transformation is still
  // present.
  const ArchivedBytes formerTransformation{Data{9, 9}};
  struct Case {
    const char* what;
    std::size_t pairs;
    bool addIncomplete;
    QString told;
    bool storedKept;
  };
  // A pair that lacks a point does not count, so two whole pairs and half a pair are refused like
  // two. One pair is no failed attempt but a request to erase.
  const Case cases[] = {
      {"two pairs are too few: nothing changes", 2, false,
       QStringLiteral("Chromatogram alignment failed / Calculating axistransformations failed since too few anchor points were submitted."),
       true},
      {"two whole pairs and one without its reference point", 2, true,
       QStringLiteral("Chromatogram alignment failed / Calculating axistransformations failed since too few anchor points were submitted."),
       true},
      {"one pair erases both", 1, false,
       QStringLiteral("Chromatogram alignment erased / Less than two alignment points submitted"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the same stored state, since an earlier one may have erased it.
    alignment->setAlignmentPointsArray(untouched);
    alignment->setChromatogramAxisTransformation(formerTransformation);
    // The case's pairs are the first ones of the list: with two, those at 402 and 405.
    pane->alignmentPoints() = anchorPairsOfAnchors(std::vector<AlignmentAnchor>(threeAnchors.begin(), threeAnchors.begin() + static_cast<std::ptrdiff_t>(c.pairs)));
    if (c.addIncomplete) pane->alignmentPoints().push_back(AnchorPair{Point{406, 12}, std::nullopt});
    // Set by hand so that finding it cleared afterwards shows that the calculation did it, even
    // when it failed.
    pane->setAnchorPointsEdited(true);
    display().calculateAxisTransformationsFromAnchorPonts();
    EXPECT_EQ(answerSheet(), c.told);
    EXPECT_FALSE(pane->anchorPointsEdited());
    EXPECT_EQ(alignment->alignmentPointsArray().has_value(), c.storedKept);
    EXPECT_EQ(alignment->chromatogramAxisTransformation().has_value(), c.storedKept);
    if (c.storedKept) {
      EXPECT_EQ(alignment->alignmentPointsArray(), untouched);
    }
  }
  // Three whole pairs and one without a point: the three are stored, 96 bytes, with a transformation.
  pane->alignmentPoints() = anchorPairsOfAnchors(threeAnchors);
  // The incomplete pair goes between the whole ones, at index 1. Leaving it out must close the gap
  // instead of ending the list there.
  pane->alignmentPoints().insert(pane->alignmentPoints().begin() + 1, AnchorPair{std::nullopt, Point{406, 12}});
  display().calculateAxisTransformationsFromAnchorPonts();
  EXPECT_EQ(answerSheet(), QStringLiteral("Chromatogram alignment successfully applied / "));
  ASSERT_TRUE(alignment->alignmentPointsArray().has_value());
  // Three records of four doubles at 8 bytes are 3 * 32 = 96 bytes; a fourth record would make
  // 128.
  EXPECT_EQ(alignment->alignmentPointsArray()->size(), 96u);
  EXPECT_TRUE(alignment->axisTransformation().has_value());
  EXPECT_EQ(pane->alignmentPoints().size(), 4u) << "the pane keeps every pair it shows";

  // The group pane dropped on a graph gives the alignment's anchors and curve in one colour.
  auto groupPane = makeManager<ChromatogramGroup_DisplayManager>(paneEnvironment, group);
  auto graph = makeManager<DataGraph_DisplayManager>(paneEnvironment);
  const std::vector<std::shared_ptr<DataGraphObject>> graphs = groupPane->dataGraphObjectsForChromatogramAlignmentsForGraph(*graph);
  // One alignment gives two graph objects, the anchors first and the curve second. The curve names
  // the anchors as its former object and shares their colour.
  ASSERT_EQ(graphs.size(), 2u);
  EXPECT_EQ(graphs[0]->dataPoints()->size(), 3u);
  EXPECT_EQ(graphs[1]->formerObject(), graphs[0]);
  EXPECT_TRUE(graphs[0]->color().has_value());
  EXPECT_EQ(graphs[1]->color(), graphs[0]->color());
}

// The steps build on each other: the fourth pair made first is still there when the second one is
// picked, so the indexes below depend on the order of the presses.
TEST_F(ChroGroupAlignmentPaneTest, PairsAreMadeAndPickedWithTheMouseAndAPickedPairComesBack) {
  storeAnchors(threeAnchors);
  showPane();
  // A press on a map outside the creation mode and off the markers is the map's.
  EXPECT_FALSE(display().pressInLayer(layerPoint(Side::aligned, {403.5, 7.0}), false));
  // A point outside both maps is not taken either, so the press stays free for other views.
  EXPECT_FALSE(display().pressInLayer(Point{-50, -50}, false));

  // Creation mode: a press in the aligned map starts, a press in the reference map completes.
  display().toggleAnchorPointsCreationMode();
  EXPECT_FALSE(pane->anchorPointCreationStateIsOff());
  // The frame is a single element kept under the name "tracking", so its presence tells whether a
  // map is framed.
  const auto framed = [this] { return display().selectionView()->managedDrawElements().count("tracking") == 1; };
  display().mouseInLayer(layerPoint(Side::reference, {404.0, 9.0}), false);
  EXPECT_TRUE(framed()) << "the map under the mouse is framed";
  display().mouseInLayer(Point{-50, -50}, false);
  EXPECT_FALSE(framed());
  // The first press sets one end in the aligned map. From here the pair is unfinished and the
  // other map is the place to end it.
  EXPECT_TRUE(display().pressInLayer(layerPoint(Side::aligned, {406.0, 12.0}), false));
  EXPECT_TRUE(framed()) << "the map where the pair must end stays framed";
  EXPECT_TRUE(display().isMakingPair());
  EXPECT_TRUE(pane->anchorPointsEdited());
  EXPECT_EQ(display().selectionView()->drawElements().size(), 1u) << "the curve follows the mouse";
  EXPECT_TRUE(display().pressInLayer(layerPoint(Side::reference, {406.5, 12.5}), false));
  EXPECT_FALSE(display().isMakingPair());
  EXPECT_TRUE(pane->anchorPointCreationStateIsOff()) << "one pair per pass of the mode";
  ASSERT_EQ(pane->alignmentPoints().size(), 4u);
  // The pressed point goes from data to layer coordinates and back, so it is compared within a
  // small margin; the time axis gets a wider one than the m/z axis.
  EXPECT_NEAR(pane->alignmentPoints()[3].alignmentMap->x, 406.0, 0.05);
  EXPECT_NEAR(pane->alignmentPoints()[3].referenceMap->y, 12.5, 0.1);
  EXPECT_EQ(display().infoView()->drawElements().size(), 4u);

  // A press on a marker takes its pair apart; ending outside the other map puts it back in place.
  const AnchorPair second = pane->alignmentPoints()[1];
  // The press lands on the marker in the reference map, so that end comes loose while the end in
  // the aligned map stays fixed.
  EXPECT_TRUE(display().pressInLayer(layerPoint(Side::reference, *second.referenceMap), false));
  EXPECT_EQ(pane->alignmentPoints().size(), 3u);
  EXPECT_FALSE(pane->anchorPointCreationStateIsOff());
  EXPECT_TRUE(display().pressInLayer(layerPoint(Side::aligned, {404.0, 9.0}), false)) << "the start map: no pair";
  ASSERT_EQ(pane->alignmentPoints().size(), 4u);
  // The pair returns to index 1 and not to the end, with both points exactly as before, since no
  // coordinate was converted anew.
  EXPECT_EQ(pane->alignmentPoints()[1], second);

  // Picked and placed anew: the clicked end moves, the other stays.
  EXPECT_TRUE(display().pressInLayer(layerPoint(Side::reference, *second.referenceMap), false));
  // This press ends in the map of the loose end, so a new pair is made. It is added at the end, at
  // index 3.
  EXPECT_TRUE(display().pressInLayer(layerPoint(Side::reference, {405.0, 11.0}), false));
  ASSERT_EQ(pane->alignmentPoints().size(), 4u);
  // The fixed end is compared exactly: it must be taken over from the picked pair and not computed
  // from the screen.
  EXPECT_EQ(pane->alignmentPoints()[3].alignmentMap, second.alignmentMap);
  EXPECT_NEAR(pane->alignmentPoints()[3].referenceMap->y, 11.0, 0.1);

  // Other key equivalents do not reach the pane's views while the mode is on.
  display().toggleAnchorPointsCreationMode();
  int keysSeen = 0;
  DisplayPane* map = pane->referenceMapDisplayManager()->viewIfLoaded();
  ASSERT_NE(map, nullptr);
  // The map must lie inside the display, or a key that does not arrive would prove nothing about
  // the mode.
  ASSERT_TRUE(display().isAncestorOf(map));
  KeyPressCounter counter(keysSeen);
  map->installEventFilter(&counter);
  // Qt reports the Command key of macOS as ControlModifier, so this is the select-all equivalent
  // there as well.
  QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
  // sendEvent delivers at once and returns when the event is handled, so the count can be read
  // directly after it.
  QApplication::sendEvent(map, &selectAll);
  EXPECT_EQ(keysSeen, 0);
  QKeyEvent plain(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  QApplication::sendEvent(map, &plain);
  EXPECT_EQ(keysSeen, 1) << "keys without the command modifier go on";

  // Escape ends the mode; deleting all pairs marks them edited.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&display(), &escape);
  EXPECT_TRUE(pane->anchorPointCreationStateIsOff());
  // Making and picking pairs has already set the flag. It is cleared here so that the next check
  // sees the effect of the deletion alone.
  pane->setAnchorPointsEdited(false);
  display().deleteAllAnchorPoints();
  EXPECT_TRUE(pane->alignmentPoints().empty());
  EXPECT_TRUE(pane->anchorPointsEdited());
}

// The maps share their range through a link that also carries the shift. The second half drops
// first a map pane and then rows of the group.
TEST_F(ChroGroupAlignmentPaneTest, ShiftMapsAndDropsOfMapsAndRows) {
  showPane();
  Map_DisplayManager& referenceMap = *pane->referenceMapDisplayManager();
  Map_DisplayManager& alignedMap = *pane->alignedMapDisplayManager();
  // Just the aligned map is told to draw; the reference map has to follow through the link, so
  // both extractions are awaited.
  alignedMap.drawMapFromXToXFromYToY(402, 408, 5, 15);
  ASSERT_TRUE(extractionsDone(alignedMap));
  ASSERT_TRUE(extractionsDone(referenceMap));
  EXPECT_EQ(referenceMap.displayedDataBounds(), alignedMap.displayedDataBounds()) << "the linked maps follow each other";
  // The number of fills so far is the measure for whether the next call draws anything.
  const std::size_t fills = fillCount();
  pane->setXDataShift(0.0);
  EXPECT_EQ(fillCount(), fills) << "no shift over equal ranges draws nothing";
  // Number parsers commonly accept "nan" as a valid number, so a successful conversion is not
  // enough to take the shift.
  display().xShiftField()->setText(QStringLiteral("nan"));
  display().shiftFieldEdited(display().xShiftField());
  EXPECT_EQ(pane->xDataShift(), 0.0) << "a shift that is no number is refused";
  pane->setYDataShift(1.0);
  ASSERT_TRUE(extractionsDone(referenceMap));
  // The reference range starts at the aligned one less the shift: with 1.0 and a start of 5 it
  // begins at 4.
  EXPECT_NEAR(referenceMap.displayedDataBounds().y, alignedMap.displayedDataBounds().y - 1.0, 0.01);
  ASSERT_NE(pane->mapCoordinateLink(), nullptr);
  EXPECT_EQ(Map_DisplayManager::coordinateShiftOfLink(*pane->mapCoordinateLink()), (Point{0.0, 1.0}));

  // A map pane of the reference run is refused with its message; one of another run replaces.
  auto mapOf = [this](Chromatogram* run) {
    auto map = makeManager<Map_DisplayManager>(paneEnvironment, std::string(Map_DisplayManager::mapNib), run);
    map->setScreenPixelsSource([] { return screen; });
    return map;
  };
  QMimeData mapData;
  // The payload is empty because the dropped map is found through sourceManager; the type alone
  // marks the drag as a map.
  mapData.setData(pasteboardType("MapLinkage"), QByteArray());
  auto referencePane = mapOf(reference);
  DragInfo drop;
  drop.mimeData = &mapData;
  drop.sourceManager = referencePane.get();
  // The refusal is silent while hovering; the message comes with the drop itself.
  EXPECT_EQ(display().draggingEntered(drop), DragOperation::none);
  EXPECT_FALSE(display().performDragOperation(drop));
  EXPECT_EQ(answerSheet(), QStringLiteral("The dropped chromatogram is identical with the reference chromatogram. / "));
  {
    // While the command is alive, the same refusal becomes its error and no sheet opens. The
    // braces end the command, so the later drops speak to the user again.
    ScriptCommand command("linkView", delegate_);
    EXPECT_FALSE(display().performDragOperation(drop));
    EXPECT_EQ(command.scriptErrorNumber(), -10000);
    EXPECT_EQ(command.scriptErrorString(), "The dropped chromatogram is identical with the reference chromatogram.");
    EXPECT_EQ(SheetQueue::forWindow(display().window()).currentSheet(), nullptr) << "a script is told, not the user";
  }

  // Rows of the group: only its own runs count; a run already shown gives the message.
  Chromatogram* third = threePeakRun();
  // The third run belongs to the group but is not shown, so it can be dropped. The stranger stays
  // outside the group and must be ignored.
  group->addChromatogramsObject(third);
  Chromatogram* stranger = threePeakRun();
  // Packs the identifiers of a group and its runs as dragged rows do. The result owns the data
  // while DragInfo holds a plain pointer, so it must live until the drop is done.
  const auto rows = [](const std::string& groupURI, std::vector<std::string> runURIs) {
    const Data bytes = ChromatogramGroupDragPayload{.chromatogramGroupURI = groupURI, .chromatogramURIs = std::move(runURIs)}.archivedData();
    auto data = std::make_unique<QMimeData>();
    data->setData(pasteboardType("ChromatogramGroupChromatograms"),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    return data;
  };
  // The stranger is ignored, which leaves the aligned run; as it is already shown, the drop ends
  // with the message and not in silence.
  const auto shownOnly = rows(uriOfObject(*group), {uriOfObject(*aligned), uriOfObject(*stranger)});
  // Starting afresh also clears the source manager of the map drop, which would otherwise still be
  // set for the rows.
  drop = DragInfo{};
  drop.mimeData = shownOnly.get();
  EXPECT_EQ(display().draggingEntered(drop), DragOperation::none) << "rows dragged from another program are not read";
  // With a source pane the drag is known to come from this program, and the same data is now
  // accepted.
  drop.sourcePane = &display();
  EXPECT_EQ(display().draggingEntered(drop), DragOperation::link);
  EXPECT_FALSE(display().performDragOperation(drop));
  EXPECT_EQ(answerSheet(), QStringLiteral("The chromatogram dropped is already displayed. / "));
  const auto withThird = rows(uriOfObject(*group), {uriOfObject(*third)});
  drop.mimeData = withThird.get();
  EXPECT_TRUE(display().performDragOperation(drop));
  EXPECT_EQ(pane->alignment()->alignedChromatogram(), third);
  // The run itself belongs to the right group, so it is the group's identifier alone that makes
  // the drop fail.
  const auto foreign = rows("tessivane-store://00000000-0000-0000-0000-000000000000/ChromatogramGroup/p1", {uriOfObject(*aligned)});
  drop.mimeData = foreign.get();
  EXPECT_FALSE(display().performDragOperation(drop));
  EXPECT_EQ(SheetQueue::forWindow(display().window()).currentSheet(), nullptr) << "rows of another group: refused silently";
}

TEST_F(ChroGroupAlignmentPaneTest, TheModeRetitlesTheMenuSmallPanesHideTheAnchorsAndCuttingKeepsComputedAlignments) {
  showPane();
  QMenu view(QStringLiteral("View"));
  // The menu is not handed to the pane. The display has to find the item by itself and give it the
  // title for the mode, then the former one.
  QAction* item = view.addAction(QStringLiteral("Create New Anchor Points"));
  display().toggleAnchorPointsCreationMode();
  EXPECT_EQ(item->text(), QStringLiteral("Exit Anchor Point Creation"));
  display().toggleAnchorPointsCreationMode();
  EXPECT_EQ(item->text(), QStringLiteral("Create New Anchor Points"));

  // The setting is read when the tool tips are set up again, so resetToolTipRects has to follow
  // each change.
  ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", Value(false)).has_value());
  display().resetToolTipRects();
  EXPECT_TRUE(findByTag(&display(), createAnchorsControlTag)->toolTip().isEmpty());
  EXPECT_FALSE(display().xShiftField()->toolTip().isEmpty()) << "the shift fields keep theirs";
  ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", Value(true)).has_value());
  display().resetToolTipRects();
  EXPECT_EQ(findByTag(&display(), deleteAnchorsControlTag)->toolTip(), QStringLiteral("Deletes all current anchor points."));

  // The two heights lie on either side of the limit below which the anchors are hidden: 180 is too
  // low, 201 is enough.
  for (const auto& [height, shown] : {std::pair{180, false}, std::pair{201, true}}) {
    pane->view()->resize(760, height);
    // The resize has to be processed first, since it is what hides the layers; settling then
    // decides by the new height.
    QApplication::processEvents();
    EXPECT_FALSE(display().anchorLayersShown()) << "hidden while resized";
    display().settleAfterResize();
    EXPECT_EQ(display().anchorLayersShown(), shown) << height;
  }

  // The copy look hides the selection layers and staining controls; undo shows them again.
  UndoManager undo;
  QWidget* slider = pane->alignedMapDisplay()->viewOfMap()->normalizationSlider();
  // Undoing must bring back the former state and not simply show the slider, so that state is
  // noted before the change.
  const bool sliderShown = slider->isVisible();
  display().prepareViewForCopyWithUndo(undo);
  EXPECT_FALSE(display().selectionView()->isVisible());
  EXPECT_FALSE(slider->isVisible());
  while (undo.canUndo()) undo.undo();
  EXPECT_TRUE(display().selectionView()->isVisible());
  EXPECT_EQ(slider->isVisible(), sliderShown);

  // Cut: the pane's maps go; a computed alignment stays, one never computed goes with its run.
  alignment->setChromatogramAxisTransformation(ArchivedBytes{Data{1}});
  // Cutting deletes the pane's map, so it is followed through a handle.
  ManagedObjectHandle referenceMap(pane->referenceMapDisplayManager()->chromatogramMap());
  display().cut();
  EXPECT_TRUE(referenceMap.get() == nullptr || referenceMap.get()->isDeleted());
  EXPECT_FALSE(alignment->isDeleted());
  // Without a transformation the alignment counts as never computed again, and a second pane over
  // the same alignment can show the other outcome.
  alignment->setChromatogramAxisTransformation(std::nullopt);
  auto second = makeManager<ChroGroupAlignment_DisplayManager>(paneEnvironment, alignment);
  second->view();
  // The pane is told before the run is deleted, so it can still reach the run and the alignment
  // while it cleans up.
  second->dataLibraryObjectsWillBeDeleted({aligned});
  EXPECT_TRUE(alignment->isDeleted()) << "a run about to be deleted takes the pane, and the uncomputed alignment";
}

// Counts the pixels in the rectangle that are not the same in both images. The rectangle is
// clipped to the first image, so both must have the same size; one lying wholly outside gives 0.
int differingPixels(const QImage& with, const QImage& without, const QRect& rect) {
  int count = 0;
  const QRect inside = rect.intersected(with.rect());
  // The right and bottom edges of a QRect are its last pixels, so the loops include them.
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (with.pixel(x, y) != without.pixel(x, y)) ++count;
  return count;
}

// Two pairs, then a third made by real presses in the aligned map and in the reference map; each
// marker shows at its computed rectangle with its line. Kept as alignment-pane.png.
TEST_F(ChroGroupAlignmentPaneTest, AThirdPairIsMadeWithTheMouseAndEveryPairIsDrawn) {
  // The middle anchor is left out to keep the centre of both maps free for the new pair.
  storeAnchors({threeAnchors[0], threeAnchors[2]});
  showPane();
  QWidget& view = *pane->view();
  // Presses like a user, through the map view and not through pressInLayer, so the way from the
  // widget's event to the pane is tested too.
  const auto pressAt = [this](Side side, Point data) {
    Map_Display* map = side == Side::aligned ? pane->alignedMapDisplay() : pane->referenceMapDisplay();
    MapView& mapView = *map->viewOfMap();
    const QPointF inView = mapView.dataToViewTransformation().map(QPointF(data.x, data.y));
    // The transformation counts y from the bottom and widgets count it from the top, so y is taken
    // from the height.
    const QPoint at(qRound(inView.x()), qRound(mapView.height() - inView.y()));
    // The move comes first so that the pane has seen the pointer over this map before the button
    // goes down.
    QTest::mouseMove(&mapView, at);
    QTest::mouseClick(&mapView, Qt::LeftButton, Qt::NoModifier, at);
  };
  display().performAction(ChroGroupAlignment_Display::toggleAnchorPointsCreationModeSelector, nullptr);
  pressAt(Side::aligned, {405.0, 10.0});
  EXPECT_TRUE(display().isMakingPair());
  pressAt(Side::reference, {405.3, 10.6});
  EXPECT_FALSE(display().isMakingPair());
  ASSERT_EQ(pane->alignmentPoints().size(), 3u) << "the presses made a third pair";
  QApplication::processEvents();

  // Both pictures are brought to the same format, so their pixel values can be compared directly.
  const QImage with = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The second picture lacks this one layer. Whatever differs was drawn by it, and the maps
  // beneath cancel out.
  display().infoView()->hide();
  const QImage without = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  display().infoView()->show();
  const auto widgetRect = [this](const Rect& layerRect) {
    return display().infoView()->widgetRectFromView(layerRect).toAlignedRect();
  };
  for (const AnchorPair& pair : pane->alignmentPoints()) {
    const Point referenceEnd = layerPoint(Side::reference, *pair.referenceMap);
    const Point alignedEnd = layerPoint(Side::aligned, *pair.alignmentMap);
    for (const Point end : {referenceEnd, alignedEnd})
      EXPECT_GT(differingPixels(with, without, widgetRect(anchorMarkerRect(end))), 8) << "a marker at " << end.x << ", " << end.y;
    // The line does not run from point to point but between the ends this function gives, so its
    // middle is computed from those.
    const AnchorLine line = anchorLine(referenceEnd, alignedEnd);
    // The middle is (from + to) / 2 on both axes. The square of 3 by 3 around it allows for
    // rounding and a thin line, and one changed pixel is enough.
    const Point middle{(line.from.x + line.to.x) / 2.0, (line.from.y + line.to.y) / 2.0};
    EXPECT_GT(differingPixels(with, without, widgetRect(Rect{middle.x - 1.5, middle.y - 1.5, 3.0, 3.0})), 0)
        << "the line through " << middle.x << ", " << middle.y;
  }
  // The picture with the anchor layer is the one kept, taken before the layer was hidden.
  saveScreenshot(with, "alignment-pane");
}

}  // namespace
}  // namespace tessivane::testing
