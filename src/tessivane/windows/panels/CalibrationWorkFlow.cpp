/*
 * Leads the user through calibrating a spectrum: the selected peaks are measured into
 * calibrationValues_, desired values are entered beside them, and the pairs then calibrate a copy
 * of the pane's model, which replaces the stored one on success. The first two levels each pair an
 * action with a check that reads what the actions left behind, calibrationValues_ for the first
 * and calibrationSuccess_ for the second. The actions and the undo steps ask for the pane when
 * they run and do nothing without one. Refusals and failures reach the user through the info text.
 */
#include "tessivane/windows/panels/CalibrationWorkFlow.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "numerics/spectrum/MassCalibration.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/UndoManager.h"
#include "tessivane/displays/framework/SpectrumPaneAccess.h"

namespace tessivane {
namespace {

constexpr const char* selectPeaksText = "Choose one or two peaks from the spectrum for calibration.";
constexpr const char* fillInText = "Fill in the \"Desired m/z Value\" column.";
constexpr const char* successText = "Calibration successfully completed.";
constexpr const char* failureText = "Calibration was not successful.";

// A desired value of 0 counts as not entered, the same as none.
bool isMissingOrZero(std::optional<double> value) {
  return !value.has_value() || *value == 0.0;
}

// Counts the records with both values: 500.3 with 500.0 is a pair, 500.3 with nothing entered is
// not.
std::size_t countCompletePairs(const std::vector<CalibrationRecord>& records) {
  std::size_t count = 0;
  for (const CalibrationRecord& record : records) {
    if (record.selectedMZ != 0.0 && !isMissingOrZero(record.desiredMZ)) ++count;
  }
  return count;
}

// Keeps all records, including those that countCompletePairs leaves out, so the result can hold
// more points than there are pairs.
std::vector<CalibrationPoint> calibrationPoints(const std::vector<CalibrationRecord>& records) {
  std::vector<CalibrationPoint> points;
  points.reserve(records.size());
  // A desired value not entered is handed over as 0, which the mass calibration refuses by name.
  for (const CalibrationRecord& record : records) points.push_back({record.selectedMZ, record.desiredMZ.value_or(0.0)});
  return points;
}

// Shows the data points from firstIndex to lastIndex under model's axis.
void showIndexes(SpectrumPaneAccess& pane, const SpectrumModel& model, std::uint64_t firstIndex,
                 std::uint64_t lastIndex) {
  pane.drawSpectrumFromXToX(model.xForIndex(static_cast<std::int64_t>(firstIndex)),
                            model.xForIndex(static_cast<std::int64_t>(lastIndex)), false);
}

// Registers the step that puts model back on the pane's spectrum and shows the same data points
// under it; playing it registers the step back to otherModel, so Undo and Redo alternate.
void registerModelStep(UndoManager& undoManager, const CalibrationWorkFlow::PaneResolver& spectrumDisplay,
                       const void* target, std::shared_ptr<const SpectrumModel> model,
                       std::shared_ptr<const SpectrumModel> otherModel, std::uint64_t firstIndex,
                       std::uint64_t lastIndex) {
  // The closure shares ownership of both models, so each stays available for as long as a step may
  // put it back. The undo manager is held by reference and has to outlive the step.
  undoManager.registerUndo(target, [&undoManager, spectrumDisplay, target, model, otherModel, firstIndex, lastIndex] {
    // The pane is looked up when the step is played, since it may be gone by then. In that case no
    // step back is registered either.
    SpectrumPaneAccess* pane = spectrumDisplay ? spectrumDisplay() : nullptr;
    if (pane == nullptr) return;
    pane->saveChangedSpectrumModel(model);
    showIndexes(*pane, *model, firstIndex, lastIndex);
    // The two models change places: the step that restores the old model registers one that
    // restores the new, and so on. The indexes stay the same for both.
    registerModelStep(undoManager, spectrumDisplay, target, otherModel, model, firstIndex, lastIndex);
  });
}

}  // namespace

std::shared_ptr<CalibrationWorkFlow> CalibrationWorkFlow::make(PaneResolver spectrumDisplay) {
  std::shared_ptr<CalibrationWorkFlow> flow(new CalibrationWorkFlow(std::move(spectrumDisplay)));
  flow->setTitle("Spectrum Calibration");
  // Has to wait until the shared_ptr owns the flow. Before that weak_from_this is empty, and the
  // steps built from it would do nothing and their checks would answer false.
  flow->setupWorkFlow();
  return flow;
}

void CalibrationWorkFlow::setupWorkFlow() {
  const TextAttributes attributes = infoTextAttributes();
  // Each level takes its action and then its check; the closing level has neither, as it only
  // reports success.
  setSteps({
      WorkFlowLevel{AttributedText(selectPeaksText, attributes), "NSViewController", "CalibrationWorkFlow1",
                    selectMZValues(), checkSelectedMZValues()},
      WorkFlowLevel{AttributedText(fillInText, attributes), "CalibrationWorkFlow2", "CalibrationWorkFlow2", calibrate(),
                    checkCalibration()},
      WorkFlowLevel{AttributedText(successText, attributes), "NSViewController", "CalibrationWorkFlow3", {}, {}},
  });
}

// The two notifications must enclose the assignment, so that observers of the key hear of the
// change before and after it.
void CalibrationWorkFlow::setCalibrationValues(std::vector<CalibrationRecord> values) {
  willChangeValueForKey("calibrationValues");
  calibrationValues_ = std::move(values);
  didChangeValueForKey("calibrationValues");
}

void CalibrationWorkFlow::setDesiredMZ(std::size_t index, std::optional<double> desiredMZ) {
  if (index >= calibrationValues_.size()) return;
  // Edits a copy and hands it to setCalibrationValues, so that a single value is announced in the
  // same way as a new list. An index past the end is ignored.
  std::vector<CalibrationRecord> values = calibrationValues_;
  values[index].desiredMZ = desiredMZ;
  setCalibrationValues(std::move(values));
}

std::function<void()> CalibrationWorkFlow::selectMZValues() {
  // Holds the flow weakly because the closure goes into the flow's own steps; a strong pointer
  // there could keep the flow alive for good. The lock keeps it alive while the action runs.
  return [weak = weak_from_this()] {
    if (auto flow = weak.lock()) flow->measureSelectedPeaks();
  };
}

std::function<bool()> CalibrationWorkFlow::checkSelectedMZValues() {
  return [weak = weak_from_this()] {
    auto flow = weak.lock();
    // A flow that no longer exists answers false, so the step does not count as done.
    return flow != nullptr && flow->hasMeasuredPeak();
  };
}

std::function<void()> CalibrationWorkFlow::calibrate() {
  return [weak = weak_from_this()] {
    if (auto flow = weak.lock()) flow->calibrateSpectrum();
  };
}

std::function<bool()> CalibrationWorkFlow::checkCalibration() {
  return [weak = weak_from_this()] {
    auto flow = weak.lock();
    return flow != nullptr && flow->calibrationSuccess_;
  };
}

void CalibrationWorkFlow::measureSelectedPeaks() {
  SpectrumPaneAccess* spectrumPane = pane();
  if (spectrumPane == nullptr) return;
  const std::vector<Rect> selection = spectrumPane->selectionDataBounds();
  if (selection.empty() || selection.size() > 2) {
    setCurrentInfoText(
        AttributedText(fmt::format("{} selected peaks found. You have to select one or two peaks.", selection.size()),
                       infoTextAttributes()));
    return;
  }
  std::vector<CalibrationRecord> records;
  // One record for each selected range, with the pane's weighted average between its edges as the
  // measured m/z. The desired value starts out as none, so measuring again drops values entered
  // earlier.
  for (const Rect& bounds : selection) {
    records.push_back({spectrumPane->weightedAverageBetween(bounds.x, bounds.maxX()), std::nullopt});
  }
  setCalibrationValues(std::move(records));
}

// One peak above 0 is enough; a measured value of 0 does not count as a peak.
bool CalibrationWorkFlow::hasMeasuredPeak() const {
  for (const CalibrationRecord& record : calibrationValues_) {
    if (record.selectedMZ > 0.0) return true;
  }
  return false;
}

// The checks and the calibration itself come before anything is stored, so a refusal at any point
// leaves the pane's model as it was.
void CalibrationWorkFlow::calibrateSpectrum() {
  SpectrumPaneAccess* spectrumPane = pane();
  if (spectrumPane == nullptr) return;
  const std::size_t pairs = countCompletePairs(calibrationValues_);
  if (pairs == 0 || pairs > 2) {
    setCurrentInfoText(AttributedText(
        fmt::format("{} m/z value pairs found. One or two m/z pairs are required to calibrate the spectrum.", pairs),
        infoTextAttributes()));
    return;
  }
  const std::shared_ptr<const SpectrumModel> oldModel = spectrumPane->spectrumModel();
  if (oldModel == nullptr) {
    // A calibration without a model answers the mass calibration's own error for it.
    MassCalibration withoutModel;
    // Uses the same points as a real calibration, so that the error describes the same input.
    withoutModel.setCalibrationPoints(calibrationPoints(calibrationValues_));
    const Expected<bool> refused = withoutModel.calibrateSpectra();
    reportCalibrationFailure(refused ? std::string() : refused.error().description());
    return;
  }
  // The visible range is kept as data point indexes, taken under the old model. Calibration shifts
  // the m/z of each point, so the old m/z limits would show a slightly different part of the
  // spectrum, while the indexes still name the same points.
  const Rect shown = spectrumPane->displayedDataBounds();
  const std::uint64_t firstIndex = oldModel->indexForX(shown.x);
  const std::uint64_t lastIndex = oldModel->indexForX(shown.x + shown.width);

  // The stored model is shared and never changed in place: the calibration works on a copy.
  auto newModel = std::make_shared<SpectrumModel>(*oldModel);
  // A reference into the copy, so the points and the result of the calibration become part of
  // newModel.
  MassCalibration& calibration = newModel->massCalibration();
  calibration.setCalibrationPoints(calibrationPoints(calibrationValues_));
  const Expected<bool> calibrated = calibration.calibrateSpectra();
  if (!calibrated) {
    reportCalibrationFailure(calibrated.error().description());
    return;
  }
  // The calibration can also answer false without an error; there is no reason to show then, and
  // the general text stands alone.
  if (!*calibrated) {
    reportCalibrationFailure({});
    return;
  }

  UndoManager* undoManager = spectrumPane->windowUndoManager();
  if (undoManager != nullptr) {
    // Playing this step first brings back oldModel, so it comes first and newModel second. The
    // pane serves as the undo target, and the resolver goes along to find it again later.
    registerModelStep(*undoManager, spectrumDisplay_, spectrumPane, oldModel, newModel, firstIndex, lastIndex);
    undoManager->setActionName("Calibration");
  }
  spectrumPane->saveChangedSpectrumModel(newModel);
  calibrationSuccess_ = true;
  // Comes after the save and uses the new model, so the kept indexes are turned into m/z limits on
  // the new axis.
  showIndexes(*spectrumPane, *newModel, firstIndex, lastIndex);
}

// Clears the flag that checkCalibration reads, so an earlier success does not let the step pass.
// With a reason the text reads "Calibration was not successful. Reason: ..." followed by it.
void CalibrationWorkFlow::reportCalibrationFailure(const std::string& reason) {
  calibrationSuccess_ = false;
  const std::string text =
      reason.empty() ? std::string(failureText) : fmt::format("{} Reason: {}", failureText, reason);
  setCurrentInfoText(AttributedText(text, infoTextAttributes()));
}

}  // namespace tessivane
