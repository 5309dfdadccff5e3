// Tests of a run's map pane in a data collection: made by the display factory for a run, described
// by its run, its tool tips, overlays composed at paint time, saved and read back (entries that are
// no map left out), dropped when their runs go, the overlays' controls, colours and history, runs
// dropped on from a run group, and the pasteboard item that names the map.
#include <QtCore/QMimeData>
#include <QtGui/QImage>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramMap.h"
#include "tessivane/displays/chromatogram/ChromatogramGroupDragPayload.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapOverlayControls.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"
#include "tessivane/displays/chromatogram/NormalizationSlider.h"
#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/drawing/ColorManager.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane::testing {
namespace {

// Collects the steps the tests share: a pane made by the display factory as for a user's run,
// overlays made directly, saved run groups, and drags as a group's pane would write them. Tests
// call useScriptedFills() before a map is made or shown, and the fixture's helpers wait for
// extractions only in shown().
class ChromatogramMapPaneTest : public MapViewWorld {
protected:
  std::shared_ptr<ChromatogramMap_DisplayManager> madeByTheFactory(Chromatogram* run) {
    // No view type is named, so the factory has to choose the pane from the kind of stored object
    // alone.
    auto made = paneEnvironment.newPaneForDataObject(RepresentedObject{.storedObject = run}, {});
    auto map = std::dynamic_pointer_cast<ChromatogramMap_DisplayManager>(made);
    EXPECT_NE(map, nullptr) << "a run without a view type gets the chromatogram map pane";
    if (map != nullptr) map->setScreenPixelsSource([] { return screen; });
    return map;
  }

  // Shows the pane at a fixed size and returns once its extractions are done. Pixel positions used
  // by the tests, such as (5, 495) beside the map, depend on these 800 by 500 pixels. The result
  // is null if the manager's view is of another kind.
  ChromatogramMap_Display* shown(ChromatogramMap_DisplayManager& map) {
    auto* pane = dynamic_cast<ChromatogramMap_Display*>(map.view());
    EXPECT_NE(pane, nullptr);
    if (pane == nullptr) return nullptr;
    pane->resize(800, 500);
    pane->show();
    EXPECT_TRUE(extractionsDone(map));
    return pane;
  }

  // A bare manager marked as an overlay. It belongs to no pane until a test hands it over with
  // setOverlays, which lets tests set its image and alpha by hand.
  std::shared_ptr<MapView_DisplayManager> overlayOf(Chromatogram* run) {
    auto overlay = newManager(run);
    overlay->setIsOverlay(true);
    return overlay;
  }

  ChromatogramGroup* savedGroup(const std::vector<Chromatogram*>& runs) {
    auto* group = *context().insertNewObject<ChromatogramGroup>("ChromatogramGroup");
    group->addChromatograms(runs);
    save();
    return group;
  }

  // A drag of runs out of a run group, as the group's pane writes it.
  static std::unique_ptr<QMimeData> groupDrag(const std::string& groupURI, const std::vector<Chromatogram*>& runs) {
    ChromatogramGroupDragPayload payload{.chromatogramGroupURI = groupURI, .chromatogramURIs = {}};
    // Runs travel as URIs and not as pointers, so a test can also name an object that the store
    // does not hold.
    for (Chromatogram* run : runs) payload.chromatogramURIs.push_back(uriOfObject(*run));
    const Data bytes = payload.archivedData();
    auto data = std::make_unique<QMimeData>();
    // This QByteArray constructor copies the bytes, so the drag data stays valid after payload and
    // bytes go out of scope.
    data->setData(pasteboardType(ChromatogramGroupDragPayload::pasteboardTypeName),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    return data;
  }

  // A drag of this application, from a widget of the group's pane.
  DragInfo dragOf(const QMimeData* data) {
    DragInfo info;
    // Only the pointer is kept, so the drag data must live as long as the DragInfo is used. Where
    // a test passes dragOf(groupDrag(...).get()), the temporary lasts to the end of that full
    // expression, which covers the call that reads it.
    info.mimeData = data;
    // A source widget marks the drag as coming from this application. Drag events sent without one
    // stand for another program, and the pane refuses those.
    info.sourcePane = &groupTable_;
    return info;
  }

  // Gives an empty string when the pane has no popover, when it is hidden, or when it holds no
  // label. Comparing with QString() therefore checks that no info is showing.
  static QString popoverText(const DisplayPane& pane) {
    const QWidget* popover = pane.infoPopover();
    const auto* label = popover != nullptr && popover->isVisible() ? popover->findChild<QLabel*>() : nullptr;
    return label != nullptr ? label->text() : QString();
  }

  // Stands in for the group's pane as the source of drags; the tests use only its address.
  QWidget groupTable_;
};

// Starts from nothing but the run: the factory picks the pane, and the pane then has to name that
// run as its data object, in its creation info and in its descriptive text.
TEST_F(ChromatogramMapPaneTest, ARunOpensAsAMapPaneDescribedByItsRun) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  run->setChromatogramName("Serum 4");
  useScriptedFills();
  auto map = madeByTheFactory(run);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->nibName(), ChromatogramMap_DisplayManager::chromatogramMapNib);
  ChromatogramMap_Display* pane = shown(*map);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->dataObject(), run);
  EXPECT_EQ(pane->creationInfo().dataObject.storedObject.get(), run);
  EXPECT_TRUE(pane->creationInfo().context.empty());
  EXPECT_EQ(pane->info(), "Displayed:Chromatogram, name: Serum 4");
  EXPECT_FALSE(map->hasMSMSChromatogramMenu());
}

TEST_F(ChromatogramMapPaneTest, ToolTipsOverTheMapAndItsStainingControlsOnlyWithInfoMessages) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto map = madeByTheFactory(run);
  ASSERT_NE(map, nullptr);
  ChromatogramMap_Display* pane = shown(*map);
  ASSERT_NE(pane, nullptr);
  MapView* view = pane->viewOfMap();
  // Tool tips are looked up by position, so the staining fields and slider are revealed before the
  // test asks at their centres.
  view->setStainingControlsRevealed(true);
  // Translates a widget's centre into the pane's coordinates, the ones toolTipAt is asked in.
  const auto centreOf = [pane](const QWidget* widget) {
    return QPointF(widget->mapTo(pane, widget->rect().center()));
  };
  // The standard defaults are shared beyond this test, so the present setting is kept and written
  // back in the last step.
  const bool before = UserDefaults::standard().boolForKey("displayInfoMessages");
  ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", Value(true)).has_value());
  EXPECT_EQ(pane->toolTipAt(centreOf(view->upperNormalizationField())),
            QString::fromUtf8(ChromatogramMap_Display::upperFieldToolTip.data()));
  EXPECT_EQ(pane->toolTipAt(centreOf(view->lowerNormalizationField())),
            QString::fromUtf8(ChromatogramMap_Display::lowerFieldToolTip.data()));
  EXPECT_EQ(pane->toolTipAt(centreOf(view->normalizationSlider())),
            QStringLiteral("See \"Assistant: Staining Slider\" for actions"));
  EXPECT_EQ(pane->toolTipAt(QPointF(pane->mapDisplayRegion().center())),
            QStringLiteral("See \"Assistant: Map\" for actions"));
  // The point is in the bottom left corner of the 800 by 500 pane, outside the map region. It is
  // asked while info messages are still on, so the empty answer is due to the place and not to the
  // setting.
  EXPECT_TRUE(pane->toolTipAt(QPointF(5, 495)).isEmpty()) << "beside the map";
  ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", Value(false)).has_value());
  EXPECT_TRUE(pane->toolTipAt(QPointF(pane->mapDisplayRegion().center())).isEmpty());
  ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", Value(before)).has_value());
}

// Compares the same pixel of the map view under changing overlays. The overlay's image is set by
// hand to a plain red, so the blend can be worked out from the red channel alone.
TEST_F(ChromatogramMapPaneTest, OverlaysAreDrawnOverTheMapAtTheirAlphaWhenThePaneIsPainted) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto map = madeByTheFactory(run);
  ASSERT_NE(map, nullptr);
  ASSERT_NE(shown(*map), nullptr);
  MapView* view = map->mapView();
  const QPoint probe(view->width() / 2, view->height() / 2);
  // Grabbed before any overlay exists; the expected values below are measured against this colour.
  const QRgb base = view->grab().toImage().pixel(probe);

  QImage red(10, 10, QImage::Format_RGBA8888);
  red.fill(QColor(255, 0, 0));
  auto overlay = overlayOf(run);
  overlay->setMapImage(red);
  struct Case {
    double alpha;
    int expectedRed;
  };
  // Alpha 0 leaves the map's red, alpha 1 gives 255, and alpha 0.5 gives the mean of the two: a
  // base red of 101 would become (101 + 255) / 2 = 178. The tolerance of 3 leaves room for
  // rounding.
  for (const Case& c : {Case{0.0, qRed(base)}, Case{1.0, 255}, Case{0.5, (qRed(base) + 255) / 2}}) {
    overlay->setAlpha(c.alpha);
    // Handing over the list again after the change of alpha composes the picture anew, so each
    // grab shows the alpha of its own case.
    map->setOverlays({overlay});
    const QRgb painted = view->grab().toImage().pixel(probe);
    EXPECT_NEAR(qRed(painted), c.expectedRed, 3) << "alpha " << c.alpha;
  }
  // A composition without the overlays shows the map alone until the next one with them.
  map->newImageFromSource(*map, true);
  // The second argument asks for a composition without overlays, although the manager still holds
  // one. The call after it comes from that overlay and brings it back, still at the 0.5 left by
  // the last case.
  EXPECT_EQ(view->grab().toImage().pixel(probe), base);
  map->newImageFromSource(*overlay);
  EXPECT_NEAR(qRed(view->grab().toImage().pixel(probe)), (qRed(base) + 255) / 2, 3);
  // Another controller's image composes nothing.
  auto stranger = overlayOf(run);
  // Emptying the list first makes the expected picture the plain map again, and the stranger's
  // image must not change that.
  map->setOverlays({});
  map->newImageFromSource(*stranger);
  EXPECT_EQ(view->grab().toImage().pixel(probe), base);
}

// Gives the same image to both kinds of manager, a plain map pane and a run's map pane, and
// requires them to differ in whether this counts as a change to be saved.
TEST_F(ChromatogramMapPaneTest, ANewMapImageIsAChangeOfAMapPaneButNotOfARunsMapPane) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  QImage image(4, 4, QImage::Format_RGBA8888);
  image.fill(Qt::blue);
  auto runsMap = madeByTheFactory(run);
  ASSERT_NE(runsMap, nullptr);
  auto plainMap = makeManager<Map_DisplayManager>(paneEnvironment, std::string(Map_DisplayManager::mapNib), run);
  // The two managers are cast to their common base so that one loop can treat them alike.
  for (MapView_DisplayManager* map : {static_cast<MapView_DisplayManager*>(runsMap.get()),
                                      static_cast<MapView_DisplayManager*>(plainMap.get())}) {
    // Cleared first, so that a flag found afterwards can come only from setMapImage.
    map->setHasChanges(false);
    map->setMapImage(image);
  }
  EXPECT_FALSE(runsMap->hasChanges());
  EXPECT_TRUE(plainMap->hasChanges());
}

// Works in two parts: a plain save and restore through the registry, then an archive put together
// by hand whose overlay list holds entries that the normal encoding would not write.
TEST_F(ChromatogramMapPaneTest, OverlaysComeBackFromSavedStateAndEntriesThatAreNoMapAreLeftOut) {
  Chromatogram* run = threePeakRun();
  Chromatogram* other = threePeakRun();
  ASSERT_TRUE(run != nullptr && other != nullptr);
  useScriptedFills();
  auto map = madeByTheFactory(run);
  ASSERT_NE(map, nullptr);
  auto first = overlayOf(other);
  // A value that differs between the two overlays, so the restored list shows that order and alpha
  // were both kept.
  first->setAlpha(0.3);
  map->setOverlays({first, overlayOf(run)});
  const Data saved = PaneKindRegistry::shared().encode(*map);
  auto restored = std::dynamic_pointer_cast<ChromatogramMap_DisplayManager>(paneEnvironment.decodePane(saved));
  ASSERT_NE(restored, nullptr);
  ASSERT_EQ(restored->overlays().size(), 2u);
  EXPECT_DOUBLE_EQ(restored->overlays()[0]->alpha(), 0.3);
  EXPECT_TRUE(restored->overlays()[0]->isOverlay());
  EXPECT_EQ(restored->overlays()[0]->chromatogram(), other);
  // Restoring must not mark the pane as changed, although it fills in overlays along the way.
  EXPECT_FALSE(restored->hasChanges());

  // Saved overlays that are a map pane of another kind, or bytes that decode to nothing.
  KeyedArchiver archiver;
  // The qualified call writes only the base class's state, leaving out the overlays, so that the
  // test can store a list of its own under overlaysKey.
  map->Map_DisplayManager::encodeState(archiver);
  // The class name and version are written by hand because this archive does not go through
  // PaneKindRegistry::encode, and decodePane has to recognise the kind of pane from the archive.
  archiver.encodeString(PaneKindRegistry::classKey, ChromatogramMap_DisplayManager::className);
  archiver.encodeInteger(PaneKindRegistry::versionKey, 1);
  // One good overlay, the archive of a whole run's map pane, three bytes that are no archive, and
  // a string where data belongs. Only the first may survive, so four entries give one overlay.
  ArchiveValue::Array entries{ArchiveValue(PaneKindRegistry::shared().encode(*first)),
                              ArchiveValue(PaneKindRegistry::shared().encode(*map)),
                              ArchiveValue(Data{1, 2, 3}), ArchiveValue(std::string("no map"))};
  archiver.encodeValue(ChromatogramMap_DisplayManager::overlaysKey, ArchiveValue(std::move(entries)));
  auto partly =
      std::dynamic_pointer_cast<ChromatogramMap_DisplayManager>(paneEnvironment.decodePane(archiver.encodedData()));
  ASSERT_NE(partly, nullptr);
  // Bad entries cost only themselves: the pane as a whole still counts as restored.
  EXPECT_FALSE(partly->couldNotBeRestored());
  ASSERT_EQ(partly->overlays().size(), 1u) << "only the map overlay is kept";
  EXPECT_EQ(partly->overlays()[0]->chromatogram(), other);
}

// Tells the manager about deletions directly, without deleting anything from the store, so only
// its own handling of the list is tested.
TEST_F(ChromatogramMapPaneTest, DeletingARunDropsExactlyItsOverlays) {
  Chromatogram* run = threePeakRun();
  Chromatogram* other = threePeakRun();
  ASSERT_TRUE(run != nullptr && other != nullptr);
  useScriptedFills();
  auto map = madeByTheFactory(run);
  ASSERT_NE(map, nullptr);
  auto ofOther = overlayOf(other);
  auto ofRun = overlayOf(run);
  map->setOverlays({ofOther, ofRun});
  map->dataLibraryObjectsWillBeDeleted({other});
  // The lists hold shared pointers, so this compares identity: the remaining overlay has to be the
  // same manager as before and not a rebuilt one.
  EXPECT_EQ(map->overlays(), ChromatogramMap_DisplayManager::Overlays{ofRun});
  map->dataLibraryObjectsWillBeDeleted({run});
  EXPECT_EQ(map->overlays(), ChromatogramMap_DisplayManager::Overlays{})
      << "an overlay of the pane's own run goes as well; the pane itself is its collection's to remove";
}

// The names on the overlay menu, top to bottom.
QStringList menuTitles(const MapOverlayControls& controls) {
  QStringList titles;
  for (const QAction* item : controls.menuButton()->menu()->actions()) titles.push_back(item->text());
  return titles;
}

// Brings a colour of the user's stack into the type of basicMapColor(), alpha included, so the two
// can be compared for equality.
PixelColor pixelColorOf(const QColor& colour) {
  return PixelColor{static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
                    static_cast<std::uint8_t>(colour.blue()), static_cast<std::uint8_t>(colour.alpha())};
}

// Follows a stack of overlays through its life: adding two, bringing the lower one to the top from
// the menu, cutting both, and adding one again. At each step the controls must be bound to the
// topmost overlay, or be absent when there is none.
TEST_F(ChromatogramMapPaneTest, OverlaysOfOtherRunsGetColoursFromTheStackAndControlsOnTheTopmost) {
  Chromatogram* run = threePeakRun();
  Chromatogram* first = threePeakRun();
  Chromatogram* second = threePeakRun();
  ASSERT_TRUE(run != nullptr && first != nullptr && second != nullptr);
  first->setChromatogramName("First");
  // The empty name tests the fallback: the menu and its button have to show "chromatogram" for
  // this run.
  second->setChromatogramName("");
  useScriptedFills();
  auto map = madeByTheFactory(run);
  ASSERT_NE(map, nullptr);
  ChromatogramMap_Display* pane = shown(*map);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->overlayControls(), nullptr);
  // Read from the same defaults the application uses, so the test follows the user's colours
  // instead of fixing its own. At least two are needed because two overlays take one each.
  const std::vector<QColor> stack = ColorManager(UserDefaults::standard()).colorStack();
  ASSERT_GE(stack.size(), 2u);

  // The pane's own run stands in the middle of the list, so skipping it must not stop the run
  // after it from being added, nor use up a colour: second has to get the one next to first's.
  pane->addOverlayMapsWithChromatograms({first, run, second});
  ASSERT_EQ(map->overlays().size(), 2u) << "the pane's own run is no overlay";
  EXPECT_EQ(map->overlays()[0]->basicMapColor(), pixelColorOf(stack.back())) << "the first takes the stack's last colour";
  EXPECT_EQ(map->overlays()[1]->basicMapColor(), pixelColorOf(stack[stack.size() - 2]));
  MapOverlayControls* controls = pane->overlayControls();
  ASSERT_NE(controls, nullptr);
  EXPECT_EQ(controls->boundOverlay(), map->overlays()[1].get());
  // The menu lists the overlays in reverse: stored as first, second, they read second, first from
  // the top.
  EXPECT_EQ(menuTitles(*controls), (QStringList{"chromatogram", "First"})) << "topmost first; no name reads so";
  EXPECT_EQ(controls->menuButton()->text(), "chromatogram");

  // The action at index 1 is the lower overlay. The menu is asked for its actions anew each time,
  // since the order of its entries changes with the stack.
  controls->menuButton()->menu()->actions()[1]->trigger();  // "First" becomes the topmost
  EXPECT_EQ(map->topmostOverlay()->chromatogram(), first);
  EXPECT_EQ(controls->boundOverlay(), map->topmostOverlay());
  EXPECT_EQ(menuTitles(*controls), (QStringList{"First", "chromatogram"}));
  controls->menuButton()->menu()->actions()[0]->trigger();  // the topmost again: nothing changes
  EXPECT_EQ(map->topmostOverlay()->chromatogram(), first);

  ChromatogramMap* firstsMap = map->topmostOverlay()->chromatogramMap();
  ASSERT_NE(firstsMap, nullptr);
  // A handle taken before the cut, because the plain pointer may dangle once the stored map is
  // deleted. Afterwards the handle either gives null or gives an object marked as deleted, and the
  // test takes both as gone.
  const ManagedObjectHandle firstsMapHandle(firstsMap);
  pane->performAction(DisplayPane::cutSelector, nullptr);
  ASSERT_EQ(map->overlays().size(), 1u) << "Cut takes the topmost overlay out";
  EXPECT_EQ(map->topmostOverlay()->chromatogram(), second);
  EXPECT_EQ(pane->overlayControls()->boundOverlay(), map->topmostOverlay());
  EXPECT_TRUE(firstsMapHandle.get() == nullptr || firstsMapHandle.get()->isDeleted()) << "with its stored map";

  // Cutting the last overlay takes the controls away as well, so overlayControls() is null again
  // as it was before the first was added.
  pane->performAction(DisplayPane::cutSelector, nullptr);
  EXPECT_TRUE(map->overlays().empty());
  EXPECT_EQ(pane->overlayControls(), nullptr);
  pane->addOverlayMapsWithChromatograms({second});
  EXPECT_EQ(map->topmostOverlay()->basicMapColor(), pixelColorOf(stack.back()))
      << "once all overlays are gone, the colours start again from the stack's end";
}

// Copies a pane with two overlays into a second manager, alters and closes the copy, and then
// checks that the original's managers, stored maps and drawing target are as before. Because a cut
// deletes the stored map of an overlay, copies that shared maps would damage the original.
TEST_F(ChromatogramMapPaneTest, AZoomCopyHasOverlaysOfItsOwnAndClosingItLeavesTheOriginalsAndTheirMaps) {
  Chromatogram* run = threePeakRun();
  Chromatogram* first = threePeakRun();
  Chromatogram* second = threePeakRun();
  ASSERT_TRUE(run != nullptr && first != nullptr && second != nullptr);
  useScriptedFills();
  auto map = madeByTheFactory(run);
  ASSERT_NE(map, nullptr);
  ChromatogramMap_Display* pane = shown(*map);
  ASSERT_NE(pane, nullptr);
  ChromatogramGroup* group = savedGroup({run, first, second});
  map->chromatogramMap()->setChromatogramGroup(group);
  pane->addOverlayMapsWithChromatograms({first, second});
  // Changes the topmost overlay only, so the comparison of alphas below shows that each copy takes
  // the value of its own original.
  map->topmostOverlay()->setAlpha(0.4);
  // Holding the shared pointers keeps the original managers alive for the whole test, and
  // comparing the lists later compares identity.
  const ChromatogramMap_DisplayManager::Overlays originals = map->overlays();
  std::vector<ManagedObjectHandle> originalMaps;
  for (const auto& overlay : originals) originalMaps.emplace_back(overlay->chromatogramMap());

  // The zoom window's pane: a new pane of the run that takes over the shown one.
  auto copy = madeByTheFactory(run);
  ASSERT_NE(copy, nullptr);
  copy->mutateToViewController(*map);
  ChromatogramMap_Display* copied = shown(*copy);
  ASSERT_NE(copied, nullptr);
  ASSERT_EQ(copy->overlays().size(), 2u);
  // What has to be separate is the manager, the stored map and the view drawn into. What has to
  // agree is the run, the group, the colour and the alpha.
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& own = copy->overlays()[i];
    EXPECT_NE(own, originals[i]) << "a manager of its own";
    EXPECT_NE(own->chromatogramMap(), originals[i]->chromatogramMap()) << "a stored map of its own";
    EXPECT_EQ(own->chromatogram(), originals[i]->chromatogram());
    EXPECT_EQ(own->chromatogramMap()->chromatogramGroup(), group);
    EXPECT_EQ(own->basicMapColor(), originals[i]->basicMapColor());
    EXPECT_DOUBLE_EQ(own->alpha(), originals[i]->alpha());
    EXPECT_EQ(own->mapView(), copied->viewOfMap());
  }
  ASSERT_NE(copied->overlayControls(), nullptr);
  EXPECT_EQ(copied->overlayControls()->boundOverlay(), copy->topmostOverlay());

  // Taking an overlay out of the copy, then closing it.
  copied->performAction(DisplayPane::cutSelector, nullptr);
  EXPECT_EQ(copy->overlays().size(), 1u);
  // Releases the copy while it still has one overlay, and lets pending events run, so any clean-up
  // that closing brings has happened before the original is examined.
  copy.reset();
  QApplication::processEvents();
  EXPECT_EQ(map->overlays(), originals) << "the original keeps its overlays";
  for (std::size_t i = 0; i < originals.size(); ++i) {
    EXPECT_FALSE(originalMaps[i].get() == nullptr || originalMaps[i].get()->isDeleted()) << "and their stored maps";
    EXPECT_EQ(originals[i]->mapView(), pane->viewOfMap()) << "drawing into its own map view";
  }
  EXPECT_EQ(pane->overlayControls()->boundOverlay(), map->topmostOverlay());

  // Out of its window the controls are bound to nothing; back in one, to the topmost overlay.
  QWidget window;
  pane->setParent(&window);
  EXPECT_EQ(pane->overlayControls()->boundOverlay(), map->topmostOverlay());
  pane->setParent(nullptr);
  EXPECT_EQ(pane->overlayControls()->boundOverlay(), nullptr);
  pane->setParent(&window);
  EXPECT_EQ(pane->overlayControls()->boundOverlay(), map->topmostOverlay());
  // Taken out before window is destroyed at the end of the test, since a Qt widget deletes its
  // children and this pane belongs to its manager.
  pane->setParent(nullptr);
}

TEST_F(ChromatogramMapPaneTest, OverlayControlsShowInAMapViewWiderThan230WhileThePointerIsOverItsRightStrip) {
  Chromatogram* run = threePeakRun();
  Chromatogram* other = threePeakRun();
  ASSERT_TRUE(run != nullptr && other != nullptr);
  useScriptedFills();
  auto map = madeByTheFactory(run);
  ASSERT_NE(map, nullptr);
  ChromatogramMap_Display* pane = shown(*map);
  ASSERT_NE(pane, nullptr);
  pane->addOverlayMapsWithChromatograms({other});
  MapOverlayControls* controls = pane->overlayControls();
  ASSERT_NE(controls, nullptr);
  MapView* view = pane->viewOfMap();
  // Sends the mouse move straight to the view, so the result does not depend on where the real
  // pointer is or on the window system delivering events.
  const auto pointerAt = [view](QPointF at) {
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
  };
  struct Case {
    int width;
    bool overStrip;
    bool shown;
  };
  // The limit lies between the two widths: at 231 the controls show with the pointer over the
  // strip, at 230 they stay hidden even there.
  for (const Case c : {Case{231, true, true}, Case{231, false, false}, Case{230, true, false}}) {
    view->resize(c.width, 200);
    // Asked for anew after the resize, because the strip lies at the right of the view. One pixel
    // to either side of its left edge, x + 1 and x - 1, separates inside from outside.
    const Rect strip = controls->revealingStrip();
    pointerAt(c.overStrip ? QPointF(strip.x + 1, 100) : QPointF(strip.x - 1, 100));
    EXPECT_EQ(controls->areShown(), c.shown) << c.width << (c.overStrip ? " over the strip" : " beside it");
    EXPECT_EQ(!controls->stainingSlider()->isHidden(), c.shown) << c.width;
    EXPECT_EQ(!controls->menuButton()->isHidden(), c.shown) << c.width;
  }
  // The pane laid out again, with the pointer over the strip: a picture for people to look at.
  pane->resize(801, 500);
  pointerAt(QPointF(view->width() - 20, view->height() / 2));
  ASSERT_TRUE(controls->areShown());
  saveScreenshot(pane->grab().toImage(), "map-pane-overlay-controls");
}

// Covers the map with an opaque plain green, so whether the overlays are drawn can be read from
// one pixel: exactly green with them, something else without.
TEST_F(ChromatogramMapPaneTest, RestainingTheRunsMapHidesTheOverlaysUntilTheSliderIsReleasedOrAFieldIsDone) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto map = madeByTheFactory(run);
  ASSERT_NE(map, nullptr);
  ChromatogramMap_Display* pane = shown(*map);
  ASSERT_NE(pane, nullptr);
  MapView* view = pane->viewOfMap();
  const QPoint probe(view->width() / 2, view->height() / 2);
  QImage green(10, 10, QImage::Format_RGBA8888);
  green.fill(QColor(0, 255, 0));
  auto overlay = overlayOf(run);
  overlay->setMapImage(green);
  overlay->setAlpha(1.0);
  map->setOverlays({overlay});
  const QRgb covered = qRgb(0, 255, 0);
  ASSERT_EQ(view->grab().toImage().pixel(probe), covered);

  NormalizationSlider* slider = view->normalizationSlider();
  ASSERT_NE(slider, nullptr);
  view->setStainingControlsRevealed(true);
  // Set by program without a mouse press, so the map stays without its overlays until the release
  // sent below ends the movement.
  slider->setValue(slider->maximum() / 3);  // the slider moves: the run's map alone
  EXPECT_NE(view->grab().toImage().pixel(probe), covered);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), slider->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(slider, &release);
  EXPECT_EQ(view->grab().toImage().pixel(probe), covered) << "released, the overlays are back";

  QLineEdit* upper = view->upperNormalizationField();
  // Return finishes the entry. Unlike the moving slider, a finished field has no later release to
  // wait for, so the overlays have to be in the picture straight away.
  upper->setText("50");
  QTest::keyClick(upper, Qt::Key_Return);
  EXPECT_EQ(view->grab().toImage().pixel(probe), covered) << "a typed bound re-colours the map with its overlays";
}

// Tracks the overlay's mapDataStack, where index 0 is the latest entry. A zoom gesture pushes the
// present map data to the front, and a double click takes the front entry out and shows it again.
TEST_F(ChromatogramMapPaneTest, ZoomsKeepEachOverlaysHistoryAndTheDoubleClickTakesItBackOneStep) {
  Chromatogram* run = threePeakRun();
  Chromatogram* other = threePeakRun();
  ASSERT_TRUE(run != nullptr && other != nullptr);
  useScriptedFills();
  auto map = madeByTheFactory(run);
  ASSERT_NE(map, nullptr);
  ChromatogramMap_Display* pane = shown(*map);
  ASSERT_NE(pane, nullptr);
  pane->addOverlayMapsWithChromatograms({other});
  const std::shared_ptr<MapView_DisplayManager> overlay = map->overlays().back();
  ASSERT_TRUE(extractionsDone(*overlay));
  const ChromatogramMapDataDictionary firstData = overlay->mapData();
  ASSERT_TRUE(firstData.mapData != nullptr);
  EXPECT_EQ(overlay->mapDataStack()[0], firstData) << "the first map data heads the history";
  EXPECT_EQ(overlay->mapDataStack()[1], ChromatogramMapDataDictionary{});

  GestureEvent zoom;
  zoom.position = QPointF(pane->mapDisplayRegion().center());
  zoom.clickCount = 1;
  // The option key makes this single click a zoom. The double click below is a copy of the event
  // with the modifier cleared and the count set to 2.
  zoom.modifiers.option = true;
  pane->actionMouseDownInMapRegion(zoom);
  EXPECT_EQ(overlay->mapDataStack()[0], firstData) << "a zoom pushes the overlay's present map data";
  // The history goes from {first, empty} to {first, first}, because the overlay was still showing
  // its first map data when that was pushed.
  EXPECT_EQ(overlay->mapDataStack()[1], firstData);
  // Ends the gesture that the press began, so the clicks below do not arrive in the middle of a
  // drag.
  pane->gestureTracker().cancel();

  // Another map data of the overlay, then double clicks.
  overlay->setMapDataStack({firstData, ChromatogramMapDataDictionary{}, ChromatogramMapDataDictionary{}});
  overlay->drawMapFromXToXFromYToY(401.0, 409.0, 2.0, 18.0);
  ASSERT_TRUE(extractionsDone(*overlay));
  const ChromatogramMapDataDictionary zoomedData = overlay->mapData();
  // The overlay has to show something else than its first data, or the return to it could not be
  // seen.
  ASSERT_NE(zoomedData, firstData);
  GestureEvent doubleClick = zoom;
  doubleClick.modifiers = {};
  doubleClick.clickCount = 2;
  pane->actionMouseDownInMapRegion(doubleClick);
  EXPECT_EQ(overlay->mapData(), firstData) << "back to the map data before";
  EXPECT_EQ(overlay->mapDataStack()[0], ChromatogramMapDataDictionary{});
  // The front entry is now empty. Taking it as map data would clear the overlay, so it has to be
  // ignored.
  pane->actionMouseDownInMapRegion(doubleClick);
  EXPECT_EQ(overlay->mapData(), firstData) << "an empty entry leaves the overlay as it is";
}

// Varies one condition at a time: first the group named by the drag, then the source of the drag.
// The same drag data is refused when it has no source and accepted when it comes from this
// application.
TEST_F(ChromatogramMapPaneTest, ARunGroupsDragIsOfferedOnlyWhenItsGroupHoldsThePanesRun) {
  Chromatogram* run = threePeakRun();
  Chromatogram* other = threePeakRun();
  ASSERT_TRUE(run != nullptr && other != nullptr);
  useScriptedFills();
  auto map = madeByTheFactory(run);
  ASSERT_NE(map, nullptr);
  ChromatogramMap_Display* pane = shown(*map);
  ASSERT_NE(pane, nullptr);
  const std::string withRun = uriOfObject(*savedGroup({run, other}));
  // Holds the dragged run but not the pane's, so the refusal is due to the pane's run missing from
  // the group.
  const std::string withoutRun = uriOfObject(*savedGroup({other}));
  // Adding a digit to a real URI gives one of the right form that leads to no stored object.
  const std::string gone = withoutRun + "9";
  struct Case {
    const char* what;
    std::string groupURI;
    std::uint32_t answer;
  };
  const Case cases[] = {{"the pane's group", withRun, DragOperation::link},
                        {"a group without the pane's run", withoutRun, DragOperation::none},
                        {"a group that is not in the store", gone, DragOperation::none}};
  for (const Case& c : cases) {
    // Puts up an old message first, so a refused drag has to close the popover and cannot pass
    // merely because none was open.
    pane->displayPopoverInfoWith(QStringLiteral("left over"));
    const std::unique_ptr<QMimeData> drag = groupDrag(c.groupURI, {other});
    EXPECT_EQ(pane->draggingEntered(dragOf(drag.get())), c.answer) << c.what;
    EXPECT_EQ(popoverText(*pane), c.answer == DragOperation::link ? QString("Overlaying chromatogram maps") : QString())
        << c.what << ": the info shows while the drop is offered, else it closes";
  }
  EXPECT_FALSE(pane->performDragOperation(dragOf(groupDrag(gone, {other}).get())))
      << "a group that does not resolve refuses the drop";
  EXPECT_TRUE(map->overlays().empty());

  // The same runs dragged from another program, as such a drag arrives over the screen (no source).
  const std::unique_ptr<QMimeData> drag = groupDrag(withRun, {other});
  const QPointF centre = QRectF(pane->rect()).center();
  // An event made this way has no source widget, which is also how a drag from another program
  // looks. The group named is the accepted one from above, so only the missing source can be the
  // reason for the refusal.
  QDragEnterEvent enter(centre.toPoint(), Qt::LinkAction | Qt::CopyAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane, &enter);
  EXPECT_FALSE(enter.isAccepted()) << "another program could name any object of the store";
  QDropEvent drop(centre, Qt::LinkAction | Qt::CopyAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane, &drop);
  EXPECT_FALSE(drop.isAccepted());
  EXPECT_TRUE(map->overlays().empty());

  // The very data just refused, now with a source widget of this application.
  EXPECT_TRUE(pane->performDragOperation(dragOf(drag.get())));
  ASSERT_EQ(map->overlays().size(), 1u);
  EXPECT_EQ(map->topmostOverlay()->chromatogram(), other);
  EXPECT_EQ(popoverText(*pane), QString()) << "the drop closes the info";
}

// Three drops on the same pane: runs of its group, a run that no longer resolves, and a run of
// another group. They have to add overlays, change nothing, and replace the overlays in that
// order.
TEST_F(ChromatogramMapPaneTest, DroppedRunsOfTheGroupBecomeOverlaysAndAnotherGroupsRunsReplaceThem) {
  Chromatogram* run = threePeakRun();
  Chromatogram* first = threePeakRun();
  Chromatogram* second = threePeakRun();
  Chromatogram* third = threePeakRun();
  ASSERT_TRUE(run != nullptr && first != nullptr && second != nullptr && third != nullptr);
  first->setChromatogramName("First");
  second->setChromatogramName("Second");
  third->setChromatogramName("Third");
  useScriptedFills();
  auto map = madeByTheFactory(run);
  ASSERT_NE(map, nullptr);
  ChromatogramMap_Display* pane = shown(*map);
  ASSERT_NE(pane, nullptr);
  ChromatogramGroup* group = savedGroup({run, first, second});
  // The pane's run is in both groups, so drags from either are allowed. What differs is whether
  // the dragged runs share the group of the overlays already shown.
  ChromatogramGroup* otherGroup = savedGroup({run, third});

  EXPECT_TRUE(pane->performDragOperation(dragOf(groupDrag(uriOfObject(*group), {first, run, second}).get())));
  ASSERT_EQ(map->overlays().size(), 2u) << "the pane's own run is skipped";
  EXPECT_EQ(map->chromatogramMap()->chromatogramGroup(), group);
  // The group is recorded on the stored map of each overlay and on the pane's own, and the pane's
  // own is what the next drop's group can be compared with.
  for (const auto& overlay : map->overlays()) EXPECT_EQ(overlay->chromatogramMap()->chromatogramGroup(), group);
  ASSERT_NE(pane->overlayControls(), nullptr);
  EXPECT_EQ(menuTitles(*pane->overlayControls()), (QStringList{"Second", "First"}));

  // Runs that are gone are passed over; the drop is still taken.
  const std::string goneRun = uriOfObject(*third) + "9";
  // Written by hand because groupDrag takes existing runs and could not name one that is gone.
  ChromatogramGroupDragPayload payload{.chromatogramGroupURI = uriOfObject(*group), .chromatogramURIs = {goneRun}};
  const Data bytes = payload.archivedData();
  QMimeData onlyGone;
  onlyGone.setData(pasteboardType(ChromatogramGroupDragPayload::pasteboardTypeName),
                   QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
  EXPECT_TRUE(pane->performDragOperation(dragOf(&onlyGone)));
  EXPECT_EQ(map->overlays().size(), 2u);

  EXPECT_TRUE(pane->performDragOperation(dragOf(groupDrag(uriOfObject(*otherGroup), {third}).get())));
  // Two overlays become one and not three: overlays of different groups are not mixed.
  ASSERT_EQ(map->overlays().size(), 1u) << "runs of another group replace the overlays";
  EXPECT_EQ(map->topmostOverlay()->chromatogram(), third);
  EXPECT_EQ(map->chromatogramMap()->chromatogramGroup(), otherGroup);
  EXPECT_EQ(menuTitles(*pane->overlayControls()), (QStringList{"Third"}));
}

// A widget around panes that takes every drag, as the grid that moves panes does; counts them.
class DropCounter : public QWidget {
public:
  int entered = 0;
  int dropped = 0;

protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    // Accepting the event matters as much as counting it: the test reads from isAccepted() that
    // some widget took the drag, and from the counters that it was this one.
    ++entered;
    event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    ++dropped;
    event->acceptProposedAction();
  }
};

// Places the pane inside a widget that accepts drags, and sends the events to the pane. A drag
// that the pane does not take has to arrive at the widget around it, counted once each for
// entering and dropping.
TEST_F(ChromatogramMapPaneTest, OtherDragsOverThePaneReachTheWidgetAroundIt) {
  Chromatogram* run = threePeakRun();
  Chromatogram* other = threePeakRun();
  ASSERT_TRUE(run != nullptr && other != nullptr);
  useScriptedFills();
  auto map = madeByTheFactory(run);
  ASSERT_NE(map, nullptr);
  ChromatogramMap_Display* pane = shown(*map);
  ASSERT_NE(pane, nullptr);
  DropCounter around;
  around.setAcceptDrops(true);
  around.resize(900, 600);
  pane->setParent(&around);
  pane->move(50, 50);
  pane->show();
  around.show();

  QMimeData paneMove;
  paneMove.setData(pasteboardType("DisplayPaneView"), QByteArray("pane"));
  const std::unique_ptr<QMimeData> runs = groupDrag(uriOfObject(*savedGroup({run, other})), {other});
  const QPointF at(100, 100);
  // A drag enters, then drops, as the application delivers them.
  const auto dragAndDrop = [&](const QMimeData* data) {
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction | Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(pane, &enter);
    QDropEvent drop(at, Qt::MoveAction | Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &drop);
    // True only if both events were taken, by the pane or by a widget around it; the counters tell
    // which.
    return enter.isAccepted() && drop.isAccepted();
  };
  EXPECT_TRUE(dragAndDrop(&paneMove));
  EXPECT_EQ(around.entered, 1);
  EXPECT_EQ(around.dropped, 1) << "a pane moved over the map reaches the widget around it";
  EXPECT_TRUE(map->overlays().empty());

  // Runs of the pane's group from another program are not the pane's: they go on as any other drag.
  EXPECT_TRUE(dragAndDrop(runs.get()));
  // The second drop raises the count from 1 to 2, so the surrounding widget took it, and the pane
  // made no overlay although the group holds its run.
  EXPECT_EQ(around.dropped, 2);
  EXPECT_TRUE(map->overlays().empty());
  // The surrounding widget is a local that is destroyed before the manager and would delete its
  // children, so the pane is taken out first.
  pane->setParent(nullptr);
}

// Reads the item back as a paste target would: by its one type, then as a keyed archive. It has to
// hold the URI of the stored map and the displayed bounds.
TEST_F(ChromatogramMapPaneTest, ThePasteboardItemIsOnePromisedMapLinkageNamingTheMapAndItsRange) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto map = madeByTheFactory(run);
  ASSERT_NE(map, nullptr);
  ASSERT_NE(shown(*map), nullptr);
  std::unique_ptr<QMimeData> item = map->pasteboardWriter();
  const QString type = pasteboardType(ChromatogramMap_DisplayManager::mapLinkageType);
  // Comparing the whole list also makes sure that no second format is offered beside the linkage.
  EXPECT_EQ(item->formats(), QStringList{type});
  const QByteArray bytes = item->data(type);
  Expected<KeyedUnarchiver> read =
      KeyedUnarchiver::create(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(read.has_value());
  // A missing key reads as an empty string and fails the comparison with the map's URI instead of
  // throwing.
  EXPECT_EQ(read->decodeString(MapView_DisplayManager::chromatogramMapURIKey).value_or(""),
            uriOfObject(*map->chromatogramMap()));
  EXPECT_TRUE(read->containsValueForKey(DisplayPane_DisplayManager::displayedDataBoundsKey));
  // The registry's class key marks the archive of a pane, as written by hand in the saved-state
  // test above. Its absence shows that this item only refers to the map.
  EXPECT_FALSE(read->containsValueForKey(PaneKindRegistry::classKey)) << "no archive of the pane";
}

}  // namespace
}  // namespace tessivane::testing
