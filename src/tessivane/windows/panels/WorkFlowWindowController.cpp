/*
 * Puts the view of a WorkFlowViewController into a floating tool window and reports the window's
 * closing to its keeper. Closing by the user, by close() or by the work flow ends in the same
 * close event, which calls the handler set by the keeper. A flow is attached to the view
 * controller before it is activated, so it already has a presenter for its first level.
 */
#include "tessivane/windows/panels/WorkFlowWindowController.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>
#include <utility>

#include "tessivane/application/WorkFlow.h"
#include "tessivane/windows/panels/WorkFlowViewController.h"

namespace tessivane {

class WorkFlowWindowController::Window final : public QWidget {
public:
  explicit Window(WorkFlowWindowController& controller) : QWidget(nullptr, Qt::Tool), controller_(controller) {}

protected:
  void closeEvent(QCloseEvent* event) override {
    QWidget::closeEvent(event);
    controller_.windowWillClose();
  }

private:
  WorkFlowWindowController& controller_;
};

WorkFlowWindowController::WorkFlowWindowController() : window_(std::make_unique<Window>(*this)) {
  window_->setObjectName("WorkFlowWindow");
  window_->setWindowTitle(QStringLiteral("Work Flow"));
  window_->setWindowOpacity(panelOpacity);
  viewController_ = std::make_unique<WorkFlowViewController>(window_.get());
  auto* layout = new QVBoxLayout(window_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  // The window follows the size hint of its content, so it grows and shrinks with the info text
  // and level view, and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(viewController_->view());
  viewController_->setPanelCloser([this] { window_->close(); });
}

WorkFlowWindowController::~WorkFlowWindowController() {
  // The view controller detaches its work flow while its view still exists.
  viewController_.reset();
}

QWidget* WorkFlowWindowController::window() const {
  return window_.get();
}

// A null flow detaches the current one, and the empty panel is still shown.
void WorkFlowWindowController::startWorkFlow(std::shared_ptr<WorkFlow> workFlow) {
  viewController_->setRepresentedObject(workFlow);
  if (workFlow) workFlow->activateWorkFlow();
  showWindow();
}

void WorkFlowWindowController::showWindow() {
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void WorkFlowWindowController::close() {
  window_->close();
}

void WorkFlowWindowController::windowWillClose() {
  if (windowWillClose_) windowWillClose_();
}

}  // namespace tessivane
