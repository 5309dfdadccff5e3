// SpectrumPanelOpener - what a spectrum pane opens its panels with: the calibration work flow in
// the work flow panel, and the select-and-scale sheet on the pane's window. The pane hands a
// resolver that answers the pane, or nullptr once it is gone. Reached through the window services.
// Main thread only.
#pragma once

#include <functional>

namespace tessivane {

class SpectrumPaneAccess;

class SpectrumPanelOpener {
public:
  using PaneResolver = std::function<SpectrumPaneAccess*()>;

  virtual ~SpectrumPanelOpener() = default;
  // Starts the calibration of the pane's spectrum in the one work flow panel.
  virtual void startCalibrationWorkFlow(PaneResolver pane) = 0;
  // Runs the select-and-scale sheet on the pane's window.
  virtual void beginSelectAndScaleSheet(PaneResolver pane) = 0;
};

}  // namespace tessivane
