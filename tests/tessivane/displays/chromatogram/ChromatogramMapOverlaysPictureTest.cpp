// A picture of a run's map with the maps of two other runs of its group laid over it, each with a
// single ion away from the run's own, and the overlay controls shown: at each overlay's ion the
// picture shows the overlay's colour over the map's background at the overlay's opacity. The group
// has no alignment, so the overlays keep their own times.
#include <QtWidgets/QApplication>
#include <QtWidgets/QSlider>
#include <algorithm>
#include <cstdlib>

#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramMap.h"
#include "support/operations/RegisteredRunOperations.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapOverlayControls.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"

namespace tessivane::testing {
namespace {

// Builds the overlay runs and holds the map manager of the pictured pane. Unlike the tests with
// scripted fills, this one needs the runs' own data, since it looks for colour exactly where each
// synthetic ion was placed.
class ChromatogramMapOverlaysPicture : public MapViewWorld {
protected:
  void TearDown() override {
    // The manager holds a run and overlays from the base's context, so it has to go before the
    // base takes that context down.
    map_.reset();
    MapViewWorld::TearDown();
  }

  // A run like the three-ion run, with one ion of its own.
  Chromatogram* oneIonRun(double mz, double apexTime, const char* name) {
    SyntheticRunSpec spec;
    // 200 steps of 0.1 min end at 20.0, the duration set below. The grid's 1000 steps of 0.01
    // reach from m/z 400 to 410, so the ions at 403.5 and 406.5 lie well inside it.
    spec.startTimes = evenStartTimes(200, 0.1, 0.1);
    spec.grid = MzGrid{400.0, 0.01, 1000};
    spec.ions = {SyntheticIon{.mz = mz, .apexTime = apexTime, .timeSigma = 0.5}};
    Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
    EXPECT_TRUE(built.has_value()) << built.error().description();
    if (!built) return nullptr;
    built->run->setDuration(20.0);
    built->run->setChromatogramName(name);
    save();
    return built->run;
  }

  std::shared_ptr<ChromatogramMap_DisplayManager> map_;
};

// The pane's pixel of a data point of its map.
QPoint pixelOf(const ChromatogramMap_Display& pane, double mz, double minutes) {
  const MapView& view = *pane.viewOfMap();
  const QPointF inView = view.dataToViewTransformation().map(QPointF(mz, minutes));
  // The transformation counts y upwards from the bottom of the view while Qt's pixels count
  // downwards from the top, hence height minus y: in a view 400 high, y = 100 becomes row 300.
  // mapTo then shifts the point into the pane, because the picture is grabbed from the whole pane.
  return view.mapTo(&pane, QPoint(static_cast<int>(inView.x()), static_cast<int>(view.height() - inView.y())));
}

// colour over background at opacity alpha.
QRgb blended(QRgb background, const PixelColor& colour, double alpha) {
  // Weights the lower channel by 1 - alpha and the upper one by alpha, and adds 0.5 so that the
  // cast rounds instead of cutting off. With 255 below, 0 above and alpha 0.8 the sum is 51 + 0.5,
  // which gives 51.
  const auto mix = [alpha](int below, int above) {
    return static_cast<int>(below * (1.0 - alpha) + above * alpha + 0.5);
  };
  return qRgb(mix(qRed(background), colour.red), mix(qGreen(background), colour.green),
              mix(qBlue(background), colour.blue));
}

// The largest difference in any one of red, green and blue; alpha is ignored. For (10, 20, 30) and
// (12, 50, 30) it is 30.
int channelDistance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

TEST_F(ChromatogramMapOverlaysPicture, TwoOverlaysOfShiftedRunsInTheirColoursAndOpacitiesWithTheControlsShown) {
  Chromatogram* run = threePeakRun();
  Chromatogram* early = oneIonRun(403.5, 7.0, "early");
  Chromatogram* late = oneIonRun(406.5, 12.5, "late");
  ASSERT_TRUE(run != nullptr && early != nullptr && late != nullptr);
  run->setChromatogramName("run");
  auto* group = *context().insertNewObject<ChromatogramGroup>("ChromatogramGroup");
  group->addChromatograms({run, early, late});
  save();
  // Takes the place that useScriptedFills() has in other tests, and stays in scope to the end
  // because the extractions of the run and of both overlays rely on it.
  RegisteredRunOperations operations(delegate_.services());

  map_ = makeManager<ChromatogramMap_DisplayManager>(
      paneEnvironment, std::string(ChromatogramMap_DisplayManager::chromatogramMapNib), run);
  map_->setScreenPixelsSource([] { return screen; });
  auto* pane = dynamic_cast<ChromatogramMap_Display*>(map_->view());
  ASSERT_NE(pane, nullptr);
  pane->resize(720, 480);
  pane->setWindowTitle("Overlays");
  pane->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(pane));
  // The map data of the run itself has to be there before its group is set and overlays are added,
  // so that the later waits concern the overlays alone.
  ASSERT_TRUE(QTest::qWaitFor([&] { return map_->mapData().mapData != nullptr; }, guiWaitLimitMs));
  ASSERT_TRUE(extractionsDone(*map_));

  map_->chromatogramMap()->setChromatogramGroup(group);
  pane->addOverlayMapsWithChromatograms({early, late});
  ASSERT_EQ(map_->overlays().size(), 2u);
  // An overlay without an image could not appear in the picture, so each one is awaited for its
  // image as well as for its extractions.
  for (const auto& overlay : map_->overlays())
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !overlay->mapImage().isNull() && extractionsDone(*overlay); }, guiWaitLimitMs));
  MapOverlayControls* controls = pane->overlayControls();
  ASSERT_NE(controls, nullptr);
  controls->transparencySlider()->setValue(MapOverlayControls::transparencySteps / 2);  // the topmost, "late", at 0.5
  controls->setPointerOverStrip(true);
  ASSERT_TRUE(controls->areShown());
  pane->repaint();
  QApplication::processEvents();
  const QImage picture = pane->grab().toImage().convertToFormat(QImage::Format_RGB32);
  saveScreenshot(picture, "map-overlays");

  // 401 m/z at 2 min lies away from both overlay ions, so this pixel serves as the colour beneath
  // them when the expected blend is worked out.
  const QRgb background = picture.pixel(pixelOf(*pane, 401.0, 2.0));
  struct Probe {
    const char* what;
    const MapView_DisplayManager& overlay;
    double mz;
    double minutes;
    double alpha;
  };
  // Overlays are kept bottom to top in the order they were added. The slider changed only the
  // topmost, the late run at index 1, to 0.5, so the early run has to be still at 0.8.
  const Probe probes[] = {{"the early run's ion", *map_->overlays()[0], 403.5, 7.0, 0.8},
                          {"the late run's ion", *map_->overlays()[1], 406.5, 12.5, 0.5}};
  for (const Probe& p : probes) {
    EXPECT_DOUBLE_EQ(p.overlay.alpha(), p.alpha) << p.what;
    const QRgb seen = picture.pixel(pixelOf(*pane, p.mz, p.minutes));
    const QRgb expected = blended(background, p.overlay.basicMapColor(), p.alpha);
    // Allows a difference of 24 out of 255 per channel. The check after the loop asks for more
    // than 40 between the two overlays, so colours close enough to match here could not count as
    // different there.
    EXPECT_LE(channelDistance(seen, expected), 24)
        << p.what << ": seen " << std::hex << seen << ", the overlay's colour at its opacity " << expected;
  }
  EXPECT_GT(channelDistance(picture.pixel(pixelOf(*pane, 403.5, 7.0)), picture.pixel(pixelOf(*pane, 406.5, 12.5))), 40)
      << "each overlay in its own colour";
}

}  // namespace
}  // namespace tessivane::testing
