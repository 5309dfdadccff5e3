// Tests of clicks on the markers linked displays draw into a map: the object under the click is
// found among what the display shows and handed to it; a click between markers does nothing; of
// several marking links the first kind in the fixed order is the one asked.
#include <QtWidgets/QApplication>

#include "stored/IonGroup.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/common/MapMarkerClickTarget.h"
#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"

namespace tessivane::testing {
namespace {

// A linked display that notes what the map asks of it.
class ClickedDisplay : public DisplayPane_DisplayManager, public MapMarkerClickTarget {
public:
  ClickedDisplay() : DisplayPane_DisplayManager(std::string("ClickedView")) {}
  // Counts the call and gives an empty list, so a click can be seen to have asked this display
  // although nothing is found. The counter is mutable because the method is const.
  std::vector<FragmentSpectrum*> listedFragmentSpectra() const override {
    ++listsAsked;
    return {};
  }
  // Notes the ion's m/z instead of keeping a reference to it, so the record doesn't depend on how
  // long the ion lives.
  void displayMZChromatogramForIon(ChromatographicIon& ion, Chromatogram* run) override {
    shownIonMz.push_back(ion.mz());
    shownIn = run;
  }
  mutable int listsAsked = 0;
  std::vector<double> shownIonMz;
  Chromatogram* shownIn = nullptr;
};

class MapMarkerClickTest : public MapViewWorld {
protected:
  // Returns without waiting for the extractions, so the tests wait themselves before they click.
  // It also sets map_, which linkedDisplay() links to, and so must be called first.
  Map_Display& shownPane(Chromatogram* run) {
    map_ = makeManager<Map_DisplayManager>(paneEnvironment, std::string(Map_DisplayManager::mapNib), run);
    map_->setScreenPixelsSource([] { return screen; });
    auto* pane = dynamic_cast<Map_Display*>(map_->view());
    EXPECT_NE(pane, nullptr);
    pane->resize(800, 500);
    pane->show();
    return *pane;
  }
  // The display gets its object before the link is registered, so the map finds it from the start.
  // The display is the link's source and the map its target.
  std::shared_ptr<ClickedDisplay> linkedDisplay(ManagedObject* shown, LinkKind kind) {
    auto display = makeManager<ClickedDisplay>(paneEnvironment);
    display->setRepresentedObject(RepresentedObject{.storedObject = shown});
    links_.push_back(Link::make(display.get(), map_.get()));
    EXPECT_TRUE(links_.back()->registerForLink(LinkKinds::value(kind), true));
    return display;
  }
  // A press on the pane where the map shows (m/z, time), moved by `pixels` both ways.
  GestureEvent pressAt(const Map_Display& pane, double mz, double time, double pixels = 0.0) const {
    MapView& map = *pane.viewOfMap();
    const QPointF inView = map.dataToViewTransformation().map(QPointF(mz, time));
    // View y counts upwards and widget y downwards, hence the subtraction from the height.
    // Positive pixels move the press right and down, so 3 pixels both ways are about 4.2 in a
    // straight line.
    const QPointF inMapWidget(inView.x() + pixels, map.height() - inView.y() + pixels);
    GestureEvent press;
    // The pane's handler gets positions in the pane's coordinates, not the map widget's.
    press.position = map.mapTo(&pane, inMapWidget);
    press.button = Qt::LeftButton;
    press.clickCount = 1;
    return press;
  }

  std::shared_ptr<Map_DisplayManager> map_;
  // Holds the links for the length of a test. Declared after map_, they are released before the
  // fixture lets go of the map.
  std::vector<std::shared_ptr<Link>> links_;
};

TEST_F(MapMarkerClickTest, AClickOnAnIonsMarkerShowsThatIonAndAClickBetweenMarkersNothing) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  Map_Display& pane = shownPane(run);
  ASSERT_TRUE(extractionsDone(*map_));
  // Two ions, at (405, 10) and (408, 15). The click between them goes to (406.5, 12.5), exactly
  // midway and so equally far from both markers.
  IonGroup* group = context().insertNewObject<IonGroup>("IonGroup").value();
  group->addIon(std::make_shared<ChromatographicIon>(405.0, 2, 10.0));
  group->addIon(std::make_shared<ChromatographicIon>(408.0, 2, 15.0));
  std::shared_ptr<ClickedDisplay> ions = linkedDisplay(group, LinkKind::IonGroupMap);

  struct Case {
    const char* what;
    double mz, time, pixels;
    std::vector<double> shown;
  };
  const Case cases[] = {
      {"on the second ion", 408.0, 15.0, 0.0, {408.0}},
      {"three pixels beside the first, within its marker", 405.0, 10.0, 3.0, {405.0}},
      {"between the markers", 406.5, 12.5, 0.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so an ion shown by an earlier click can't stand in for one that is
    // missing now.
    ions->shownIonMz.clear();
    pane.actionClickInMapRegionWithIonsDisplayed(pressAt(pane, c.mz, c.time, c.pixels));
    EXPECT_EQ(ions->shownIonMz, c.shown);
  }
  // The last click hits nothing and leaves this as it was, so the run is the one handed over by
  // the second click.
  EXPECT_EQ(ions->shownIn, run);
}

// The click lands on an ion's marker and the ion group was linked first, yet the precursor display
// is asked: the order of kinds decides, not the order of linking or what lies under the click.
TEST_F(MapMarkerClickTest, WithAPrecursorLinkBesideAnIonGroupLinkOnlyThePrecursorDisplayIsAsked) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  Map_Display& pane = shownPane(run);
  ASSERT_TRUE(extractionsDone(*map_));
  IonGroup* group = context().insertNewObject<IonGroup>("IonGroup").value();
  group->addIon(std::make_shared<ChromatographicIon>(405.0, 2, 10.0));
  std::shared_ptr<ClickedDisplay> ions = linkedDisplay(group, LinkKind::IonGroupMap);
  std::shared_ptr<ClickedDisplay> precursors = linkedDisplay(run, LinkKind::PrecursorMap);
  pane.actionClickInMapRegionWithIonsDisplayed(pressAt(pane, 405.0, 10.0));
  // The precursor display lists nothing, so it has no hit to offer, and even then the click isn't
  // passed on to the ion group.
  EXPECT_EQ(precursors->listsAsked, 1);
  EXPECT_TRUE(ions->shownIonMz.empty());
}

}  // namespace
}  // namespace tessivane::testing
