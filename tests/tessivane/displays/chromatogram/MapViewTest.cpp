// Tests of the map view: its staining controls offscreen, and the picture of a run of three ions
// extracted by the operations layer, in the light and the dark appearance.
#include <cmath>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QLineEdit>

#include "support/operations/RegisteredRunOperations.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"
#include "tessivane/displays/chromatogram/NormalizationSlider.h"

namespace tessivane::testing {
namespace {

class MapViewTest : public MapViewWorld {
protected:
  // A manager whose view is shown in a plain host widget of the given size.
  std::shared_ptr<MapView_DisplayManager> shownManager(Chromatogram* run, QWidget& host, int width, int height) {
    auto manager = newManager(run);
    MapView* view = manager->mapView();
    view->setParent(&host);
    host.resize(width, height);
    view->setGeometry(0, 0, width, height);
    host.show();
    return manager;
  }

  static void moveMouse(QWidget& view, QPointF at) {
    QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
  }
};

TEST_F(MapViewTest, StainingControlsShowAboveSixtyPointsWhileTheMouseIsOverTheLeftEdge) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  struct Case {
    int height;
    bool shown;
  };
  for (const Case& c : {Case{60, false}, Case{61, true}}) {
    QWidget host;
    auto manager = shownManager(run, host, 300, c.height);
    MapView* view = manager->mapView();
    ASSERT_TRUE(extractionsDone(*manager));
    moveMouse(*view, QPointF(10, c.height / 2.0));
    EXPECT_EQ(view->normalizationSlider()->isVisible(), c.shown) << c.height;
    EXPECT_EQ(view->upperNormalizationField()->isVisible(), c.shown) << c.height;
    moveMouse(*view, QPointF(200, c.height / 2.0));
    EXPECT_FALSE(view->normalizationSlider()->isVisible()) << "away from the left edge";
  }
}

TEST_F(MapViewTest, TypedStainingBoundsAreKeptSoundAndTheSliderRecoloursTheMap) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills(500.0f);
  QWidget host;
  auto manager = shownManager(run, host, 300, 200);
  MapView* view = manager->mapView();
  ASSERT_TRUE(extractionsDone(*manager));
  ChromatogramMap* map = manager->chromatogramMap();
  const double mapMaximum = map->intensityMax().value_or(0.0f);
  const double mapMinimum = map->intensityMin().value_or(0.0f);
  ASSERT_GT(mapMaximum, 0.0);

  struct Case {
    const char* what;
    QLineEdit* field;
    const char* typed;
    double upper;
    double lower;
  };
  const Case cases[] = {
      {"upper above the map's maximum", view->upperNormalizationField(), "5000", mapMaximum, mapMinimum},
      {"not a number keeps the bound", view->upperNormalizationField(), "abc", mapMaximum, mapMinimum},
      {"lower below the map's minimum", view->lowerNormalizationField(), "1", mapMaximum, mapMinimum},
  };
  for (const Case& c : cases) {
    c.field->setText(c.typed);
    emit c.field->editingFinished();
    EXPECT_EQ(manager->upperNormRangeValue(), std::max(c.upper, c.lower + 1)) << c.what;
    EXPECT_EQ(manager->lowerNormRangeValue(), c.lower) << c.what;
  }

  // The slider at the top stains nothing fully but 500; at the bottom, everything.
  NormalizationSlider* slider = view->normalizationSlider();
  bool completed = false;
  slider->setCompletionBlock([&] { completed = true; });
  manager->setLowerNormRangeValue(0);
  manager->setUpperNormRangeValue(2000);
  slider->setDoubleValue(slider->doubleMaximum());
  const QRgb high = manager->mapImage().pixel(5, 5);
  slider->setDoubleValue(slider->doubleMinimum() + 0.5);
  const QRgb low = manager->mapImage().pixel(5, 5);
  EXPECT_EQ(qBlue(low), 255);
  EXPECT_LT(qRed(low), qRed(high)) << "a lower full-staining intensity stains the same cell more";
  QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() / 2, slider->height() / 2));
  EXPECT_TRUE(completed) << "the completion runs when the mouse goes up";
  EXPECT_FALSE(slider->valueTextField()->isVisible());
}

TEST_F(MapViewTest, TheLowerFieldShowsLargeValuesInScientificNotation) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills(50000.0f, true);
  QWidget host;
  auto manager = shownManager(run, host, 300, 200);
  MapView* view = manager->mapView();
  ASSERT_TRUE(extractionsDone(*manager));
  struct Case {
    const char* typed;
    bool scientific;
  };
  for (const Case& c : {Case{"12345", true}, Case{"9999", false}}) {
    view->lowerNormalizationField()->setText(c.typed);
    emit view->lowerNormalizationField()->editingFinished();
    EXPECT_EQ(view->lowerNormalizationField()->text().contains('e'), c.scientific)
        << view->lowerNormalizationField()->text().toStdString();
  }
}

// The widget point showing the cell of data point (mz, time).
QPoint cellCentre(const MapView_DisplayManager& manager, const QSize& size, double mz, double time) {
  const ChromatogramMapDataDictionary data = manager.mapData();
  const Rect shown = manager.displayedDataBounds();
  const double columns = static_cast<double>(data.mapSize->width);
  const double rows = static_cast<double>(data.mapSize->height);
  const double column = std::round((mz - shown.x) / (shown.width / columns));
  const double row = std::round((time - shown.y) / (shown.height / rows));
  return QPoint(static_cast<int>((column + 0.5) * size.width() / columns),
                static_cast<int>(size.height() - (row + 0.5) * size.height() / rows));
}

TEST_F(MapViewTest, APictureOfThreeIonsInBothAppearances) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  RegisteredRunOperations operations(delegate_.services());
  struct Case {
    const char* name;
    bool light;
    int background;
  };
  for (const Case& c : {Case{"map-view-light", true, 255}, Case{"map-view-dark", false, 230}}) {
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = c.light});
    QWidget host;
    auto manager = shownManager(run, host, 400, 300);
    MapView* view = manager->mapView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->mapData().mapData != nullptr; }, guiWaitLimitMs)) << c.name;
    ASSERT_TRUE(extractionsDone(*manager));
    moveMouse(*view, QPointF(10, 150));
    const QImage picture = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveScreenshot(picture, c.name);

    for (const auto& [mz, time] : {std::pair{402.0, 5.0}, std::pair{405.0, 10.0}, std::pair{408.0, 15.0}}) {
      const QPoint at = cellCentre(*manager, picture.size(), mz, time);
      EXPECT_EQ(picture.pixel(at), qRgb(0, 0, 255)) << c.name << ": the ion at " << mz << ", " << time;
    }
    const QPoint empty = cellCentre(*manager, picture.size(), 406.5, 2.0);
    EXPECT_EQ(picture.pixel(empty), qRgb(c.background, c.background, c.background)) << c.name << ": background";
    EXPECT_TRUE(view->normalizationSlider()->isVisible()) << c.name;
  }
}

}  // namespace
}  // namespace tessivane::testing
