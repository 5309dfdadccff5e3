// SpectrumPanels - the panels spectrum panes open: the one work flow panel
// ("workFlowWindowController"), made on first request and dropped when it closes, and the
// select-and-scale sheet ("selectAndScaleWindowController"), one at a time, dropped when it ends.
// Registered with the window services. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "tessivane/displays/framework/SpectrumPanelOpener.h"

namespace tessivane {

class SelectAndScaleWindowController;
class WorkFlowWindowController;

class SpectrumPanels final : public SpectrumPanelOpener {
public:
  // showsToolTips answers the user default "displayInfoMessages".
  explicit SpectrumPanels(std::function<bool()> showsToolTips);
  ~SpectrumPanels() override;

  void startCalibrationWorkFlow(PaneResolver pane) override;
  void beginSelectAndScaleSheet(PaneResolver pane) override;

  // The open panel and sheet; nullptr when none.
  WorkFlowWindowController* workFlowWindowController() const { return workFlowWindowController_.get(); }
  SelectAndScaleWindowController* selectAndScaleWindowController() const {
    return selectAndScaleWindowController_.get();
  }
  // The work flow panel, made on first request.
  WorkFlowWindowController& workFlowWindow();

private:
  std::function<bool()> showsToolTips_;
  std::unique_ptr<WorkFlowWindowController> workFlowWindowController_;
  std::unique_ptr<SelectAndScaleWindowController> selectAndScaleWindowController_;
};

}  // namespace tessivane
