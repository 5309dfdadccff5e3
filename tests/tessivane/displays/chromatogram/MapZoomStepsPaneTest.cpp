// Tests of the map pane's zoom steps and its staining slider on the touch strip: the data windows
// the manager is asked to draw, the smallest window a step in reaches, a pane without a stored map,
// and the strip slider that copies and moves the map's own staining slider.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtWidgets/QSlider>

#include "tessivane/displays/chromatogram/ChromatogramMap_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/NormalizationSlider.h"
#include "tessivane/ui/TouchStrip.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane::testing {
namespace {

namespace ids = TouchBarIdentifiers;

// These tests send action selectors to a shown map pane and read the result from its manager's
// displayed data bounds or from the map's own staining slider. The fixture keeps the manager as a
// member, so the pane reference handed to a test stays usable until teardown. Tests with a run
// install scripted fills before showing the pane and wait for extraction to end before taking
// their starting values.
class MapZoomStepsPaneTest : public MapViewWorld {
protected:
  void TearDown() override {
    // The manager is a fixture member and would otherwise outlive the base teardown, which waits
    // for background work to become idle and then removes the filler.
    manager_.reset();
    MapViewWorld::TearDown();
  }
  Map_Display& shownMap(Chromatogram* run) {
    manager_ = makeManager<ChromatogramMap_DisplayManager>(
        paneEnvironment, std::string(ChromatogramMap_DisplayManager::chromatogramMapNib), run);
    // A fixed screen of 100 by 200 pixels keeps the test independent of the machine's display.
    manager_->setScreenPixelsSource([] { return screen; });
    auto* pane = dynamic_cast<Map_Display*>(manager_->view());
    EXPECT_NE(pane, nullptr);
    pane->resize(800, 500);
    pane->show();
    return *pane;
  }
  // The bounds are read afresh on each call, so a test must copy them before a step if it wants to
  // compare afterwards.
  Rect shown() const { return manager_->displayedDataBounds(); }

  std::shared_ptr<ChromatogramMap_DisplayManager> manager_;
};

TEST_F(MapZoomStepsPaneTest, StepsInAndOutDrawTheWindowsAboutTheCentreWithinTheMap) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  Map_Display& pane = shownMap(run);
  ASSERT_TRUE(extractionsDone(*manager_));
  const Rect whole = shown();
  ASSERT_GT(whole.width, 0.0);

  // Stepping out from the whole map must not reach beyond its edges.
  pane.performAction(DisplayPane::zoomXOutSelector, nullptr);
  EXPECT_NEAR(shown().x, whole.x, 1e-9) << "the whole map stays as it is";
  EXPECT_NEAR(shown().maxX(), whole.maxX(), 1e-9);
  pane.performAction(DisplayPane::zoomXInSelector, nullptr);
  // One step in shrinks both axes to 0.7 about a fixed centre, although the selector speaks of X.
  // A window from 0 to 20 minutes would become 3 to 17.
  EXPECT_NEAR(shown().width, 0.7 * whole.width, 1e-6);
  EXPECT_NEAR(shown().height, 0.7 * whole.height, 1e-6);
  EXPECT_NEAR(shown().x + shown().width / 2.0, whole.x + whole.width / 2.0, 1e-6);
  // The step asks for a smaller data window and leaves the magnification at 1, so the map is drawn
  // anew and not enlarged.
  EXPECT_EQ(pane.paneMagnification().factor(), 1.0) << "the picture is not magnified";
  pane.performAction(DisplayPane::zoomXOutSelector, nullptr);
  EXPECT_NEAR(shown().width, whole.width, whole.width * 2e-5);

  // Many steps in stop at the m/z uncertainty and one scan interval (0.1 min here).
  for (int step = 0; step < 80; ++step) pane.performAction(DisplayPane::zoomXInSelector, nullptr);
  // Without a lower limit, 80 steps would leave about 4e-13 of the width. From 20 minutes, the
  // limit of 0.1 is already reached at the fifteenth step.
  EXPECT_GT(shown().width, 0.0);
  EXPECT_NEAR(shown().height, 0.1, 1e-6);
  const Rect smallest = shown();
  // One more step at the limit must change nothing, which tells a real stop from a width that
  // merely keeps shrinking.
  pane.performAction(DisplayPane::zoomXInSelector, nullptr);
  EXPECT_NEAR(shown().width, smallest.width, 1e-9);
  ASSERT_TRUE(extractionsDone(*manager_));
}

TEST_F(MapZoomStepsPaneTest, APaneWithoutAStoredMapIgnoresStepsOut) {
  // With no run there is nothing to extract, so no filler is installed and no wait is needed. Both
  // steps must leave the bounds exactly equal.
  Map_Display& pane = shownMap(nullptr);
  const Rect before = shown();
  pane.performAction(DisplayPane::zoomXOutSelector, nullptr);
  pane.performAction(DisplayPane::zoomXInSelector, nullptr);
  EXPECT_EQ(shown(), before);
}

TEST_F(MapZoomStepsPaneTest, TheStripsStainingSliderCopiesAndMovesTheMapsSlider) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  Map_Display& pane = shownMap(run);
  ASSERT_TRUE(extractionsDone(*manager_));
  NormalizationSlider& own = *pane.viewOfMap()->normalizationSlider();

  // The slider is reached in two stages: the pane's bar yields the group, and the group's own bar
  // is then passed in to make the staining item.
  const std::optional<TouchBarItem> group = pane.touchBarMakeItemForIdentifier(*pane.touchBar(), ids::displayPaneGroup);
  ASSERT_TRUE(group && group->bar);
  EXPECT_EQ(group->bar->defaultItemIdentifiers.back(), ids::stainingLevel);
  EXPECT_EQ(group->bar->customizationAllowedItemIdentifiers.back(), ids::stainingLevel);
  const std::optional<TouchBarItem> staining = pane.touchBarMakeItemForIdentifier(*group->bar, ids::stainingLevel);
  ASSERT_TRUE(staining);
  EXPECT_EQ(staining->kind, TouchBarItemKind::slider);
  EXPECT_EQ(staining->customizationLabel, "Staining Level");
  EXPECT_EQ(staining->action, "changeStainingLevel:");
  // The strip item takes over the range and the present value of the map's slider, so both start
  // at the same level.
  EXPECT_DOUBLE_EQ(staining->minimumValue, own.doubleMinimum());
  EXPECT_DOUBLE_EQ(staining->maximumValue, own.doubleMaximum());
  EXPECT_NEAR(staining->value, own.doubleValue(), 1e-3);

  // A quarter of the way up the range; for a range of 0 to 8 this would be 2.
  const double level = own.doubleMinimum() + 0.25 * (own.doubleMaximum() - own.doubleMinimum());
  QSlider slider;
  // QSlider holds whole numbers only, so the exact level travels as a property on the sender.
  slider.setProperty(TouchStrip::sliderValueProperty, level);
  pane.performAction(Map_Display::changeStainingLevelSelector, &slider);
  EXPECT_NEAR(own.doubleValue(), level, 1e-3 * (own.doubleMaximum() - own.doubleMinimum()));
  const double moved = own.doubleValue();
  // From a menu item: nothing.
  QAction item;
  // The menu item carries the maximum, far from the quarter level set above, so a pane that took
  // values from any sender would visibly move the slider.
  item.setProperty(TouchStrip::sliderValueProperty, own.doubleMaximum());
  pane.performAction(Map_Display::changeStainingLevelSelector, &item);
  EXPECT_EQ(own.doubleValue(), moved);
}

}  // namespace
}  // namespace tessivane::testing
