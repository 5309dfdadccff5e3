// The select-and-scale sheet over a fake pane: preparing from the pane, the magnifier of the range
// with bounds put in order, later amplifications, the amplification limit, zooming around the
// single selection, reset, and OK and Cancel.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "FakeSpectrumPane.h"
#include "tessivane/windows/panels/SelectAndScaleSheetModel.h"

namespace tessivane {
namespace {

// Puts a sheet model over a fake pane and lets the tests compare the pane's recorded magnifiers,
// selection, redraws and drawn ranges with the values set on the sheet. The sheet never holds the
// pane itself: it asks a function for it, and that function can start to answer null. open()
// builds the model anew, so it reads the pane as it is at that moment; a test has to arrange the
// pane first. A reference from an earlier open() is dead after the next one.
struct SheetFixture {
  FakeSpectrumPane pane;
  bool paneAlive = true;
  std::optional<SelectAndScaleSheetModel> sheet;

  SheetFixture() { pane.shownMagnifiers = {staticMagnifier}; }
  SelectAndScaleSheetModel& open() {
    sheet.emplace([this]() -> SpectrumPaneAccess* { return paneAlive ? &pane : nullptr; });
    return *sheet;
  }

  Rect staticMagnifier{1000.0, 5.0, 20.0, 2.0};
};

TEST(SelectAndScaleSheetModel, OpensWithTheShownWidthTheSingleSelectionAndThePanesMagnifiers) {
  SheetFixture f;
  f.pane.startX = 400.0;
  f.pane.endX = 500.0;
  f.pane.shown = Rect{420.0, 0.0, 50.0, 1000.0};
  f.pane.selection = {Rect{430.0, 0.0, 5.0, 100.0}};
  SelectAndScaleSheetModel& sheet = f.open();
  EXPECT_EQ(sheet.yAmplification(), 1.0);
  // The whole spectrum is 100 wide and 50 of it is shown. The slider runs from 1 for everything to
  // 100 for a width of one unit, so it stands at 101 - 50 = 51.
  EXPECT_DOUBLE_EQ(sheet.xSliderValue(), 51.0);
  EXPECT_EQ(sheet.xRange1(), 430.0);
  // The selection starts at 430 and is 5 wide, hence 435.
  EXPECT_EQ(sheet.xRange2(), 435.0);
  EXPECT_EQ(sheet.oldMagnifiers(), std::vector<Rect>{f.staticMagnifier});

  // Two selection ranges give no range.
  f.pane.selection.push_back(Rect{440.0, 0.0, 5.0, 100.0});
  EXPECT_EQ(f.open().xRange1(), std::nullopt);
}

TEST(SelectAndScaleSheetModel, BoundsAreStoredInOrderAndTheMagnifierGoesFirst) {
  SheetFixture f;
  SelectAndScaleSheetModel& sheet = f.open();
  // The larger bound is entered first on purpose; selectAndScale puts the two in order and writes
  // them back to the sheet.
  sheet.setXRange1(820.5);
  sheet.setXRange2(810.0);
  sheet.setYAmplification(4.0);
  // The argument lists the magnifiers to keep behind the new one. The return value holds only the
  // new one, while the pane receives both.
  const std::vector<Rect> made = sheet.selectAndScale({f.staticMagnifier});
  EXPECT_EQ(sheet.xRange1(), 810.0);
  EXPECT_EQ(sheet.xRange2(), 820.5);
  // The start is the lower bound, the width is 820.5 - 810 = 10.5, the base is the pane's lowest
  // intensity, and the height field carries the amplification factor.
  const Rect expected{810.0, f.pane.lowestIntensity, 10.5, 4.0};
  EXPECT_EQ(made, std::vector<Rect>{expected});
  EXPECT_EQ(f.pane.shownMagnifiers, (std::vector<Rect>{expected, f.staticMagnifier}));
  EXPECT_EQ(f.pane.redraws, 1);
}

TEST(SelectAndScaleSheetModel, UnusableInputMakesNoMagnifier) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::optional<double> bound1;
    std::optional<double> bound2;
    std::optional<double> factor;
    int redraws;
  };
  // The first three cases lack a usable range or a factor and leave the pane untouched. A factor
  // of NaN needs its own case because every ordering comparison with it is false, so a test for
  // "at most 1" would let it through.
  const Case cases[] = {
      {"no first bound", std::nullopt, 820.0, 4.0, 0},
      {"equal bounds", 820.0, 820.0, 4.0, 0},
      {"no amplification", 810.0, 820.0, std::nullopt, 0},
      // The range is usable: the spectrum is redrawn without a new magnifier.
      {"amplification 1", 810.0, 820.0, 1.0, 1},
      {"amplification 0", 810.0, 820.0, 0.0, 1},
      {"amplification negative", 810.0, 820.0, -3.0, 1},
      {"amplification not a number", 810.0, 820.0, nan, 1},
  };
  for (const Case& c : cases) {
    SheetFixture f;
    SelectAndScaleSheetModel& sheet = f.open();
    sheet.setXRange1(c.bound1);
    sheet.setXRange2(c.bound2);
    sheet.setYAmplification(c.factor);
    EXPECT_TRUE(sheet.selectAndScale({}).empty()) << c.name;
    // The list passed above was empty, yet the pane keeps its magnifier: unusable input must not
    // replace the pane's magnifiers.
    EXPECT_EQ(f.pane.shownMagnifiers, std::vector<Rect>{f.staticMagnifier}) << c.name;
    // Checked before scaleYFromPanel() below, which could add redraws of its own.
    EXPECT_EQ(f.pane.redraws, c.redraws) << c.name;
    sheet.scaleYFromPanel();
    EXPECT_TRUE(sheet.newMagnifiers().empty()) << c.name;
  }
}

TEST(SelectAndScaleSheetModel, LaterAmplificationsChangeOnlyTheFactorAndSetTheLimit) {
  SheetFixture f;
  f.pane.shown = Rect{400.0, 0.0, 600.0, 1100.0};
  f.pane.lowestIntensity = 100.0;
  // The peak stands 300 - 100 = 200 above the base, and the top is 1100 - 100 = 1000 above it, so
  // a factor of 1000 / 200 = 5 fills the view.
  f.pane.highestDrawnPoint = XYPoint{815.0, 300.0};
  SelectAndScaleSheetModel& sheet = f.open();
  sheet.setXRange1(810.0);
  sheet.setXRange2(820.0);
  sheet.setYAmplification(2.0);
  sheet.scaleYFromPanel();
  ASSERT_EQ(sheet.newMagnifiers().size(), 1u);
  // Peak 300 over base 100 reaches the top 1100 at factor 5; the limit is three times that.
  EXPECT_EQ(sheet.yAmplificationMax(), 15.0);

  // Once a new magnifier exists, changed bounds no longer matter: it stays at 810 with width 10
  // and takes only the factor 6.
  sheet.setXRange1(850.0);
  sheet.setXRange2(860.0);
  sheet.setYAmplification(6.0);
  sheet.scaleYFromPanel();
  EXPECT_EQ(f.pane.shownMagnifiers, (std::vector<Rect>{Rect{810.0, 100.0, 10.0, 6.0}, f.staticMagnifier}));
}

TEST(SelectAndScaleSheetModel, WithoutADrawnPointTheLimitKeepsItsValue) {
  SheetFixture f;
  SelectAndScaleSheetModel& sheet = f.open();
  sheet.setXRange1(810.0);
  sheet.setXRange2(820.0);
  sheet.setYAmplification(2.0);
  sheet.scaleYFromPanel();
  EXPECT_EQ(sheet.newMagnifiers().size(), 1u);
  // The magnifier is still made; only the limit needs a drawn point to be worked out from.
  EXPECT_EQ(sheet.yAmplificationMax(), std::nullopt);
}

TEST(SelectAndScaleSheetModel, ZoomingCentresOnTheSingleSelectionOrTheShownRange) {
  struct Case {
    const char* name;
    std::vector<Rect> selection;
    double slider;
    double from;
    double to;
  };
  // The selection from 700 to 710 has its centre at 705 and the shown range from 400 to 600 at
  // 500; a width of one unit reaches 0.5 to each side. Slider 1 asks for the full width, 1300 -
  // 300 = 1000, around 500. That gives 0 to 1000, which is not shifted to begin at the spectrum's
  // start of 300.
  const Case cases[] = {
      {"one unit around the selection", {Rect{700.0, 0.0, 10.0, 1.0}}, 100.0, 704.5, 705.5},
      {"one unit around the shown centre", {}, 100.0, 499.5, 500.5},
      {"two selections: the shown centre",
       {Rect{700.0, 0.0, 10.0, 1.0}, Rect{900.0, 0.0, 10.0, 1.0}},
       100.0,
       499.5,
       500.5},
      {"the whole spectrum", {}, 1.0, 0.0, 1000.0},
  };
  for (const Case& c : cases) {
    SheetFixture f;
    f.pane.startX = 300.0;
    f.pane.endX = 1300.0;
    f.pane.shown = Rect{400.0, 0.0, 200.0, 1000.0};
    f.pane.selection = c.selection;
    SelectAndScaleSheetModel& sheet = f.open();
    sheet.setXSliderValue(c.slider);
    sheet.scaleXFromPanel();
    ASSERT_EQ(f.pane.drawn.size(), 1u) << c.name;
    EXPECT_DOUBLE_EQ(f.pane.drawn[0].from, c.from) << c.name;
    EXPECT_DOUBLE_EQ(f.pane.drawn[0].to, c.to) << c.name;
    EXPECT_TRUE(f.pane.drawn[0].consideringLabels) << c.name;
  }
}

TEST(SelectAndScaleSheetModel, CancelRestoresTheOpeningMagnifiersUnlessResetAndOkKeepsThem) {
  SheetFixture f;
  SelectAndScaleSheetModel& sheet = f.open();
  sheet.setXRange1(810.0);
  sheet.setXRange2(820.0);
  sheet.setYAmplification(3.0);
  sheet.scaleYFromPanel();
  ASSERT_EQ(f.pane.shownMagnifiers.size(), 2u);
  // Cancel returns to the magnifiers the pane had when the sheet was opened, so the one added
  // above disappears.
  sheet.endSheet(SelectAndScaleSheetModel::cancelReturnCode);
  EXPECT_EQ(f.pane.shownMagnifiers, std::vector<Rect>{f.staticMagnifier});

  SelectAndScaleSheetModel& reset = f.open();
  // Reset also removes the magnifier that was there before the sheet opened, and Cancel afterwards
  // does not bring it back.
  reset.resetMagnifiers();
  EXPECT_TRUE(f.pane.shownMagnifiers.empty());
  reset.endSheet(SelectAndScaleSheetModel::cancelReturnCode);
  EXPECT_TRUE(f.pane.shownMagnifiers.empty());

  SheetFixture kept;
  SelectAndScaleSheetModel& ok = kept.open();
  ok.setXRange1(810.0);
  ok.setXRange2(820.0);
  ok.setYAmplification(3.0);
  // No scaling was asked for before OK, so ending the sheet must itself make the magnifier from
  // the entered values.
  ok.endSheet(SelectAndScaleSheetModel::okReturnCode);
  EXPECT_EQ(kept.pane.shownMagnifiers.front(), (Rect{810.0, kept.pane.lowestIntensity, 10.0, 3.0}));
}

TEST(SelectAndScaleSheetModel, SelectionNeedsOrderedBoundsAndAGonePaneIsLeftAlone) {
  SheetFixture f;
  SelectAndScaleSheetModel& sheet = f.open();
  sheet.setXRange1(820.0);
  sheet.setXRange2(810.0);
  // Unlike selectAndScale, this does not swap the bounds: 820 to 810 selects nothing, and 820 to
  // 830 selects a range 10 wide.
  sheet.setSpectrumSelection();
  EXPECT_TRUE(f.pane.selection.empty());
  sheet.setXRange2(830.0);
  sheet.setSpectrumSelection();
  EXPECT_EQ(f.pane.selection, (std::vector<Rect>{Rect{820.0, 0.0, 10.0, 1.0}}));

  // From here the sheet's pane function answers null, so each call below has to cope without a
  // pane, including the Cancel that would restore magnifiers.
  f.paneAlive = false;
  sheet.setYAmplification(3.0);
  sheet.scaleYFromPanel();
  sheet.scaleXFromPanel();
  sheet.endSheet(SelectAndScaleSheetModel::cancelReturnCode);
  EXPECT_EQ(f.pane.shownMagnifiers, std::vector<Rect>{f.staticMagnifier});
  EXPECT_TRUE(f.pane.drawn.empty());
}

}  // namespace
}  // namespace tessivane
