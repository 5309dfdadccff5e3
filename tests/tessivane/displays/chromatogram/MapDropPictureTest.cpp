// On a real X server: a chromatogram pane's linker dragged onto the map of its run. While the drag
// hovers over the map, the info popover tells what the drop does; once dropped, the map shows the
// chromatogram's band. Screenshots of both moments.
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

#include "stored/ChromatogramSpectrum.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "support/gui/GuiTestSupport.h"
#include "support/operations/RegisteredRunOperations.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramLinkWiring.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapInfo_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/spectrum/PartnerPanes.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/MutableDrawElementSet.h"
#include "tessivane/drawing/PaneControlDrawingSource.h"

namespace tessivane::testing {
namespace {

// Plays a complete drag from a chromatogram pane's linker to a map pane and checks the popover
// text, the link and the tinted pixels. The press that starts the drag does not return until the
// drag is over, so the moves, the hover screenshot and the release are queued on a timer
// beforehand and run inside the drag's own loop. What can be seen only while hovering is stored
// there and checked afterwards. Both managers are members, so that TearDown can release them ahead
// of the base world, even when an assertion has ended the test early.
class MapDropPicture : public MapViewWorld {
protected:
  void SetUp() override {
    MapViewWorld::SetUp();
    registerChromatogramSpectrumPane(PaneKindRegistry::shared());
    registerChromatogramLinkWiring(LinkWiring::shared());
  }
  void TearDown() override {
    // The wiring is shared by the whole process, so entries left here would also act in tests that
    // run later.
    for (LinkKind kind : {LinkKind::ChromMap, LinkKind::SpectrumMap, LinkKind::ChromSpec})
      LinkWiring::shared().remove(LinkKinds::value(kind));
    trace_.reset();
    map_.reset();
    MapViewWorld::TearDown();
  }

  // Where the pane's linker is, scanned over its top right corner.
  static std::optional<QPoint> linkerOf(const DisplayPane& pane) {
    // Goes row by row from the top and inwards from the right edge; for a pane 420 wide, x runs
    // from 419 down to 301. The first hit is returned, or nothing if no pixel belongs to the
    // linker.
    for (int y = 0; y < 40; ++y)
      for (int x = pane.width() - 1; x > pane.width() - 120; --x)
        if (pane.paneControls().elementAt(QPointF(x, y)) == PaneControlDrawingSource::linkerKey) return QPoint(x, y);
    return std::nullopt;
  }

  static void send(QWidget& widget, QEvent::Type type, QPoint global) {
    // As in Qt's own events, a release names the button that came up but no longer lists it among
    // those held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, widget.mapFromGlobal(global), global, Qt::LeftButton, held, Qt::NoModifier);
    // Delivered synchronously, so for the press this call returns only when the drag has ended.
    QApplication::sendEvent(&widget, &event);
  }

  std::shared_ptr<ChromatogramMap_DisplayManager> map_;
  std::shared_ptr<Spectrum_DisplayManager> trace_;
};

TEST_F(MapDropPicture, AChromatogramPanesLinkerDroppedOnItsRunsMapTellsThenShowsTheBand) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  run->setChromatogramName("run");
  RegisteredRunOperations operations(delegate_.services());
  ChromatogramSpectrum* tic = totalIonChromatogram(*run);
  ASSERT_NE(tic, nullptr);
  // The trace of m/z 404.5 to 405.5, as an extracted ion chromatogram names its window.
  tic->setStartX2(404.5);
  tic->setEndX2(405.5);

  QWidget window;
  auto* row = new QHBoxLayout(&window);
  row->setContentsMargins(0, 0, 0, 0);
  trace_ = makeManager<Spectrum_DisplayManager>(paneEnvironment,
                                                std::string(Spectrum_DisplayManager::chromSpectrumViewNib), tic);
  map_ = makeManager<ChromatogramMap_DisplayManager>(
      paneEnvironment, std::string(ChromatogramMap_DisplayManager::chromatogramMapNib), run);
  map_->setScreenPixelsSource([] { return screen; });
  auto* tracePane = dynamic_cast<ChromSpectrum_Display*>(trace_->view());
  auto* mapPane = dynamic_cast<Map_Display*>(map_->view());
  ASSERT_TRUE(tracePane != nullptr && mapPane != nullptr);
  // Fixed sizes keep the layout from moving the linker and the map centre after their positions
  // are taken.
  tracePane->setFixedSize(420, 360);
  mapPane->setFixedSize(520, 360);
  row->addWidget(tracePane);
  row->addWidget(mapPane);
  window.setWindowTitle("Drops");
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The first map has to be there before the drag, as the band is later compared with the map
  // around it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return map_->mapData().mapData != nullptr; }, guiWaitLimitMs));
  ASSERT_TRUE(extractionsDone(*map_));
  window.repaint();
  QApplication::processEvents();

  const std::optional<QPoint> linker = linkerOf(*tracePane);
  ASSERT_TRUE(linker.has_value());
  // Global positions are used because the press goes to the pane and the moves to the window; send
  // converts them for each receiver.
  const QPoint from = tracePane->mapToGlobal(*linker);
  const QPoint to = mapPane->mapToGlobal(mapPane->mapDisplayRegion().center());
  QString hoverText;
  // The drag runs its own loop: the pointer moves, the picture is taken and the button comes up
  // from inside it.
  QTimer::singleShot(50, &window, [&] {
    // Six equal steps, the last of which lands exactly on the target, so the pointer is over the
    // map when the popover is read.
    for (int step = 1; step <= 6; ++step) send(window, QEvent::MouseMove, from + (to - from) * step / 6);
    QApplication::processEvents();
    const QWidget* popover = mapPane->infoPopover();
    const auto* label = popover != nullptr && popover->isVisible() ? popover->findChild<QLabel*>() : nullptr;
    // Kept for the check after the drag, since the drop closes the popover.
    if (label != nullptr) hoverText = label->text();
    saveScreenshot(window.screen()->grabWindow(0).toImage(), "map-drop-hover");
    send(window, QEvent::MouseButtonRelease, to);
  });
  // Bound to the window, so if the test ends before the limit the call is dropped with the window
  // and no Escape reaches a later test.
  QTimer::singleShot(guiWaitLimitMs, &window, [] {  // never stay in the drag
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(QApplication::instance(), &escape);
  });
  // Both timers are set by now; if the press came first, nothing would be queued to move the
  // pointer or end the drag.
  send(*tracePane, QEvent::MouseButtonPress, from);
  ASSERT_TRUE(QTest::qWaitFor([&] { return firstLinkOfKind(map_->viewLinks(), LinkKind::ChromMap) != nullptr; }, guiWaitLimitMs));
  EXPECT_EQ(hoverText, "Linking spectrum and map");
  EXPECT_TRUE(mapPane->infoPopover() == nullptr || !mapPane->infoPopover()->isVisible()) << "closed by the drop";

  window.repaint();
  QApplication::processEvents();
  // Converted to a fixed pixel format before single pixels are compared.
  const QImage picture = mapPane->grab().toImage().convertToFormat(QImage::Format_RGB32);
  saveScreenshot(window.screen()->grabWindow(window.winId()).toImage(), "map-drop-band");
  auto& groups = map_->infoDisplayManager().view()->managedDrawElements();
  const auto found = groups.find(MapInfo_DisplayManager::linkRepresentationKey);
  ASSERT_NE(found, groups.end());
  auto bands = std::dynamic_pointer_cast<MutableDrawElementSet>(std::get<std::shared_ptr<Drawable>>(found->second));
  // One link was made, so exactly one band is expected; its bounds give the points to sample.
  ASSERT_TRUE(bands != nullptr && bands->count() == 1);
  const Rect band = bands->drawElements().front()->bounds();
  DrawContainer& layer = *mapPane->viewOfMapInfo();
  const auto inPane = [&](double viewX, double viewY) {
    // The layer's y runs upwards and a widget's downwards, so y is flipped: 0 falls on the lower
    // edge, at the layer's height.
    return layer.mapTo(mapPane, QPoint(static_cast<int>(viewX), static_cast<int>(layer.height() - viewY)));
  };
  const QPoint onBand = inPane(band.x + band.width / 2.0, band.y + band.height / 3.0);
  // Lies at the same height as the other point but 30 to the left of the band's edge, so the two
  // differ only in their horizontal position.
  const QPoint beside = inPane(band.x - 30.0, band.y + band.height / 3.0);
  EXPECT_NE(picture.pixel(onBand), picture.pixel(beside)) << "the band tints the map";
}

}  // namespace
}  // namespace tessivane::testing
