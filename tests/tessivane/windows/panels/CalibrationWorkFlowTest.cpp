// The calibration work flow over a fake pane: measuring one or two selected peaks, the pair count,
// the calibration stored with undo and redo, the same data points shown under the new axis, the
// failure texts, bad desired values and a pane gone while the flow is open.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FakeSpectrumPane.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "tessivane/windows/panels/CalibrationWorkFlow.h"

namespace tessivane {
namespace {

// The axis is linear, m/z = 290 + 0.004 * index, so 400 lies at index 27,500 and 900 at 152,500.
// The expected values in the tests below follow from these two coefficients.
std::shared_ptr<const SpectrumModel> linearModel() {
  auto model = std::make_shared<SpectrumModel>();
  model->setXAxisModelCoefficients({290.0, 0.004});
  return model;
}

// Joins the runs so that the tests compare the wording without depending on how it is divided into
// formatted pieces.
std::string infoText(const WorkFlow& flow) {
  std::string text;
  for (const AttributedText::Run& run : flow.currentInfoText().runs()) text += run.text;
  return text;
}

// The flow reaches the pane through a closure that captures this, so a fixture must stay where it
// was built and not be copied or moved. The pane is declared before the flow and is therefore
// destroyed after it. Clearing paneAlive makes the closure return null while the pane object
// itself remains, so a test can still inspect it.
struct CalibrationFixture {
  FakeSpectrumPane pane;
  bool paneAlive = true;
  std::shared_ptr<CalibrationWorkFlow> flow;

  CalibrationFixture() {
    pane.model = linearModel();
    flow = CalibrationWorkFlow::make([this]() -> SpectrumPaneAccess* { return paneAlive ? &pane : nullptr; });
    flow->activateWorkFlow();
  }
  // Selects ranges centred on the given m/z and continues to level 2.
  void selectPeaksAt(const std::vector<double>& mzs) {
    // Without this, a second call would add to the earlier ranges and change the number of peaks
    // the flow counts.
    pane.selection.clear();
    // A range is 0.2 wide: 500.2 gives 500.1 to 500.3.
    for (double mz : mzs) pane.selection.push_back(Rect{mz - 0.1, 0.0, 0.2, 500.0});
    flow->doWorkFlowLevelAction();
  }
};

TEST(CalibrationWorkFlow, StartsAtTheFirstLevelWithItsTitleAndText) {
  CalibrationFixture f;
  EXPECT_EQ(f.flow->title(), "Spectrum Calibration");
  EXPECT_EQ(f.flow->currentLevel(), 0);
  EXPECT_EQ(infoText(*f.flow), "Choose one or two peaks from the spectrum for calibration.");
  EXPECT_FALSE(f.flow->calibrationSuccess());
}

TEST(CalibrationWorkFlow, OnlyOneOrTwoSelectedPeaksAreMeasured) {
  struct Case {
    std::vector<double> peaks;
    std::int64_t level;
    std::string text;
  };
  // currentLevel counts from 0, so 1 is the level at which desired values are filled in. A refused
  // selection stays at 0 and replaces the text with the number found.
  const Case cases[] = {
      {{}, 0, "0 selected peaks found. You have to select one or two peaks."},
      {{400.0, 500.0, 600.0}, 0, "3 selected peaks found. You have to select one or two peaks."},
      {{500.2}, 1, "Fill in the \"Desired m/z Value\" column."},
      {{400.0, 900.0}, 1, "Fill in the \"Desired m/z Value\" column."},
  };
  for (const Case& c : cases) {
    CalibrationFixture f;
    f.selectPeaksAt(c.peaks);
    EXPECT_EQ(f.flow->currentLevel(), c.level) << c.peaks.size();
    EXPECT_EQ(infoText(*f.flow), c.text) << c.peaks.size();
    if (c.level == 0) {
      // A wrong number of peaks is refused before any record is made.
      EXPECT_TRUE(f.flow->calibrationValues().empty());
    }
    for (std::size_t i = 0; i < f.flow->calibrationValues().size(); ++i) {
      // Records keep the order of the selection, which setDesiredMZ relies on when it addresses
      // them by index.
      EXPECT_NEAR(f.flow->calibrationValues()[i].selectedMZ, c.peaks[i], 1e-9);
    }
  }
}

TEST(CalibrationWorkFlow, APeakWithoutMeasuredMzStaysAtTheFirstLevel) {
  // A spectrum without points measures 0 in every range.
  CalibrationFixture f;
  // The number of peaks is right, so a record is made, but a measured m/z of 0 does not let the
  // flow move on. The text stays that of the first level, unlike after a wrong count.
  f.selectPeaksAt({0.0});
  EXPECT_EQ(f.flow->currentLevel(), 0);
  EXPECT_EQ(infoText(*f.flow), "Choose one or two peaks from the spectrum for calibration.");
  ASSERT_EQ(f.flow->calibrationValues().size(), 1u);
  EXPECT_EQ(f.flow->calibrationValues()[0].selectedMZ, 0.0);
}

TEST(CalibrationWorkFlow, OnePeakScalesTheAxisShowsTheSameDataPointsAndUndoes) {
  CalibrationFixture f;
  const std::shared_ptr<const SpectrumModel> before = f.pane.model;
  // The indexes are taken while the old axis is still in place; the visible range has to be
  // expressed through them after the calibration.
  const std::uint64_t firstIndex = before->indexForX(400.0);
  const std::uint64_t lastIndex = before->indexForX(600.0);
  f.selectPeaksAt({500.2});
  f.flow->setDesiredMZ(0, 500.0);
  f.flow->doWorkFlowLevelAction();

  ASSERT_EQ(f.flow->currentLevel(), 2);
  EXPECT_EQ(infoText(*f.flow), "Calibration successfully completed.");
  EXPECT_TRUE(f.flow->calibrationSuccess());
  const std::shared_ptr<const SpectrumModel> after = f.pane.model;
  ASSERT_NE(after, before);
  // A single pair scales both coefficients by desired / selected, here 500 / 500.2, about 0.9996.
  // That moves c0 from 290 to about 289.884 and keeps the axis linear. The same data points that
  // were shown from 400 to 600 now run from about 399.84 to 599.76.
  EXPECT_NEAR(after->c0(), 290.0 * 500.0 / 500.2, 1e-9);
  EXPECT_NEAR(after->c1(), 0.004 * 500.0 / 500.2, 1e-12);
  // The stored model the pane had is unchanged: the calibration worked on a copy.
  EXPECT_EQ(before->c0(), 290.0);
  // The same indexes under the new axis, not the old m/z numbers.
  ASSERT_FALSE(f.pane.drawn.empty());
  EXPECT_DOUBLE_EQ(f.pane.drawn.back().from, after->xForIndex(static_cast<std::int64_t>(firstIndex)));
  EXPECT_DOUBLE_EQ(f.pane.drawn.back().to, after->xForIndex(static_cast<std::int64_t>(lastIndex)));
  EXPECT_NE(f.pane.drawn.back().from, 400.0);

  EXPECT_EQ(f.pane.undoManager.undoActionName(), "Calibration");
  f.pane.undoManager.undo();
  // Pointers are compared: undo puts back the very model object held before, not an equal copy,
  // and the old range with it.
  EXPECT_EQ(f.pane.model, before);
  EXPECT_DOUBLE_EQ(f.pane.drawn.back().from, 400.0);
  EXPECT_DOUBLE_EQ(f.pane.drawn.back().to, 600.0);
  ASSERT_TRUE(f.pane.undoManager.canRedo());
  f.pane.undoManager.redo();
  EXPECT_EQ(f.pane.model, after);
  // A second undo after the redo shows that redoing registers its own way back.
  f.pane.undoManager.undo();
  EXPECT_EQ(f.pane.model, before);
}

TEST(CalibrationWorkFlow, TwoPeaksMapBothSelectedOntoDesired) {
  CalibrationFixture f;
  f.selectPeaksAt({400.0, 900.0});
  // Two pairs fix both coefficients, so the axis may shift and stretch at once. The line through
  // index 27,500 at 400.2 and index 152,500 at 899.9 has a slope of 499.7 / 125,000 = 0.0039976
  // and starts at about 290.266.
  f.flow->setDesiredMZ(0, 400.2);
  f.flow->setDesiredMZ(1, 899.9);
  f.flow->doWorkFlowLevelAction();
  ASSERT_EQ(f.flow->currentLevel(), 2);
  const SpectrumModel& after = *f.pane.model;
  // Held in a named pointer so that the reference taken from it next stays valid.
  const std::shared_ptr<const SpectrumModel> original = linearModel();
  const SpectrumModel& before = *original;
  // Rounding is needed because the quotient may fall just short of 27,500 in floating point, and a
  // plain cast would then give the index before it.
  EXPECT_NEAR(after.xForIndex(static_cast<std::int64_t>(std::llround((400.0 - 290.0) / 0.004))), 400.2, 1e-6);
  EXPECT_NEAR(after.xForIndex(static_cast<std::int64_t>(std::llround((900.0 - 290.0) / 0.004))), 899.9, 1e-6);
  EXPECT_NE(after.c1(), before.c1());
}

TEST(CalibrationWorkFlow, BadPairsAndFailedCalibrationsStayAtTheLevelAndKeepTheModel) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string noPairs = "0 m/z value pairs found. One or two m/z pairs are required to calibrate the spectrum.";
  const std::string notAboveZero =
      "Calibration was not successful. Reason: Error when calibrating the spectra.\r\rThe m/z values of the "
      "calibration points must be larger than 0.";
  struct Case {
    const char* name;
    std::vector<double> peaks;
    std::vector<std::optional<double>> desired;
    std::string text;
  };
  // Two stages refuse the input. An absent or zero desired value does not count as a pair, so with
  // no other pair the count stops the flow. A negative value or NaN does count and is refused only
  // by the calibration itself, with its reason in the text. That is also why one complete pair
  // beside an incomplete record passes the count and then fails.
  const Case cases[] = {
      {"no desired value", {500.2}, {std::nullopt}, noPairs},
      {"desired 0", {500.2}, {0.0}, noPairs},
      {"desired negative", {500.2}, {-500.0}, notAboveZero},
      {"desired not a number", {500.2}, {nan}, notAboveZero},
      // One complete pair of two records: the record without a desired value is refused by name.
      {"one of two desired", {400.0, 900.0}, {400.2, std::nullopt}, notAboveZero},
      {"equal desired values",
       {400.0, 900.0},
       {500.0, 500.0},
       "Calibration was not successful. Reason: Error when calibrating the spectra.\r\rThe m/z values of the "
       "calibration points must be all different."},
  };
  for (const Case& c : cases) {
    CalibrationFixture f;
    const std::shared_ptr<const SpectrumModel> before = f.pane.model;
    f.selectPeaksAt(c.peaks);
    // Records are addressed by index, so desired must not list more values than there are peaks.
    for (std::size_t i = 0; i < c.desired.size(); ++i) f.flow->setDesiredMZ(i, c.desired[i]);
    f.flow->doWorkFlowLevelAction();
    EXPECT_EQ(f.flow->currentLevel(), 1) << c.name;
    EXPECT_EQ(infoText(*f.flow), c.text) << c.name;
    EXPECT_FALSE(f.flow->calibrationSuccess()) << c.name;
    // A failure must leave no trace: the same model object, no save and nothing to undo.
    EXPECT_EQ(f.pane.model, before) << c.name;
    EXPECT_EQ(f.pane.modelSaves, 0) << c.name;
    EXPECT_FALSE(f.pane.undoManager.canUndo()) << c.name;
  }
}

TEST(CalibrationWorkFlow, AModelThatCannotBeCalibratedIsReportedAndKept) {
  struct Case {
    const char* name;
    std::shared_ptr<const SpectrumModel> model;
    std::string text;
  };
  auto withoutCoefficients = std::make_shared<SpectrumModel>();
  // An empty coefficient list leaves no axis to scale. This failure carries no reason, so the text
  // ends after its first sentence.
  withoutCoefficients->setXAxisModelCoefficients({});
  const Case cases[] = {
      {"no model", nullptr,
       "Calibration was not successful. Reason: Error when calibrating the spectra.\r\rNo spectra to calibrate "
       "assigned."},
      {"no coefficients", withoutCoefficients, "Calibration was not successful."},
  };
  for (const Case& c : cases) {
    CalibrationFixture f;
    f.selectPeaksAt({500.2});
    // The model is exchanged only after the peaks were measured, so the flow is already at level 1
    // and the failure comes from the calibration, not from the selection.
    f.pane.model = c.model;
    f.flow->setDesiredMZ(0, 500.0);
    f.flow->doWorkFlowLevelAction();
    EXPECT_EQ(f.flow->currentLevel(), 1) << c.name;
    EXPECT_EQ(infoText(*f.flow), c.text) << c.name;
    EXPECT_EQ(f.pane.model, c.model) << c.name;
    EXPECT_EQ(f.pane.modelSaves, 0) << c.name;
  }
}

TEST(CalibrationWorkFlow, ClosuresDoNothingOnceThePaneOrTheFlowIsGone) {
  CalibrationFixture f;
  f.selectPeaksAt({500.2});
  f.flow->setDesiredMZ(0, 500.0);
  // The pane disappears after valid input was entered, so nothing but its absence can hold the
  // flow at level 1.
  f.paneAlive = false;
  f.flow->doWorkFlowLevelAction();
  EXPECT_EQ(f.flow->currentLevel(), 1);
  EXPECT_EQ(f.pane.modelSaves, 0);

  // Both closures are taken out while the flow exists and called after it is gone.
  const std::function<void()> calibrate = f.flow->calibrate();
  const std::function<bool()> check = f.flow->checkSelectedMZValues();
  // The pane comes back first, so that the missing flow is the only reason left for the closures
  // to do nothing; a calibration that still ran would show up in modelSaves.
  f.paneAlive = true;
  f.flow.reset();
  calibrate();
  EXPECT_FALSE(check());
  EXPECT_EQ(f.pane.modelSaves, 0);
}

}  // namespace
}  // namespace tessivane
