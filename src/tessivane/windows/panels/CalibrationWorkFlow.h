// CalibrationWorkFlow - corrects the m/z axis of the spectrum a spectrum pane shows, in three levels:
// the user selects one or two peaks and the flow measures their intensity-weighted mean m/z; the
// user types the m/z each peak should have and the flow runs the mass calibration of a copy of the
// spectrum's model, stores it with the spectrum, shows the same data points under the new axis and
// registers "Calibration" with the pane window's undo manager; the third level reports success.
//
// The pane is reached through a resolver that answers nullptr once the pane is gone; the levels'
// closures hold the flow weakly, and both do nothing when what they need is gone. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tessivane/application/WorkFlow.h"

namespace tessivane {

class SpectrumModel;
class SpectrumPaneAccess;

// One selected peak: its measured m/z and the m/z it should have (none until entered).
struct CalibrationRecord {
  double selectedMZ = 0.0;
  std::optional<double> desiredMZ;
  friend bool operator==(const CalibrationRecord&, const CalibrationRecord&) = default;
};

class CalibrationWorkFlow : public WorkFlow, public std::enable_shared_from_this<CalibrationWorkFlow> {
public:
  using PaneResolver = std::function<SpectrumPaneAccess*()>;

  // A flow titled "Spectrum Calibration" with its three levels.
  static std::shared_ptr<CalibrationWorkFlow> make(PaneResolver spectrumDisplay);

  // Observable as "calibrationValues"; one record per selected peak, in selection order.
  const std::vector<CalibrationRecord>& calibrationValues() const { return calibrationValues_; }
  void setCalibrationValues(std::vector<CalibrationRecord> values);
  // The table's edit of a record's desired m/z; none clears it. Nothing for an index past the end.
  void setDesiredMZ(std::size_t index, std::optional<double> desiredMZ);
  bool calibrationSuccess() const { return calibrationSuccess_; }

  // The levels' closures, each holding the flow weakly.
  std::function<void()> selectMZValues();
  std::function<bool()> checkSelectedMZValues();
  std::function<void()> calibrate();
  std::function<bool()> checkCalibration();

  void setupWorkFlow() override;

private:
  explicit CalibrationWorkFlow(PaneResolver spectrumDisplay) : spectrumDisplay_(std::move(spectrumDisplay)) {}

  void measureSelectedPeaks();
  bool hasMeasuredPeak() const;
  void calibrateSpectrum();
  void reportCalibrationFailure(const std::string& reason);
  SpectrumPaneAccess* pane() const { return spectrumDisplay_ ? spectrumDisplay_() : nullptr; }

  PaneResolver spectrumDisplay_;
  std::vector<CalibrationRecord> calibrationValues_;
  bool calibrationSuccess_ = false;
};

}  // namespace tessivane
