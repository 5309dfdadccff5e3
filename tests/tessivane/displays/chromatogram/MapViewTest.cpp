// Tests of the map view: its staining controls offscreen, and the picture of a run of three ions
// extracted by the operations layer, in the light and the dark appearance.
#include <cmath>
#include <utility>
#include <vector>

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QLineEdit>

#include "support/operations/RegisteredRunOperations.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"
#include "tessivane/displays/chromatogram/NormalizationSlider.h"

namespace tessivane::testing {
namespace {

// Most of these tests put a map view inside a host widget, wait until its manager has no
// extraction running, and then send mouse moves, typed bounds or slider values and read back
// manager state or pixels. Fills are chosen before the manager is made: scripted ones give known
// cell values, while the picture test runs the registered operations. The last test needs no
// manager. It hands a bare view a callback for its overlays and compares each paint with the same
// layers drawn one after another by a plain painter.
class MapViewTest : public MapViewWorld {
protected:
  // A manager whose view is shown in a plain host widget of the given size.
  std::shared_ptr<MapView_DisplayManager> shownManager(Chromatogram* run, QWidget& host, int width, int height) {
    // The view is parented before the host is shown, because a child given to a widget that is
    // already visible stays hidden until it is shown itself.
    auto manager = newManager(run);
    MapView* view = manager->mapView();
    view->setParent(&host);
    host.resize(width, height);
    view->setGeometry(0, 0, width, height);
    host.show();
    return manager;
  }

  // The event goes straight to the view and is handled before this returns, so callers can check
  // visibility on the next line. No button is held, which makes it a hover, and the real cursor
  // stays where it is.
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
  // The two heights sit on either side of the limit: 60 is still too low for the controls and 61
  // is the first height that shows them.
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
  // A flat fill gives every cell 500, so any one pixel of the map can stand for the whole when
  // colours are compared below.
  useScriptedFills(500.0f);
  QWidget host;
  auto manager = shownManager(run, host, 300, 200);
  MapView* view = manager->mapView();
  ASSERT_TRUE(extractionsDone(*manager));
  ChromatogramMap* map = manager->chromatogramMap();
  // A map without intensities gives 0 here and stops the test at the assertion below, instead of
  // reading an empty optional.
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
  // The rows run in order on one manager, so each starts from the bounds the row before left. That
  // is why the rejected text "abc" is expected to leave the upper bound at the map's maximum.
  const Case cases[] = {
      {"upper above the map's maximum", view->upperNormalizationField(), "5000", mapMaximum, mapMinimum},
      {"not a number keeps the bound", view->upperNormalizationField(), "abc", mapMaximum, mapMinimum},
      {"lower below the map's minimum", view->lowerNormalizationField(), "1", mapMaximum, mapMinimum},
  };
  for (const Case& c : cases) {
    c.field->setText(c.typed);
    // QLineEdit does not emit editingFinished for setText, so the signal is raised by hand to have
    // the typed text taken over.
    emit c.field->editingFinished();
    // The upper bound has to stay at least 1 above the lower one. For a flat map with both
    // extremes at 500, the expected upper bound is 501 and not 500.
    EXPECT_EQ(manager->upperNormRangeValue(), std::max(c.upper, c.lower + 1)) << c.what;
    EXPECT_EQ(manager->lowerNormRangeValue(), c.lower) << c.what;
  }

  // The slider at the top stains nothing fully but 500; at the bottom, everything.
  NormalizationSlider* slider = view->normalizationSlider();
  bool completed = false;
  slider->setCompletionBlock([&] { completed = true; });
  // The range is opened to 0 to 2000 so that the cells at 500 lie well inside it and the slider
  // has room to change their colour.
  manager->setLowerNormRangeValue(0);
  manager->setUpperNormRangeValue(2000);
  slider->setDoubleValue(slider->doubleMaximum());
  const QRgb high = manager->mapImage().pixel(5, 5);
  slider->setDoubleValue(slider->doubleMinimum() + 0.5);
  const QRgb low = manager->mapImage().pixel(5, 5);
  // In the light appearance staining runs from white to blue: blue stays at 255 while red falls,
  // so less red means a deeper stain.
  EXPECT_EQ(qBlue(low), 255);
  EXPECT_LT(qRed(low), qRed(high)) << "a lower full-staining intensity stains the same cell more";
  // mouseClick sends both press and release, so the whole gesture is over when the checks below
  // run.
  QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() / 2, slider->height() / 2));
  EXPECT_TRUE(completed) << "the completion runs when the mouse goes up";
  EXPECT_FALSE(slider->valueTextField()->isVisible());
}

TEST_F(MapViewTest, TheLowerFieldShowsLargeValuesInScientificNotation) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  // The rising fill spreads the cells from 50000 / columns up to 50000. With 100 columns the first
  // would hold 500, which leaves both typed bounds inside the range.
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
  // The map size is dereferenced below, so the caller must first wait for map data. The nearest
  // sample is taken, then the middle of its cell. If 400 to 410 m/z fills 100 columns, 402 falls
  // in column 20, and in a picture 400 wide its centre is 20.5 * 4 = 82. Row 0 is at the bottom
  // while widget y grows downwards, hence the subtraction from the height.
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
    // The appearance is fixed before the view is made, so the system's own setting has no say in
    // the colours. SetUp puts the light one back for the next test.
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = c.light});
    QWidget host;
    auto manager = shownManager(run, host, 400, 300);
    MapView* view = manager->mapView();
    // Waiting for the data comes first, because a manager that has not yet begun an extraction
    // also has no current operation and would pass the next check too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->mapData().mapData != nullptr; }, guiWaitLimitMs)) << c.name;
    ASSERT_TRUE(extractionsDone(*manager));
    moveMouse(*view, QPointF(10, 150));
    // RGB32 has no transparency, so pixel() returns opaque values that can be compared exactly
    // with qRgb().
    const QImage picture = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveScreenshot(picture, c.name);

    for (const auto& [mz, time] : {std::pair{402.0, 5.0}, std::pair{405.0, 10.0}, std::pair{408.0, 15.0}}) {
      // The size is the picture's and not the widget's, since a grab on a scaled screen holds more
      // pixels than the widget has points.
      const QPoint at = cellCentre(*manager, picture.size(), mz, time);
      EXPECT_EQ(picture.pixel(at), qRgb(0, 0, 255)) << c.name << ": the ion at " << mz << ", " << time;
    }
    // This point is clear of every ion: the nearest in m/z are 1.5 away and at least 8 minutes
    // later, with a time sigma of only 0.5.
    const QPoint empty = cellCentre(*manager, picture.size(), 406.5, 2.0);
    EXPECT_EQ(picture.pixel(empty), qRgb(c.background, c.background, c.background)) << c.name << ": background";
    EXPECT_TRUE(view->normalizationSlider()->isVisible()) << c.name;
  }
}

// A small picture of stripes and blocks in colours of its own, so that every layer shows where
// the scaling puts each of its pixels.
QImage layerPicture(int seed, QImage::Format format) {
  QImage picture(24, 16, format);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const int shade = (x * 37 + y * 11 + seed * 53) % 256;
      // Every third column is fully transparent and the others range from 120 to 255. For seed 1
      // at (1, 2) the alpha is 120 + (18 + 17) % 136 = 155. Formats other than RGBA8888 get opaque
      // pixels.
      const int alpha = ((x + seed) % 3 == 0) ? 0 : 120 + (y * 9 + seed * 17) % 136;
      picture.setPixelColor(x, y, QColor(shade, (shade + 80 * seed) % 256, 255 - shade, format == QImage::Format_RGBA8888 ? alpha : 255));
    }
  return picture;
}

// The view's picture as painting the image and then each map in turn over it gives.
QImage layersPaintedInTurn(QSize size, const QImage& image, const std::vector<MapView::OverlayImage>& overlays) {
  QImage picture(size, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&picture);
  // A new QImage has undefined contents, so the base image replaces them in Source mode; blending
  // would mix them in.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QRectF(QPointF(0.0, 0.0), QSizeF(size)), image.convertToFormat(QImage::Format_RGBA8888_Premultiplied));
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  for (const MapView::OverlayImage& overlay : overlays) {
    // The opacity is set anew for each overlay and does not multiply with the previous one. The
    // last in the list ends up on top.
    painter.setOpacity(overlay.alpha);
    painter.drawImage(QRectF(QPointF(0.0, 0.0), QSizeF(size)), overlay.image);
  }
  return picture;
}

TEST_F(MapViewTest, MapsLaidOverTheImagePaintAsIfMergedInTurnAtEveryChangeOfAnyOfThem) {
  MapView view;
  view.resize(150, 100);
  std::vector<MapView::OverlayImage> overlays;
  for (int i = 1; i <= 3; ++i) overlays.push_back({layerPicture(i, QImage::Format_RGBA8888), 0.2 * i + 0.1});
  // The callback reads the test's own vector, so later edits to it reach the view only when it
  // asks again; no step below notifies it.
  view.setImage(layerPicture(0, QImage::Format_RGBA8888_Premultiplied), [&overlays] { return overlays; });

  const auto expectPaintedInTurn = [&](const char* what) {
    SCOPED_TRACE(what);
    QImage shown(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&shown);
    const QImage expected = layersPaintedInTurn(view.size(), view.image(), overlays);
    // A sparse grid is compared, 17 by 15 points at 150 by 100. A failed assertion leaves only
    // this lambda, so the later steps still run.
    for (int y = 1; y < view.height(); y += 7)
      for (int x = 2; x < view.width(); x += 9)
        ASSERT_EQ(shown.pixel(x, y), expected.pixel(x, y)) << "at " << x << ", " << y;
  };
  expectPaintedInTurn("first paint");
  // The changes from here on build on one another. This one takes the top overlay from 0.7 to
  // 0.05.
  overlays.back().alpha = 0.05;
  expectPaintedInTurn("the topmost map's transparency dragged");
  overlays.front().alpha = 0.9;
  expectPaintedInTurn("a lower map's transparency changed");
  // Size, opacity and place in the list all stay the same here, so only the pixels themselves give
  // the change away.
  overlays[1].image.setPixelColor(10, 8, QColor(255, 0, 0, 255));
  overlays[1].image.setPixelColor(0, 0, QColor(0, 255, 0, 200));
  expectPaintedInTurn("a lower map's pixels changed in place");
  // The former bottom map, now at 0.9, comes out on top, and the step after this one removes it
  // again.
  std::swap(overlays.front(), overlays.back());
  expectPaintedInTurn("another map chosen as the topmost");
  overlays.pop_back();
  expectPaintedInTurn("the topmost map taken away");
  view.resize(90, 130);
  expectPaintedInTurn("the view resized");
}

}  // namespace
}  // namespace tessivane::testing
