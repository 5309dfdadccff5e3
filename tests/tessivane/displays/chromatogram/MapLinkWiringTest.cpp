// Tests of what links to maps wire: maps linked "MapMap" cancel an extraction that no longer serves
// what they must follow, bands of linked spectra and chromatograms come and go with their links
// whichever end the map is, ovals of linked displays, the newest "MarkerMap" link a marker pane
// keeps, ovals of one look in a row drawn as one element by stamps, and a picture of a pane with a
// band and ovals.
#include <algorithm>
#include <cstdlib>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include "platform/observe/NotificationCenter.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "support/operations/RegisteredRunOperations.h"
#include "tessivane/displays/chromatogram/ChromatogramLinkWiring.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapDataExtraction.h"
#include "tessivane/displays/chromatogram/MapInfo_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapMarkerSource.h"
#include "tessivane/displays/chromatogram/MapOvalMarks.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/spectrum/SpectrumPaneKinds.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/MutableDrawElementSet.h"

namespace tessivane::testing {
namespace {

// A linked display whose objects the map marks: the ovals it is given.
class OvalSource : public DisplayPane_DisplayManager, public MapMarkerSource {
public:
  // Answers with the same list whatever kind and run it is asked for, so what the map leaves out
  // or reorders is the map's own doing. The tests fill the list before they register the link.
  OvalSource() : DisplayPane_DisplayManager(std::string("OvalSourceView")) {}
  std::vector<MapOval> mapOvals(std::int64_t /*kind*/, Chromatogram* /*run*/) const override { return ovals; }
  std::vector<MapOval> ovals;
};

// The kinds TearDown() takes out of the shared wiring. A kind newly wired in SetUp() belongs here
// too, or its wiring stays in place for tests that run later in the same process.
constexpr LinkKind wiredKinds[] = {LinkKind::ChromMap,  LinkKind::SpectrumMap, LinkKind::PrecursorMap,
                                   LinkKind::DatabaseSearchMap, LinkKind::IonGroupMap, LinkKind::MapMap,
                                   LinkKind::MarkerMap};

class MapLinkWiringTest : public MapViewWorld {
protected:
  // The spectrum pane kinds are registered because the band test has the pane factory make a
  // spectrum pane; the wiring must be in place before a test registers its first link.
  void SetUp() override {
    MapViewWorld::SetUp();
    registerSpectrumPaneKinds(PaneKindRegistry::shared());
    registerChromatogramLinkWiring(LinkWiring::shared());
  }
  // LinkWiring::shared() outlives a single test, so the wiring is removed kind by kind before the
  // base fixture is torn down.
  void TearDown() override {
    for (LinkKind kind : wiredKinds) LinkWiring::shared().remove(LinkKinds::value(kind));
    MapViewWorld::TearDown();
  }

  // A template so that a test can have the chromatogram map subclass with its own nib. The map is
  // neither shown nor waited for; tests that need a laid-out pane do that themselves.
  template <typename Manager = Map_DisplayManager>
  std::shared_ptr<Manager> newMap(Chromatogram* run, std::string_view nib = Map_DisplayManager::mapNib) {
    auto map = makeManager<Manager>(paneEnvironment, std::string(nib), run);
    map->setScreenPixelsSource([] { return screen; });
    return map;
  }

  // Which display is source and which is target is the caller's choice, since several tests check
  // that the wiring works from both ends. The caller keeps the returned link and unregisters it.
  static std::shared_ptr<Link> link(DisplayPane_DisplayManager& source, DisplayPane_DisplayManager& target, LinkKind kind,
                                    bool bilateral = true) {
    std::shared_ptr<Link> made = Link::make(&source, &target);
    EXPECT_TRUE(made->registerForLink(LinkKinds::value(kind), bilateral));
    return made;
  }

  // Gives null when the info layer has no group under the key or the group is another sort of
  // drawable. The result shares ownership of the set the map draws, so a test can hold it across
  // an unregister and see it emptied.
  static std::shared_ptr<MutableDrawElementSet> bandsOf(Map_DisplayManager& map) {
    auto& groups = map.infoDisplayManager().view()->managedDrawElements();
    const auto found = groups.find(MapInfo_DisplayManager::linkRepresentationKey);
    if (found == groups.end()) return nullptr;
    return std::dynamic_pointer_cast<MutableDrawElementSet>(std::get<std::shared_ptr<Drawable>>(found->second));
  }
};

// One map has an extraction held in mid-run while a notification is posted as if the other map had
// asked for a range. Whether the running operation is cancelled depends on how far that range is
// from the one being read.
TEST_F(MapLinkWiringTest, ALinkedMapStartingAnExtractionCancelsTheOtherMapsOneUnlessItServesWithinATenth) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  struct Case {
    const char* what;
    bool extractingMapIsSource;
    double moved;
    bool cancelled;
  };
  // Shifts along m/z, to either side of the tenth: against the width of 5 asked for below, 0.05 is
  // a hundredth and 1.0 a fifth.
  const Case cases[] = {{"the same range", true, 0.0, false},
                        {"within a tenth", true, 0.05, false},
                        {"another range", true, 1.0, true},
                        {"another range, the extracting map at the target", false, 1.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto extracting = newMap(run);
    auto other = newMap(run);
    // The last case swaps the ends, so the rule can't hang on the extracting map being the link's
    // source.
    std::shared_ptr<Link> maps = c.extractingMapIsSource ? link(*extracting, *other, LinkKind::MapMap)
                                                         : link(*other, *extracting, LinkKind::MapMap);
    // The closed gate keeps the fill from finishing. Without it the operation could be over before
    // the notification is posted, and there would be nothing left to cancel.
    closeGate();
    extracting->drawMapFromXToXFromYToY(403, 408, 10, 15);
    // Held by the test, so its cancelled state can still be read after the map has let go of it.
    const std::shared_ptr<MapDataFilling> running = extracting->currentDataExtractionOperation();
    ASSERT_NE(running, nullptr);
    // The shift is applied to the range the map says it is reading, not to the one drawn, so the
    // first case asks for exactly the same range.
    const Rect reading = extracting->currentExtractionRange();
    const Rect requested{reading.x + c.moved, reading.y, reading.width, reading.height};
    // The sender is the other map's view, so the extracting map can react only by way of the link
    // between the two.
    NotificationCenter::defaultCenter().post(
        std::string(MapView_DisplayManager::dataExtractionTermination), other->mapView(),
        Value(Value::Dictionary{{std::string(MapView_DisplayManager::dataRangeOfInterestKey),
                                 MapDataExtraction::valueOfDataRange(requested)}}));
    EXPECT_EQ(running->isCancelled(), c.cancelled);

    // Once unlinked, a range of 0 to 1, far from what is being read, must change nothing. The
    // check tells most in the first two cases, where the operation is still uncancelled and a
    // leftover observer would cancel it.
    maps->unregister();
    NotificationCenter::defaultCenter().post(
        std::string(MapView_DisplayManager::dataExtractionTermination), other->mapView(),
        Value(Value::Dictionary{{std::string(MapView_DisplayManager::dataRangeOfInterestKey),
                                 MapDataExtraction::valueOfDataRange(Rect{0, 0, 1, 1})}}));
    EXPECT_EQ(running->isCancelled(), c.cancelled) << "an unlinked map hears nothing";
    // The gate must open before the wait, because a held fill would keep the extraction from
    // ending.
    openGate();
    ASSERT_TRUE(extractionsDone(*extracting));
  }
}

// Follows one band through the two sets that hold it, the map's and the link's own: it must appear
// in both on registering and leave both on unregistering.
TEST_F(MapLinkWiringTest, ABandComesWithItsLinkAndGoesWithItWhicheverEndTheMapIs) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  Spectrum* ms1 = firstSpectrum(*run);
  ASSERT_NE(ms1, nullptr);
  struct Case {
    const char* what;
    LinkKind kind;
    bool mapIsSource;
  };
  // A chromatogram map pane is a map pane of a subclass: found at either end alike.
  const Case cases[] = {{"spectrum, the map at the source", LinkKind::SpectrumMap, true},
                        {"spectrum, the map at the target", LinkKind::SpectrumMap, false},
                        {"chromatogram link, the map at the target", LinkKind::ChromMap, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto map = newMap<ChromatogramMap_DisplayManager>(run, ChromatogramMap_DisplayManager::chromatogramMapNib);
    auto* pane = dynamic_cast<Map_Display*>(map->view());
    ASSERT_NE(pane, nullptr);
    // The pane gets its size and its data before the link is made, because the band is measured in
    // the info layer's points across the displayed range.
    pane->resize(800, 500);
    pane->show();
    ASSERT_TRUE(extractionsDone(*map));
    // The spectrum pane the display factory makes for an MS1 spectrum.
    auto spectrum = paneEnvironment.newPaneForDataObject(RepresentedObject{.storedObject = ms1}, {});
    ASSERT_NE(spectrum, nullptr);
    std::shared_ptr<Link> tie = c.mapIsSource ? link(*map, *spectrum, c.kind) : link(*spectrum, *map, c.kind);

    // Kept past the unregister below: the same set must be emptied, not merely replaced by
    // another.
    std::shared_ptr<MutableDrawElementSet> bands = bandsOf(*map);
    ASSERT_NE(bands, nullptr);
    ASSERT_EQ(bands->count(), 1u);
    ASSERT_NE(tie->drawElements(), nullptr);
    EXPECT_EQ(tie->drawElements()->count(), 1u);
    // A single instant has no extent in time, so the height comes from a minimum in points and not
    // from the data. The 1e-9 leaves room for rounding.
    const Rect band = bands->drawElements().front()->bounds();
    EXPECT_GE(band.height, 3.0 - 1e-9) << "an MS1 spectrum's instant is at least 3 points high";
    EXPECT_NEAR(band.width, pane->viewOfMapInfo()->width(), 1.0) << "across the displayed m/z range";

    tie->unregister();
    EXPECT_EQ(bands->count(), 0u) << "unregistering finds the map where registering did";
    EXPECT_EQ(tie->drawElements()->count(), 0u);
  }
}

// Links two displays that offer six ovals between them and checks which are drawn, in what order,
// with which colours and sizes, and that each link takes just its own away.
TEST_F(MapLinkWiringTest, OvalsOfLinkedDisplaysOnlyForPointsShownAndWithATime) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto map = newMap(run);
  auto* pane = dynamic_cast<Map_Display*>(map->view());
  ASSERT_NE(pane, nullptr);
  pane->resize(800, 500);
  pane->show();
  ASSERT_TRUE(extractionsDone(*map));
  const Rect shown = map->displayedDataBounds();
  // The middle of the displayed range, so the ovals meant to be seen lie well away from the
  // borders.
  const Point inside{shown.x + shown.width / 2.0, shown.y + shown.height / 2.0};

  auto precursors = makeManager<OvalSource>(paneEnvironment);
  precursors->ovals = {{inside, MapOval::Look::identified},
                       {Point{inside.x + 1.0, inside.y}, MapOval::Look::unidentified},
                       {Point{inside.x, 0.0}, MapOval::Look::identified},  // no time
                       {Point{shown.maxX() + 5.0, inside.y}, MapOval::Look::identified}};  // beside the map
  // The second one, with a look other than markerDetected, isn't drawn for a marker link. That
  // leaves one marker oval and two of the four precursor ovals, three in all.
  auto markers = makeManager<OvalSource>(paneEnvironment);
  markers->ovals = {{inside, MapOval::Look::markerDetected}, {inside, MapOval::Look::unidentified}};
  // The precursor link is registered first, yet the marker's oval is expected at the head of the
  // list: the order goes by kind and not by when a link was made.
  std::shared_ptr<Link> precursorLink = link(*map, *precursors, LinkKind::PrecursorMap);
  std::shared_ptr<Link> markerLink = link(*map, *markers, LinkKind::MarkerMap);

  const DrawContainer::Drawables& ovals = pane->viewOfMapInfo()->drawElements();
  ASSERT_EQ(ovals.size(), 3u) << "one marker oval in front, then the two precursors shown with a time";
  const auto colourOf = [](const std::shared_ptr<Drawable>& oval) {
    return std::dynamic_pointer_cast<DrawElement>(oval)->color();
  };
  // The marker and the identified precursor are both green, told apart by a system colour against
  // a fixed translucent one.
  EXPECT_EQ(colourOf(ovals[0]), Color::named(NamedColor::systemGreen));
  EXPECT_EQ(colourOf(ovals[1]), Color::sRGB(0.0, 1.0, 0.0, 0.8));
  EXPECT_EQ(colourOf(ovals[2]), Color::sRGB(1.0, 0.0, 0.0, 0.5));
  // Bounds take in a point of edge: an 11-point oval and a 9-point one.
  EXPECT_NEAR(ovals[1]->bounds().width, 11.0, 1.0);
  // The edge adds the same to both widths and drops out of the difference, 11 - 9 = 2, which is
  // why this tolerance can be much tighter than the one above.
  EXPECT_NEAR(ovals[1]->bounds().width - ovals[2]->bounds().width, 2.0, 0.01);

  markerLink->unregister();
  EXPECT_EQ(pane->viewOfMapInfo()->drawElements().size(), 2u) << "the marker's oval goes with its link";
  precursorLink->unregister();
  EXPECT_TRUE(pane->viewOfMapInfo()->drawElements().empty());
}

// Neighbours of one look share an element, while equal looks with another between them don't.
// Gathering all of one look would change which oval covers which where they overlap.
TEST_F(MapLinkWiringTest, OvalsOfOneLookInARowAreOneElementAndKeepTheirOrder) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto map = newMap(run);
  auto* pane = dynamic_cast<Map_Display*>(map->view());
  ASSERT_NE(pane, nullptr);
  pane->resize(800, 500);
  pane->show();
  ASSERT_TRUE(extractionsDone(*map));
  const Rect shown = map->displayedDataBounds();
  // A point at a fraction of the displayed width, at half the height: five fractions give five
  // separate ovals in one line.
  const auto at = [&](double fraction) {
    return Point{shown.x + shown.width * fraction, shown.y + shown.height / 2.0};
  };
  auto precursors = makeManager<OvalSource>(paneEnvironment);
  // Three identified, one unidentified, one identified: runs of 3, 1 and 1, the counts expected
  // below.
  precursors->ovals = {{at(0.1), MapOval::Look::identified},   {at(0.2), MapOval::Look::identified},
                       {at(0.3), MapOval::Look::identified},   {at(0.4), MapOval::Look::unidentified},
                       {at(0.5), MapOval::Look::identified}};
  std::shared_ptr<Link> precursorLink = link(*map, *precursors, LinkKind::PrecursorMap);
  const DrawContainer::Drawables& ovals = pane->viewOfMapInfo()->drawElements();
  ASSERT_EQ(ovals.size(), 3u);
  const std::size_t expectedCounts[] = {3, 1, 1};
  for (std::size_t i = 0; i < ovals.size(); ++i) {
    // The cast also shows that a run of one is drawn by the same class as a longer run.
    const auto marks = std::dynamic_pointer_cast<MapOvalMarks>(ovals[i]);
    ASSERT_NE(marks, nullptr) << i;
    EXPECT_EQ(marks->centres().size(), expectedCounts[i]) << i;
  }
  // Exact equality works because the marks keep their centres in data coordinates, just as the
  // source listed them.
  EXPECT_EQ(std::dynamic_pointer_cast<MapOvalMarks>(ovals[2])->centres().front(), at(0.5)) << "drawn last, as listed";
  precursorLink->unregister();
}

// Paints the drawables of a container the size of the image into it, the container placed at
// offset in a parent widget.
QImage paintedContainer(const std::shared_ptr<Drawable>& drawable, QSize size, QPoint offset, double pixelRatio) {
  // Needs no show(): render() paints a hidden widget too. The parent is larger than the layer by
  // the offset, so the layer fits in whole.
  QWidget parent;
  parent.resize(size + QSize(offset.x(), offset.y()));
  // The parent owns the layer and deletes it at the end of the function.
  auto* layer = new DrawContainer(&parent);
  layer->setGeometry(QRect(offset, size));
  // With 100 by 50 data units on a layer of 400 by 200, a unit is 4 points both ways, so a centre
  // at 25.3 falls at 101.2.
  layer->zoomToDataBounds(Rect{0.0, 0.0, 100.0, 50.0});
  layer->setDrawElements({drawable});
  // The image has physical pixels: 405 by 203 points at a ratio of 2 make 810 by 406. With the
  // ratio set on the image, painting still goes by points.
  QImage image((QSizeF(parent.size()) * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(pixelRatio);
  image.fill(Qt::white);
  // Drawing just the children leaves out the parent's own background, so the ovals lie on the
  // white fill in both pictures.
  parent.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// Paints the same ovals twice, as stamps and as one filled path, and compares the pictures pixel
// by pixel. The path is the reference; small differences at the edges are allowed.
TEST(MapOvalMarksTest, StampedOvalsPaintAsTheirPathDoes) {
  // Centres that fall on whole pixels, halves, quarters and between them.
  const std::vector<Point> centres{{10.0, 10.0}, {25.3, 12.9}, {40.55, 30.1}, {61.17, 20.62}, {80.9, 40.4}};
  const DataExtent size{7.1, 5.3};
  const Color colour = Color::sRGB(0.0, 1.0, 0.0, 0.8);
  // Each ellipse comes from ovalRect(), with the centre and size the stamps are given. The centres
  // are far enough apart that no two ovals overlap, so translucent colour laid twice can't make
  // the pictures differ.
  QPainterPath path;
  for (const Point& centre : centres) {
    const Rect oval = ovalRect(centre, size);
    path.addEllipse(QRectF(oval.x, oval.y, oval.width, oval.height));
  }
  struct Case {
    const char* what;
    QPoint offset;
    double pixelRatio;
  };
  // The offsets and the doubled ratio matter because a stamp must land on the right device pixel,
  // not just on the right point of its own widget.
  const Case cases[] = {
      {"alone", {0, 0}, 1.0}, {"placed in its parent", {13, 7}, 1.0}, {"at twice the pixels", {5, 3}, 2.0}};
  for (const Case& c : cases) {
    auto stamped = std::make_shared<MapOvalMarks>(centres, size, colour, nullptr);
    auto drawn = std::make_shared<DrawElement>();
    drawn->setGraphic(BezierPath{.path = path});
    drawn->setFillBezierPath(true);
    drawn->setLineWidth(0.0);
    drawn->setColor(colour);
    const QImage expected = paintedContainer(drawn, QSize(400, 200), c.offset, c.pixelRatio);
    const QImage painted = paintedContainer(stamped, QSize(400, 200), c.offset, c.pixelRatio);
    ASSERT_EQ(painted.size(), expected.size()) << c.what;
    // The largest difference catches a single bad pixel, the total a slight one spread over all
    // ovals, and the inked count keeps two blank pictures from passing as equal.
    int largest = 0;
    long long total = 0;
    long long inked = 0;
    for (int y = 0; y < expected.height(); ++y) {
      for (int x = 0; x < expected.width(); ++x) {
        const QRgb a = expected.pixel(x, y);
        const QRgb b = painted.pixel(x, y);
        // The worst of the three channels counts, so an error in one isn't thinned out by the
        // others.
        const int difference =
            std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        largest = std::max(largest, difference);
        total += difference;
        // On white, the colour's zero red at 0.8 opacity leaves 255 * 0.2 = 51 inside an oval.
        // Below 128 are thus the insides and those edge pixels that are covered by more than about
        // three fifths.
        if (qRed(a) < 128) ++inked;
      }
    }
    EXPECT_GT(inked, 100) << c.what << ": the ovals are painted";
    // Edges may move by a sixteenth of a pixel at most; the ovals' insides are the same.
    EXPECT_LE(largest, 32) << c.what;
    // The sum runs over all pixels but is divided by the inked ones alone, so the bound doesn't
    // loosen when the picture has more empty ground.
    EXPECT_LT(static_cast<double>(total) / static_cast<double>(inked), 2.0) << c.what;
  }
}

// The limit of one link belongs to the marker pane's end: a second map takes the first one's place
// there, while a map may have several marker panes.
TEST_F(MapLinkWiringTest, AMarkerPaneKeepsOnlyItsNewestMarkerMapLink) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto first = newMap(run);
  auto second = newMap(run);
  auto markers = makeManager<OvalSource>(paneEnvironment);
  // Displays file their links under the name of the kind, so the lists are looked up by this
  // string.
  const std::string name(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(LinkKind::MarkerMap)));
  // Maps linked to the marker pane, filed with both ends: the marker pane's list is the one kept short.
  std::shared_ptr<Link> older = link(*first, *markers, LinkKind::MarkerMap);
  // Registering this link unregisters the older one at both ends. The first map's entry for the
  // kind stays, with an empty list, which is why at() can be used on it below.
  std::shared_ptr<Link> newer = link(*second, *markers, LinkKind::MarkerMap);
  EXPECT_FALSE(older->isRegistered());
  EXPECT_EQ(markers->viewLinks().at(name), LinkList{newer});
  EXPECT_TRUE(first->viewLinks().at(name).empty());

  // A map keeps every marker pane linked to it.
  auto otherMarkers = makeManager<OvalSource>(paneEnvironment);
  // The same map with a second marker pane: both links stay, as each marker pane still has just
  // one.
  std::shared_ptr<Link> fromMap = link(*second, *otherMarkers, LinkKind::MarkerMap);
  EXPECT_TRUE(newer->isRegistered());
  EXPECT_EQ(second->viewLinks().at(name).size(), 2u);
  fromMap->unregister();
  newer->unregister();
}

// Unlike the tests above, this one uses the registered run operations instead of scripted fills,
// then reads single pixels of the grabbed pane at places worked out from data points.
TEST_F(MapLinkWiringTest, APictureOfAMapWithABandAndOvalsOfLinkedDisplays) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  run->setChromatogramName("run");
  // Declared before the map, so it is destroyed after it and is there for as long as the map can
  // ask for data.
  RegisteredRunOperations operations(delegate_.services());
  auto map = newMap<ChromatogramMap_DisplayManager>(run, ChromatogramMap_DisplayManager::chromatogramMapNib);
  auto* pane = dynamic_cast<Map_Display*>(map->view());
  ASSERT_NE(pane, nullptr);
  pane->resize(800, 500);
  pane->show();
  // The picture needs map data, so the test waits for that first and then for extractions still
  // under way.
  ASSERT_TRUE(QTest::qWaitFor([&] { return map->mapData().mapData != nullptr; }, guiWaitLimitMs));
  ASSERT_TRUE(extractionsDone(*map));
  // A chromatogram pane stepping to m/z 401 to 401.5 (its own trace is not shown yet).
  auto chromatogramPane = makeManager<OvalSource>(paneEnvironment);
  std::shared_ptr<Link> band = link(*map, *chromatogramPane, LinkKind::ChromMap);
  map->infoDisplayManager().drawMapLinkMarkerForChromatogramOfInterval(Interval{401.0, 0.5}, *band);
  auto precursors = makeManager<OvalSource>(paneEnvironment);
  const Point green{404.0, 12.0};
  const Point red{406.0, 12.0};
  precursors->ovals = {{green, MapOval::Look::identified}, {red, MapOval::Look::unidentified}};
  std::shared_ptr<Link> ovals = link(*map, *precursors, LinkKind::PrecursorMap);

  // Converted to a format without alpha, so the channels read below are the colours as seen.
  const QImage picture = pane->grab().toImage().convertToFormat(QImage::Format_RGB32);
  saveScreenshot(picture, "map-pane-markers");
  DrawContainer& layer = *pane->viewOfMapInfo();
  // View coordinates count upwards from the layer's lower edge and widget coordinates downwards:
  // in a layer 400 high, a view y of 100 is the widget's 300. Fractions are cut to whole pixels.
  const auto inPane = [&](double viewX, double viewY) {
    return layer.mapTo(pane, QPoint(static_cast<int>(viewX), static_cast<int>(layer.height() - viewY)));
  };
  const auto atDataPoint = [&](Point point) {
    const QPointF inView = layer.dataToViewTransformation().map(QPointF(point.x, point.y));
    return inPane(inView.x(), inView.y());
  };
  // Compared by the lead of one channel over another and not by exact colour, since the ovals are
  // translucent and the map shows through.
  const QRgb greenPixel = picture.pixel(atDataPoint(green));
  EXPECT_GT(qGreen(greenPixel), qRed(greenPixel) + 80) << "the identified precursor's oval is green";
  const QRgb redPixel = picture.pixel(atDataPoint(red));
  EXPECT_GT(qRed(redPixel), qGreen(redPixel) + 60) << "the other precursor's oval is red";

  std::shared_ptr<MutableDrawElementSet> bands = bandsOf(*map);
  ASSERT_TRUE(bands != nullptr && bands->count() == 1);
  const Rect bandBounds = bands->drawElements().front()->bounds();
  // Half across the band and a third of the way up.
  const QPoint onBand = inPane(bandBounds.x + bandBounds.width / 2.0, bandBounds.y + bandBounds.height / 3.0);
  // Taken 40 points to the left as the ground without the band, which holds while the band is less
  // than 80 points wide.
  const QRgb background = picture.pixel(onBand - QPoint(40, 0));
  const QColor colour = Link::displayColorForLinkType(LinkKinds::value(LinkKind::ChromMap));
  // What a translucent colour gives over a ground: with a base of 200, a channel of 0 and an alpha
  // of 0.25, the result is 150.
  const auto blended = [&](int base, double channel) {
    return base * (1.0 - colour.alphaF()) + 255.0 * channel * colour.alphaF();
  };
  const QRgb onBandPixel = picture.pixel(onBand);
  // The tolerance is wide because the map under the band needn't have the very colour it has 40
  // points beside it.
  EXPECT_NEAR(qRed(onBandPixel), blended(qRed(background), colour.redF()), 40.0) << "the band has the link's colour";
  EXPECT_NEAR(qGreen(onBandPixel), blended(qGreen(background), colour.greenF()), 40.0);
  EXPECT_NEAR(qBlue(onBandPixel), blended(qBlue(background), colour.blueF()), 40.0);
  // The tolerances alone could be met by a faint colour that was never painted; this shows that
  // the band changed the pixel.
  EXPECT_NE(onBandPixel, background);
  band->unregister();
  ovals->unregister();
}

}  // namespace
}  // namespace tessivane::testing
