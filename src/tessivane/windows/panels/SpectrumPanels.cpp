/*
 * Opens the calibration work flow in one shared window and the select-and-scale sheet on the
 * window of a spectrum pane. Both requests first resolve their pane and do nothing without one.
 * The controllers made are owned here until their window reports its closing; ownership then
 * passes to a zero timer, which deletes them in a later turn of the event loop.
 */
#include "tessivane/windows/panels/SpectrumPanels.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <utility>

#include "tessivane/displays/framework/SpectrumPaneAccess.h"
#include "tessivane/windows/panels/CalibrationWorkFlow.h"
#include "tessivane/windows/panels/SelectAndScaleWindowController.h"
#include "tessivane/windows/panels/WorkFlowWindowController.h"

namespace tessivane {
namespace {

// Deletes controller once the event that closed its window has been handled: it may still be on
// the call stack.
template <typename Controller>
void releaseLater(std::unique_ptr<Controller> controller) {
  if (!controller) return;
  QTimer::singleShot(0, QCoreApplication::instance(), [held = std::shared_ptr<Controller>(std::move(controller))] {});
}

}  // namespace

SpectrumPanels::SpectrumPanels(std::function<bool()> showsToolTips) : showsToolTips_(std::move(showsToolTips)) {}

SpectrumPanels::~SpectrumPanels() = default;

WorkFlowWindowController& SpectrumPanels::workFlowWindow() {
  if (!workFlowWindowController_) {
    workFlowWindowController_ = std::make_unique<WorkFlowWindowController>();
    // Moving the pointer out empties the member at once, so a request made before the deferred
    // deletion gets a new window and not the closing one.
    workFlowWindowController_->setWindowWillClose([this] { releaseLater(std::move(workFlowWindowController_)); });
  }
  return *workFlowWindowController_;
}

void SpectrumPanels::startCalibrationWorkFlow(PaneResolver pane) {
  if (!pane || pane() == nullptr) return;
  workFlowWindow().startWorkFlow(CalibrationWorkFlow::make(std::move(pane)));
}

void SpectrumPanels::beginSelectAndScaleSheet(PaneResolver pane) {
  SpectrumPaneAccess* spectrumPane = pane ? pane() : nullptr;
  if (spectrumPane == nullptr) return;
  // The next sheet replaces the one kept before.
  releaseLater(std::move(selectAndScaleWindowController_));
  selectAndScaleWindowController_ =
      std::make_unique<SelectAndScaleWindowController>(std::move(pane), showsToolTips_ && showsToolTips_());
  SelectAndScaleWindowController* controller = selectAndScaleWindowController_.get();
  controller->setWindowWillClose([this, controller] {
    // A replaced sheet can report its closing after its successor is in place; the comparison
    // keeps it from releasing the new controller.
    if (selectAndScaleWindowController_.get() == controller) releaseLater(std::move(selectAndScaleWindowController_));
  });
  controller->beginSheetOn(spectrumPane->paneWindow());
}

}  // namespace tessivane
