// Tests of the map pane's controller: maps linked "MapMap" follow each other (with and without a
// coordinate shift, and with a shift that is not usable), the range a map wants while a linked map
// extracts, and the pane state it adds.
#include <limits>
#include <optional>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"

namespace tessivane::testing {
namespace {

// Registers a "MapMap" link between two map managers over one run, moves one of them, waits for
// both extractions and compares the data rectangles shown. The link's sign rule runs through the
// range tests: going from source to target the shift is subtracted, going back it is added. The
// last two tests leave links aside; one sends pane state through an archive and spoils single
// keys, the other asks the pane registry for a map. Managers are made first and linked second, and
// a link is unregistered while its managers still exist.
class MapPaneControllerTest : public MapViewWorld {
protected:
  std::shared_ptr<Map_DisplayManager> newMap(Chromatogram* run) {
    auto map = makeManager<Map_DisplayManager>(paneEnvironment, std::string(Map_DisplayManager::mapNib), run);
    map->setScreenPixelsSource([] { return screen; });
    return map;
  }

  // source -> target, "MapMap", filed with both.
  static std::shared_ptr<Link> linkMaps(Map_DisplayManager& source, Map_DisplayManager& target,
                                        std::optional<Point> shift) {
    // The order of the two arguments fixes the direction, and with it the sign of the shift:
    // swapping them would turn 403 - 2 = 401 into 403 + 2 = 405.
    std::shared_ptr<Link> link = Link::make(&source, &target);
    // Stored before the link is registered, so a follow that starts with the registration already
    // has it. With nullopt nothing is written, which is how the link without a shift comes about.
    if (shift) Map_DisplayManager::setCoordinateShiftOfLink(*link, *shift);
    // EXPECT rather than ASSERT, because the fatal macros return without a value and this function
    // has to return the link.
    EXPECT_TRUE(link->registerForLink(LinkKinds::value(LinkKind::MapMap), true));
    return link;
  }
};

// The source shows 403 to 408 by 10 to 15. With the shift (2, 1.5) the target's origin becomes 403
// - 2 = 401 and 10 - 1.5 = 8.5, while its size stays 5 by 5. One component that is not a number
// discards the whole shift, the usable 1.5 included.
TEST_F(MapPaneControllerTest, LinkedMapsFollowEachOtherMovedByTheLinksShift) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::optional<Point> shift;
    Point targetOrigin;
  };
  const Case cases[] = {
      {"shifted link", Point{2.0, 1.5}, {401.0, 8.5}},
      {"link without a shift", std::nullopt, {403.0, 10.0}},
      {"a shift that is not a number counts as none", Point{nan, 1.5}, {403.0, 10.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New managers for each case, so that a range left by the case before cannot make this one
    // pass.
    auto source = newMap(run);
    auto target = newMap(run);
    std::shared_ptr<Link> link = linkMaps(*source, *target, c.shift);
    // The arguments are pairs of ends, not an origin with a size: 403, 408, 10, 15 is the
    // rectangle at (403, 10), 5 wide and 5 high.
    source->drawMapFromXToXFromYToY(403, 408, 10, 15);
    // The source is waited for first because the target takes its range from it. Reading the
    // bounds earlier could catch either map before its data arrived.
    ASSERT_TRUE(extractionsDone(*source));
    ASSERT_TRUE(extractionsDone(*target));
    EXPECT_EQ(source->displayedDataBounds(), (Rect{403, 10, 5, 5})) << "the echo from the target changes nothing";
    EXPECT_EQ(target->displayedDataBounds(), (Rect{c.targetOrigin.x, c.targetOrigin.y, 5, 5}));
    // The link was made from plain pointers to both managers, so it is unregistered before they go
    // out of scope at the end of the pass.
    link->unregister();
  }
}

TEST_F(MapPaneControllerTest, TheTargetMovesTheSourceBackAndAnUnchangedRangeDrawsNothing) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto source = newMap(run);
  auto target = newMap(run);
  std::shared_ptr<Link> link = linkMaps(*source, *target, Point{2.0, 1.5});
  // Moving the target runs the link backwards and adds the shift: 398 + 2 = 400 and 8.5 + 1.5 =
  // 10. The new width of 10 and height of 5 are carried over unchanged.
  target->drawMapFromXToXFromYToY(398, 408, 8.5, 13.5);
  ASSERT_TRUE(extractionsDone(*target));
  ASSERT_TRUE(extractionsDone(*source));
  EXPECT_EQ(source->displayedDataBounds(), (Rect{400, 10, 10, 5}));

  // Counted after both extractions have ended, so a fill still under way from the move above is
  // not mistaken for one caused by the calls below.
  const std::size_t fills = fillCount();
  // Setting the range a map already shows has to stop there. Linked maps pass ranges to each
  // other, so a redraw for an equal range would show up here as another fill.
  source->setDisplayedDataBounds(source->displayedDataBounds());
  target->setDisplayedDataBounds(target->displayedDataBounds());
  EXPECT_EQ(fillCount(), fills);
  link->unregister();
}

TEST_F(MapPaneControllerTest, AMapWantsTheLinkedMapsRangeMovedByTheShift) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto source = newMap(run);
  auto target = newMap(run);
  // Shows the same run but is never linked, so the run alone must not be enough for a map to
  // follow another.
  auto stranger = newMap(run);
  std::shared_ptr<Link> link = linkMaps(*source, *target, Point{2.0, 1.5});
  source->drawMapFromXToXFromYToY(403, 408, 10, 15);
  ASSERT_TRUE(extractionsDone(*source));
  ASSERT_TRUE(extractionsDone(*target));

  const Rect range{404, 11, 2, 2};
  // The same range is asked for from both ends. The target wants 404 - 2 = 402 and 11 - 1.5 = 9.5,
  // the source 404 + 2 = 406 and 11 + 1.5 = 12.5.
  EXPECT_EQ(target->desiredDataBoundsAccordingToLinkedMap(source.get(), range), (Rect{402, 9.5, 2, 2}));
  EXPECT_EQ(source->desiredDataBoundsAccordingToLinkedMap(target.get(), range), (Rect{406, 12.5, 2, 2}));
  EXPECT_EQ(target->desiredDataBoundsAccordingToLinkedMap(source.get(), zeroRect), (Rect{401, 8.5, 5, 5}))
      << "the zero range stands for what the linked map shows";
  // Without a link to the map named, or with no map named, the range passed in is ignored and the
  // pane's own range comes back.
  EXPECT_EQ(target->desiredDataBoundsAccordingToLinkedMap(stranger.get(), range), target->displayedDataBounds());
  EXPECT_EQ(target->desiredDataBoundsAccordingToLinkedMap(nullptr, range), target->displayedDataBounds());
  link->unregister();
}

TEST_F(MapPaneControllerTest, ThePaneStateComesBackAndWrongTypesAreRefused) {
  auto map = makeManager<Map_DisplayManager>(paneEnvironment);
  map->setViewHasPaneControllers(false);
  // One label has its flag set and the other has not, so a flag that is lost or fixed to one value
  // on the way breaks the comparison below.
  const LabelRecords labels{LabelRecord{Point{500.25, 31.2}, AttributedText("(500.25; 31.2)"), false},
                            LabelRecord{Point{612.5, 40.0}, AttributedText("free"), true}};
  map->setStoredLabels(labels);
  const Data archive = PaneKindRegistry::shared().encode(*map);
  auto decoded = std::dynamic_pointer_cast<Map_DisplayManager>(paneEnvironment.decodePane(archive));
  ASSERT_NE(decoded, nullptr);
  EXPECT_FALSE(decoded->couldNotBeRestored());
  EXPECT_FALSE(decoded->viewHasPaneControllers());
  EXPECT_EQ(decoded->labelRecords(), labels);
  EXPECT_FALSE(decoded->hasChanges());
  // The axis managers come out of the archive too, and they must point to the decoded pane instead
  // of the one that was encoded.
  EXPECT_EQ(decoded->xAxisDisplayManager().mainDisplayManager(), decoded.get());
  EXPECT_EQ(decoded->yAxisDisplayManager().axisLabel(), Map_DisplayManager::timeAxisLabel);

  struct Case {
    const char* what;
    std::string_view key;
    ArchiveValue value;
  };
  const Case wrongTypes[] = {
      {"pane controls as text", Map_DisplayManager::viewHasPaneControllersKey, ArchiveValue("yes")},
      {"an axis as text", Map_DisplayManager::xAxisDisplayManagerKey, ArchiveValue("axis")},
  };
  for (const Case& c : wrongTypes) {
    KeyedArchiver archiver;
    makeManager<Map_DisplayManager>(paneEnvironment)->encodeState(archiver);
    // Written after the normal state, under a key that state uses, so the rest of the archive
    // stays readable and the refusal can come from this value alone.
    archiver.encodeValue(c.key, c.value);
    const Data bad = archiver.encodedData();
    Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(bad);
    ASSERT_TRUE(unarchiver.has_value());
    auto fresh = makeManager<Map_DisplayManager>(paneEnvironment);
    EXPECT_FALSE(fresh->decodeState(*unarchiver).has_value()) << c.what;
    EXPECT_TRUE(fresh->viewHasPaneControllers()) << c.what << ": nothing half-read";
  }

  // Labels that cannot be read are left out (logged); the pane is not refused for them.
  for (const std::string_view key : {Map_DisplayManager::mapLabelsKey, Map_DisplayManager::mapLabelDataKey}) {
    // A number is neither of the two label forms. Unlike the wrong types above, decoding still
    // succeeds here and leaves the pane with no labels.
    KeyedArchiver archiver;
    makeManager<Map_DisplayManager>(paneEnvironment)->encodeState(archiver);
    archiver.encodeValue(key, ArchiveValue(3.0));
    const Data bad = archiver.encodedData();
    Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(bad);
    ASSERT_TRUE(unarchiver.has_value());
    auto fresh = makeManager<Map_DisplayManager>(paneEnvironment);
    EXPECT_TRUE(fresh->decodeState(*unarchiver).has_value()) << key;
    EXPECT_TRUE(fresh->labelRecords().empty()) << key;
  }

  KeyedArchiver withoutKeys;
  // The base class encodes the state, so the keys that the map pane adds are absent. A missing
  // key, unlike one of the wrong type, leaves the default: pane controls on and no labels.
  makeManager<MapView_DisplayManager>(paneEnvironment)->encodeState(withoutKeys);
  const Data older = withoutKeys.encodedData();
  Expected<KeyedUnarchiver> olderReader = KeyedUnarchiver::create(older);
  ASSERT_TRUE(olderReader.has_value());
  auto fromOlder = makeManager<Map_DisplayManager>(paneEnvironment);
  ASSERT_TRUE(fromOlder->decodeState(*olderReader).has_value());
  EXPECT_TRUE(fromOlder->viewHasPaneControllers());
  EXPECT_TRUE(fromOlder->labelRecords().empty());
}

TEST_F(MapPaneControllerTest, TheMapKindMakesAMapPaneForARunAskedWithItsViewType) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  const PaneKind* kind = PaneKindRegistry::shared().kind(Map_DisplayManager::className);
  ASSERT_NE(kind, nullptr);
  const RepresentedObject shown{.storedObject = run};
  struct Case {
    const char* what;
    const char* viewType;
    bool made;
  };
  const Case cases[] = {{"view type Map", "Map", true}, {"another view type", "MapView", false}};
  for (const Case& c : cases) {
    const Value::Dictionary context{{std::string(PaneKindRegistry::viewTypeKey), Value(std::string(c.viewType))}};
    // The cast gives null both when the factory makes nothing and when it makes some other kind of
    // pane, so either counts as "not made". "MapView" shows that a view type merely beginning with
    // "Map" does not match.
    auto made = std::dynamic_pointer_cast<Map_DisplayManager>(kind->factory(paneEnvironment, shown, context));
    EXPECT_EQ(made != nullptr, c.made) << c.what;
    if (made) {
      EXPECT_EQ(made->chromatogram(), run) << c.what;
    }
  }
}

}  // namespace
}  // namespace tessivane::testing
