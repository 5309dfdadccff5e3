// Tests of which action a press, a key or the modifier keys start in a spectrum pane, of the ranges
// the Option and Control arrows show, of the view history a pinch pushes and of the pinched range.
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/displays/spectrum/rules/SpectrumInputDispatch.h"

namespace tessivane::testing {
namespace {

namespace Dispatch = SpectrumInputDispatch;
using Dispatch::Keys;
using Dispatch::MouseAction;
using Dispatch::Region;

// The order of the tests decides for points that lie in two regions. If the curve were tested
// first, presses in the overlapping strips would start curve actions instead of axis drags.
TEST(SpectrumInputDispatch, RegionsAreTestedXAxisFirstThenYAxisThenTheCurve) {
  // The axis bands overlap the curve's corner here, as they do when a pane is laid out anew.
  const Rect xAxis{80.0, 0.0, 680.0, 36.0};
  // This band starts at y = 36, where the x axis band ends, so the two axis bands share no point
  // and each overlap below is between one axis and the curve.
  const Rect yAxis{0.0, 36.0, 80.0, 327.0};
  // The curve reaches 10 to the left of x = 80 and 6 below y = 36, which makes the strips that
  // hold (75, 100) and (100, 32). Its right edge is 70 + 690 = 760, so a point at x = 760 is
  // already outside.
  const Rect curve{70.0, 30.0, 690.0, 333.0};
  struct Case {
    Point point;
    Region region;
  };
  const Case cases[] = {
      {{100.0, 32.0}, Region::xAxis},     // in the x axis and the curve
      {{75.0, 100.0}, Region::yAxis},     // in the y axis and the curve
      {{400.0, 200.0}, Region::spectrum},
      {{790.0, 390.0}, Region::none},
      {{760.0, 100.0}, Region::none},     // half-open: the curve's right edge is outside
  };
  for (const Case& c : cases)
    EXPECT_EQ(Dispatch::regionOfPoint(c.point, xAxis, yAxis, curve), c.region) << c.point.x << ", " << c.point.y;
}

// The region is decided first, and each region reads the keys in its own way. The x axis ignores
// them, the y axis looks at Option only from the second click on, and the curve looks at Option
// and Command before the click count.
TEST(SpectrumInputDispatch, PressesFollowTheRegionTheKeysAndTheClickCount) {
  const Keys none{};
  const Keys option{.option = true};
  const Keys command{.command = true};
  const Keys control{.control = true};
  const Keys shiftCommand{.command = true, .shift = true};
  const Keys shiftOption{.option = true, .shift = true};
  const Keys optionCommand{.command = true, .option = true};
  const Keys all{.command = true, .option = true, .control = true, .shift = true};
  struct Case {
    const char* what;
    Region region;
    int clicks;
    Keys keys;
    MouseAction action;
  };
  // On the curve the former view needs a double click without Option or Command; with either of
  // them two clicks do the same as one. On the y axis a count of three still counts as a double
  // click. Shift changes the action only when Option and Command are both held, and Control
  // changes nothing: the row with all four keys gives the Shift Option Command action.
  const Case cases[] = {
      {"x axis drag, keys ignored", Region::xAxis, 1, optionCommand, MouseAction::xAxisDrag},
      {"x axis double click", Region::xAxis, 2, option, MouseAction::xAxisDoubleClick},
      {"y axis drag", Region::yAxis, 1, none, MouseAction::yAxisDrag},
      {"y axis Option click is a drag", Region::yAxis, 1, option, MouseAction::yAxisDrag},
      {"y axis double click", Region::yAxis, 2, command, MouseAction::yAxisDoubleClick},
      {"y axis Option double click", Region::yAxis, 3, option, MouseAction::yAxisOptionDoubleClick},
      {"plain click", Region::spectrum, 1, none, MouseAction::spectrumPlain},
      {"Control alone is not looked at", Region::spectrum, 1, control, MouseAction::spectrumPlain},
      {"double click: former view", Region::spectrum, 2, none, MouseAction::spectrumDoubleClick},
      {"Command double click measures", Region::spectrum, 2, command, MouseAction::spectrumCommand},
      {"Shift Command measures", Region::spectrum, 1, shiftCommand, MouseAction::spectrumCommand},
      {"Option double click zooms", Region::spectrum, 2, option, MouseAction::spectrumOption},
      {"Shift Option zooms", Region::spectrum, 1, shiftOption, MouseAction::spectrumOption},
      {"Option Command: a chromatogram", Region::spectrum, 1, optionCommand, MouseAction::spectrumOptionCommand},
      {"Shift Option Command", Region::spectrum, 1, all, MouseAction::spectrumOptionCommandShift},
      {"outside every region", Region::none, 1, none, MouseAction::none},
  };
  for (const Case& c : cases) EXPECT_EQ(Dispatch::mouseAction(c.region, c.clicks, c.keys), c.action) << c.what;
}

// Option is tested before Control, and both before the plain arrows. An arrow steps to another
// spectrum only with no modifier at all, so Command or Shift alone passes the key on instead of
// stepping.
TEST(SpectrumInputDispatch, ArrowsStepSlideOrShiftAndOtherKeysPassOn) {
  using Dispatch::ArrowKey;
  using Dispatch::KeyAction;
  struct Case {
    const char* what;
    ArrowKey key;
    Keys keys;
    KeyAction action;
  };
  // Additional keys do not disturb a match: Shift with Option still slides and Command with
  // Control still shifts. The key itself must be an arrow, since Option with another key is passed
  // on.
  const Case cases[] = {
      {"right alone", ArrowKey::right, {}, KeyAction::nextSpectrum},
      {"left alone", ArrowKey::left, {}, KeyAction::previousSpectrum},
      {"another key", ArrowKey::other, {}, KeyAction::passOn},
      {"Option Shift right slides", ArrowKey::right, {.option = true, .shift = true}, KeyAction::slideRight},
      {"Control Option right: Option wins", ArrowKey::right, {.option = true, .control = true}, KeyAction::slideRight},
      {"Option left", ArrowKey::left, {.option = true}, KeyAction::slideLeft},
      {"Control right shifts", ArrowKey::right, {.control = true}, KeyAction::shiftRight},
      {"Control Command left shifts", ArrowKey::left, {.command = true, .control = true}, KeyAction::shiftLeft},
      {"Command right passes on", ArrowKey::right, {.command = true}, KeyAction::passOn},
      {"Shift left passes on", ArrowKey::left, {.shift = true}, KeyAction::passOn},
      {"Option with another key", ArrowKey::other, {.option = true}, KeyAction::passOn},
  };
  for (const Case& c : cases) EXPECT_EQ(Dispatch::keyAction(c.key, c.keys), c.action) << c.what;
}

// Option and Command together give the hand only if the last argument is true, and otherwise fall
// back to the crosshair that Option alone gives. Control and Shift do not count here, so holding
// both leaves the arrow. Outside the curve the answer is unchanged, which leaves the cursor to
// others.
TEST(SpectrumInputDispatch, TheCursorOverTheCurveFollowsOptionAndCommand) {
  using Dispatch::Cursor;
  EXPECT_EQ(Dispatch::cursorForKeys(true, {.command = true, .option = true}, true), Cursor::pointingHand);
  EXPECT_EQ(Dispatch::cursorForKeys(true, {.command = true, .option = true}, false), Cursor::crosshair);
  EXPECT_EQ(Dispatch::cursorForKeys(true, {.option = true}, true), Cursor::crosshair);
  EXPECT_EQ(Dispatch::cursorForKeys(true, {.control = true, .shift = true}, true), Cursor::arrow);
  EXPECT_EQ(Dispatch::cursorForKeys(false, {.command = true, .option = true}, true), Cursor::unchanged);
}

// The step is a fraction of the shown width: a slide moves 100 wide by 3 and a shift moves it by
// 90. A range that would pass a limit is moved back as a whole, not cut, so its width stays 100.
TEST(SpectrumInputDispatch, ArrowsMoveTheRangeKeepingItsWidthWithinTheSpectrum) {
  using Dispatch::XRange;
  struct Case {
    const char* what;
    Rect shown;
    double fraction;
    bool right;
    XRange range;
  };
  // The third row starts outside the spectrum: 395 - 3 = 392 lies below 400, so the range becomes
  // 400 to 500 and moves right although left was asked. In the fourth, 1850 + 90 would end at
  // 2040, so the range is set back to end at 2000 and starts at 1900.
  const Case cases[] = {
      {"slide right", {500.0, 0.0, 100.0, 1.0}, Dispatch::slideFraction, true, {503.0, 603.0}},
      {"slide left", {500.0, 0.0, 100.0, 1.0}, Dispatch::slideFraction, false, {497.0, 597.0}},
      {"left of the start moves right to the start", {395.0, 0.0, 100.0, 1.0}, Dispatch::slideFraction, false,
       {400.0, 500.0}},
      {"shift right near the end ends at the end", {1850.0, 0.0, 100.0, 1.0}, Dispatch::shiftFraction, true,
       {1900.0, 2000.0}},
      {"shift left", {1000.0, 0.0, 100.0, 1.0}, Dispatch::shiftFraction, false, {910.0, 1010.0}},
  };
  for (const Case& c : cases) {
    // The limits 400 and 2000 are the same for each row. Results are compared with a tolerance
    // because the fraction times the width need not be an exact double.
    const XRange range = Dispatch::movedXRange(c.shown, c.fraction, c.right, 400.0, 2000.0);
    EXPECT_NEAR(range.from, c.range.from, 1e-9) << c.what;
    EXPECT_NEAR(range.to, c.range.to, 1e-9) << c.what;
  }
}

// The history holds three views with the newest in front; a push drops the last one. An empty
// history is filled up with zero rectangles, so the result has three entries again.
TEST(SpectrumInputDispatch, APinchPushesTheViewHistoryAndNarrowsAroundItsCentre) {
  const Rect a{1.0, 0.0, 1.0, 1.0};
  const Rect b{2.0, 0.0, 1.0, 1.0};
  const Rect c{3.0, 0.0, 1.0, 1.0};
  EXPECT_EQ(Dispatch::pushedViewHistory({zeroRect, zeroRect, zeroRect}, a), (std::vector<Rect>{a, zeroRect, zeroRect}));
  EXPECT_EQ(Dispatch::pushedViewHistory({b, a, zeroRect}, c), (std::vector<Rect>{c, b, a}));
  EXPECT_EQ(Dispatch::pushedViewHistory({}, a), (std::vector<Rect>{a, zeroRect, zeroRect}));  // a damaged stack

  const Rect shown{400.0, 0.0, 200.0, 10.0};
  // The new width is the old one divided by 1 + magnification, here 200 / 2 = 100, and the centre
  // keeps its relative place in the range. At 500, the middle, that gives 450 to 550; at 400, the
  // left edge, the start stays where it is. A magnification of -0.5 gives 200 / 0.5 = 400 and so
  // widens the range.
  EXPECT_EQ(Dispatch::pinchedXRange(shown, 1.0, 500.0), (Dispatch::XRange{450.0, 550.0}));
  EXPECT_EQ(Dispatch::pinchedXRange(shown, 1.0, 400.0), (Dispatch::XRange{400.0, 500.0}));
  EXPECT_EQ(Dispatch::pinchedXRange(shown, -0.5, 500.0), (Dispatch::XRange{300.0, 700.0}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // For -1 the divisor 1 + magnification is zero, for -3 it is negative and would turn the range
  // around, and NaN would spread into both ends. In these cases the shown range comes back
  // unchanged.
  for (double magnification : {nan, -1.0, -3.0})
    EXPECT_EQ(Dispatch::pinchedXRange(shown, magnification, 500.0), (Dispatch::XRange{400.0, 600.0})) << magnification;
}

}  // namespace
}  // namespace tessivane::testing
