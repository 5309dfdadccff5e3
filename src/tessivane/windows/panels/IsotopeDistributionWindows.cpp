/*
 * Keeps the open distribution windows and finds or makes the one for a container. A request reuses
 * the controller whose view shows that container, or builds one, and fills the view before showing
 * it. When a window closes, its handler takes the controller out of the set at once, while the
 * controller itself lives on until the event loop gets to a queued call.
 */
#include "tessivane/windows/panels/IsotopeDistributionWindows.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

#include <algorithm>

#include "tessivane/windows/panels/IsotopeDistributionViewController.h"
#include "tessivane/windows/panels/IsotopeDistributionWindowController.h"

namespace tessivane {

IsotopeDistributionWindows::IsotopeDistributionWindows(std::function<std::vector<QColor>()> colourStack)
    : colourStack_(std::move(colourStack)) {}

IsotopeDistributionWindows::~IsotopeDistributionWindows() {
  // The handlers capture this, so they are emptied before the set goes and no later close can call
  // windowClosed on it.
  for (const auto& controller : windowControllers_) controller->setWindowWillClose({});
}

IsotopeDistributionWindowController* IsotopeDistributionWindows::windowControllerFor(const ManagedObject* container) const {
  // The null test matters: without it a null container would match a view that has no represented
  // object.
  for (const auto& controller : windowControllers_)
    if (container != nullptr && controller->isotopeDistributionViewController().representedObject() == container)
      return controller.get();
  return nullptr;
}

void IsotopeDistributionWindows::showIsotopeDistributions(ManagedObject& container,
                                                          std::weak_ptr<IsotopeClusterDisplay> opener, Rows rows) {
  IsotopeDistributionWindowController* controller = windowControllerFor(&container);
  if (controller == nullptr) {
    auto made = std::make_shared<IsotopeDistributionWindowController>(colourStack_);
    // Captures the plain pointer, because a shared one stored in the controller's own handler
    // would keep the controller alive for good.
    made->setWindowWillClose([this, made = made.get()] { windowClosed(made); });
    controller = made.get();
    windowControllers_.push_back(std::move(made));
  }
  IsotopeDistributionViewController& content = controller->isotopeDistributionViewController();
  content.setRepresentedObject(&container);
  content.setIonGroupViewController(std::move(opener));
  content.setIons(std::move(rows));
  controller->showWindow();
}

void IsotopeDistributionWindows::windowClosed(const IsotopeDistributionWindowController* controller) {
  const auto found = std::find_if(windowControllers_.begin(), windowControllers_.end(),
                                  [controller](const auto& kept) { return kept.get() == controller; });
  if (found == windowControllers_.end()) return;
  // The window is inside its close event: it goes once that has returned.
  std::shared_ptr<IsotopeDistributionWindowController> closing = std::move(*found);
  windowControllers_.erase(found);
  // The call does nothing; its capture holds the controller until the queued call is destroyed.
  QMetaObject::invokeMethod(QCoreApplication::instance(), [closing] {}, Qt::QueuedConnection);
}

}  // namespace tessivane
