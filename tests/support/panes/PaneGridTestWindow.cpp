/*
 * Puts a real grid controller and its view into a plain top-level window, and offers window
 * services that make such windows for panes. The arrangement is shared, the window owns the
 * controllers, and content_ points to whichever widget fills the window. That widget follows the
 * window's size by hand until a bottom bar brings in a layout. The services build a proxy
 * arrangement around one display manager and wrap a window around it, either shown at once or
 * handed over as a zoom window.
 */
#include "support/panes/PaneGridTestWindow.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QVBoxLayout>

#include "stored/DataCollection.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/windows/collection/DataCollectionGraphicsView.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/library/ContentWindows.h"
#include "tessivane/windows/library/DataPropertiesViewController.h"
#include "tessivane/windows/library/UtilityViewController.h"
#include "tessivane/windows/library/ViewBox.h"

namespace tessivane::testing {

PaneGridTestWindow::PaneGridTestWindow(std::shared_ptr<PaneArrangement> arrangement, Kind kind)
    : QWidget(nullptr, kind == Kind::zoom ? Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus : Qt::Window),
      arrangement_(std::move(arrangement)) {
  // Together with the window flags this keeps the focus where it was when a zoom window appears.
  if (kind == Kind::zoom) setAttribute(Qt::WA_ShowWithoutActivating);
  controller_ = std::make_unique<DataCollectionGraphicsViewController>(arrangement_);
  if (kind == Kind::collectionWithUtilityPane) {
    buildUtilityPane();
  } else {
    controller_->view()->setParent(this);
    content_ = controller_->view();
  }
  DataCollection* collection = arrangement_->collection();
  // An arrangement may have no collection, and a collection no name or an empty one; all these
  // cases get the fallback title.
  const std::optional<std::string> name = collection != nullptr ? collection->name() : std::nullopt;
  setWindowTitle(name && !name->empty() ? QString::fromStdString(*name) : QStringLiteral("Data Collection"));
}

// The box shows the grid and beside it the utility pane the grid's active pane feeds; the pane
// starts with the help of the grid and the properties of the collection.
void PaneGridTestWindow::buildUtilityPane() {
  utility_ = std::make_unique<UtilityViewController>(ContentWindows::application());
  controller_->setUtilityViewController(utility_.get());
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  box_ = new ViewBox(splitter);
  splitter->addWidget(box_);
  splitter->addWidget(utility_->view());
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  // A window 640 wide is split into 360 for the box and 280 for the pane. The stretch factors give
  // later growth to the box.
  splitter->setSizes({width() - utilityPaneWidth, utilityPaneWidth});
  content_ = splitter;
  box_->setPresentedViewController(controller_.get());
  box_->updateAssistantInfo();
  utility_->propertiesViewController().setRepresentedObject(contentRepresentedObject());
}

// The controller detaches the panes and takes its view along before the arrangement, and with it
// their managers, may go; the utility pane lets go of the active pane's manager after it.
PaneGridTestWindow::~PaneGridTestWindow() {
  controller_.reset();
  utility_.reset();
}

ManagedObject* PaneGridTestWindow::contentRepresentedObject() const { return arrangement_->collection(); }

DataCollection* PaneGridTestWindow::displayedDataCollection() const { return arrangement_->collection(); }

PaneGridHost* PaneGridTestWindow::graphicsViewController() const { return controller_.get(); }

// While the destructor resets controller_, the pointer is already null, so a call that arrives
// during that teardown gets nullptr.
DataCollectionGraphicsView* PaneGridTestWindow::gridView() const { return controller_ != nullptr ? controller_->view() : nullptr; }

void PaneGridTestWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only for a window without a bottom bar; once a layout exists it sets the geometry, and doing
  // it here too would lay the content over the bar.
  if (content_ != nullptr && layout() == nullptr) content_->setGeometry(rect());
}

// Once only: from then on a layout places the content and the bar, so that the bar keeps its height as its
// items change.
void PaneGridTestWindow::setBottomBar(QWidget* bar) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Stretch 1 gives the content all height the bar does not need. The layout makes the window the
  // bar's parent, and a child added to a window already on screen stays hidden until shown, hence
  // the show() below.
  if (content_ != nullptr) column->addWidget(content_, 1);
  column->addWidget(bar);
  bar->show();
}

PaneWindow* PaneGridTestWindowServices::paneWindowOf(const QWidget* window) const {
  // Answers only for the test window itself: null, another kind of window or a widget inside the
  // grid gives nullptr.
  return dynamic_cast<PaneGridTestWindow*>(const_cast<QWidget*>(window));
}

PaneWindow* PaneGridTestWindowServices::addWindowFor(const PaneEnvironment& environment, DataCollection* collection,
                                                     const RepresentedObject& dataObject,
                                                     const Value::Dictionary& context) {
  auto arrangement = std::make_shared<PaneArrangement>(collection, environment, PaneArrangement::Role::proxy);
  auto manager = arrangement->addViewControllerForDataObject(dataObject, context);
  // Tested before a window exists, so data that no pane can show leaves nothing on the screen.
  if (manager == nullptr) return nullptr;
  auto* window = new PaneGridTestWindow(arrangement);
  // The window deletes itself when closed, so the returned pointer is good only until then.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->resize(640, 480);
  if (QWidget* key = QApplication::activeWindow()) window->move(key->pos() + QPoint(22, 22));
  window->grid()->setActiveView(manager->view());
  window->show();
  return window;
}

std::unique_ptr<PaneWindow> PaneGridTestWindowServices::makeZoomWindow(DataCollection* collection,
                                                                const std::shared_ptr<DisplayPane_DisplayManager>& manager) {
  auto arrangement =
      std::make_shared<PaneArrangement>(collection, manager->environment(), PaneArrangement::Role::proxy);
  // The existing manager is shared with the new arrangement, not copied, and keeps its own
  // environment. The window is returned hidden and belongs to the caller.
  arrangement->insertViewController(manager, std::nullopt);
  return std::make_unique<PaneGridTestWindow>(arrangement, PaneGridTestWindow::Kind::zoom);
}

}  // namespace tessivane::testing
