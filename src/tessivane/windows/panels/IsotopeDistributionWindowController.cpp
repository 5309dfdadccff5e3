/*
 * Runs one tool window around an isotope distribution view and closes it when the container on
 * show has been deleted. showWindow takes the container from the view and watches the saves of its
 * context, so the view has to be given its container before the call. A close by the user and one
 * through close() both end in the window's close event, which stops the watching and then calls
 * the keeper's handler.
 */
#include "tessivane/windows/panels/IsotopeDistributionWindowController.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QVBoxLayout>

#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/StoredObject.h"
#include "tessivane/windows/panels/IsotopeDistributionViewController.h"

namespace tessivane {

class IsotopeDistributionWindowController::Window final : public QWidget {
public:
  explicit Window(IsotopeDistributionWindowController& controller)
      : QWidget(nullptr, Qt::Tool), controller_(controller) {}

protected:
  void closeEvent(QCloseEvent* event) override {
    QWidget::closeEvent(event);
    // Stays the last step: the handler it reaches may make the keeper drop the controller, so
    // controller_ is not used after it.
    controller_.windowWillClose();
  }

private:
  IsotopeDistributionWindowController& controller_;
};

// window_ is the Qt parent of the view and deletes it; viewController_ only points to it.
IsotopeDistributionWindowController::IsotopeDistributionWindowController(std::function<std::vector<QColor>()> colourStack)
    : window_(std::make_unique<Window>(*this)),
      viewController_(new IsotopeDistributionViewController(std::move(colourStack), window_.get())) {
  window_->setObjectName(QString::fromUtf8(windowName.data(), static_cast<qsizetype>(windowName.size())));
  window_->setWindowTitle(QStringLiteral("Isotope Distribution"));
  auto* layout = new QVBoxLayout(window_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(viewController_);
  window_->resize(560, 420);
}

IsotopeDistributionWindowController::~IsotopeDistributionWindowController() { saves_.cancel(); }

QWidget* IsotopeDistributionWindowController::window() const { return window_.get(); }

void IsotopeDistributionWindowController::showWindow() {
  ManagedObject* container = viewController_->representedObject();
  // Ends the watch of an earlier call first, since the view may now show a container of another
  // context.
  saves_.cancel();
  if (container != nullptr && container->managedObjectContext() != nullptr) {
    saves_ = NotificationCenter::defaultCenter().addObserver(
        std::string(ManagedObjectContext::didSaveNotification), container->managedObjectContext(),
        [this](const Notification&) { closeWhenContainerIsGone(); });
  }
  if (const auto* stored = dynamic_cast<const StoredObject*>(container); stored != nullptr && !stored->objectName().empty())
    window_->setWindowTitle(QStringLiteral("Isotope Distribution: %1").arg(QString::fromStdString(stored->objectName())));
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void IsotopeDistributionWindowController::close() { window_->close(); }

void IsotopeDistributionWindowController::closeWhenContainerIsGone() {
  ManagedObject* container = viewController_->representedObject();
  // A save that leaves the container in place changes nothing here.
  if (container == nullptr || container->isDeleted()) close();
}

void IsotopeDistributionWindowController::windowWillClose() {
  saves_.cancel();
  if (windowWillClose_) windowWillClose_();
}

}  // namespace tessivane
