/*
 * Opens extra viewer windows and zoom windows for collections, and finds the pane window that
 * belongs to a given widget. Each opening wraps the collection in a new proxy, makes a window
 * controller and gives the proxy to that controller's content. Viewer controllers are then owned
 * by windowControllers_, while a zoom controller is handed to the caller and remembered in
 * zoomWindows_ as a bare pointer. A viewer leaves its list through windowWillClose and a zoom
 * through its destroyed signal, so the lookups that walk the lists depend on those two
 * connections.
 */
#include "tessivane/windows/collection/DataCollectionWindowsManager.h"

#include <algorithm>

#include <QtCore/QPointer>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>

#include "stored/DataCollection.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/ui/WindowStateStore.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/collection/DataCollectionProxy.h"
#include "tessivane/windows/collection/DataCollectionViewController.h"
#include "tessivane/windows/collection/DataCollectionWindow.h"
#include "tessivane/windows/collection/DataCollectionWindowController.h"
#include "tessivane/windows/collection/rules/ViewerWindowCascade.h"

namespace tessivane {

namespace {

// Width and height are copied rather than right() and bottom(), which for a QRect lie one less
// than x + width and y + height.
Rect rectOf(const QRect& rect) {
  return Rect{static_cast<double>(rect.x()), static_cast<double>(rect.y()), static_cast<double>(rect.width()),
              static_cast<double>(rect.height())};
}

// A null collection, a missing name and an empty name all end in the untitled title. That title is
// a string_view, so it is converted with its explicit length and needs no terminating zero.
QString titleOf(const DataCollection* collection) {
  const std::optional<std::string> name = collection != nullptr ? collection->name() : std::nullopt;
  if (!name || name->empty()) return QString::fromLatin1(DataCollectionWindowsManager::untitledCollectionTitle.data(),
                                                        static_cast<qsizetype>(DataCollectionWindowsManager::untitledCollectionTitle.size()));
  return QString::fromStdString(*name);
}

}  // namespace

DataCollectionWindowsManager::DataCollectionWindowsManager(CollectionWindowEnvironment environment, const MainMenu* menu,
                                                           WindowStateStore* windowState)
    : environment_(std::move(environment)), menu_(menu), windowState_(windowState) {
  // A lookup supplied by the caller is kept; an empty one is filled in with this manager's own.
  // The lambda captures this, so it may be called only while the manager lives.
  if (!environment_.currentDataCollectionGraphicViewController)
    environment_.currentDataCollectionGraphicViewController = [this] { return currentDataCollectionGraphicViewController(); };
}

DataCollectionWindowsManager::~DataCollectionWindowsManager() {
  // Zoom windows belong to their panes and can outlive the manager, and the viewer controllers are
  // destroyed as members after this body. With the connections cut first, neither a closing nor a
  // destroyed signal calls back into lists that are being torn down.
  for (DataCollectionWindowController* zoom : zoomWindows_) QObject::disconnect(zoom, nullptr, this, nullptr);
  for (const auto& controller : windowControllers_) QObject::disconnect(controller.get(), nullptr, this, nullptr);
}

std::vector<DataCollectionWindowController*> DataCollectionWindowsManager::windowControllers() const {
  std::vector<DataCollectionWindowController*> controllers;
  for (const auto& controller : windowControllers_) controllers.push_back(controller.get());
  return controllers;
}

void DataCollectionWindowsManager::addWindowController(std::unique_ptr<DataCollectionWindowController> controller) {
  if (controller == nullptr) return;
  // With this as the receiver, the connection can be cut later by one disconnect of everything
  // between the controller and the manager.
  connect(controller.get(), &DataCollectionWindowController::windowWillClose, this,
          [this](DataCollectionWindowController* closing) { removeWindowController(closing); });
  windowControllers_.push_back(std::move(controller));
}

// The window may be inside its close event: the controller goes once the event is over.
void DataCollectionWindowsManager::removeWindowController(const DataCollectionWindowController* controller) {
  const auto held = std::find_if(windowControllers_.begin(), windowControllers_.end(),
                                 [controller](const auto& candidate) { return candidate.get() == controller; });
  if (held == windowControllers_.end()) return;
  // Released before the erase, since erasing a slot that still owned the controller would destroy
  // it on the spot. From here until deleteLater takes effect in the event loop, the controller is
  // in no list.
  DataCollectionWindowController* leaving = held->release();
  windowControllers_.erase(held);
  // A second windowWillClose sent before the deferred deletion no longer reaches the manager.
  QObject::disconnect(leaving, nullptr, this, nullptr);
  leaving->deleteLater();
}

DataCollectionWindowController* DataCollectionWindowsManager::addWindowForController(
    const PaneEnvironment& environment, DataCollection* collection, const RepresentedObject& dataObject,
    const Value::Dictionary& context) {
  // One of the two is enough to open a window; with neither, nothing is built.
  if (collection == nullptr && dataObject.isNil()) return nullptr;
  // The panes of these windows ask these services for their windows, unless the caller lends others.
  PaneEnvironment inTheseWindows = environment;
  if (inTheseWindows.windowServices == nullptr) inTheseWindows.windowServices = this;
  auto proxy = std::make_shared<DataCollectionProxy>(collection, inTheseWindows);
  auto owned = std::make_unique<DataCollectionWindowController>(environment_, DataCollectionWindowController::Kind::viewer, menu_);
  // Kept because owned is empty after the move below, while the object it pointed to stays at the
  // same address in the list.
  DataCollectionWindowController* controller = owned.get();
  // Listed before its content is filled, so paneWindowOf can already find it while the pane is
  // being made. The failure path below therefore has to take it out again.
  addWindowController(std::move(owned));
  DataCollectionViewController& content = controller->windowContentViewController();
  content.setRepresentedObject(proxy);
  DataCollectionGraphicsViewController* grid = content.graphicViewController();
  const bool withObject = !dataObject.isNil();
  // The conditions run from left to right: a pane is tried only when an object is given, and a
  // failed pane gives up the window only when there is no collection. With a collection the window
  // still opens, without that pane.
  if (withObject && proxy->addViewControllerForDataObject(dataObject, context) == nullptr && collection == nullptr) {
    removeWindowController(controller);  // a lone object that no display shows: no window
    return nullptr;
  }
  DataCollectionWindow& window = *controller->collectionWindow();
  window.setWindowTitle(titleOf(collection));
  // This size lasts only when placeFromKeyWindow returns early, as it resizes the window again
  // once it finds another active window.
  window.resize(defaultWidth, defaultHeight);
  placeFromKeyWindow(window);
  // The choice rests on whether an object was given, not on whether its pane could be made. The
  // button ids are the numeric values of Style.
  if (QButtonGroup* styles = content.dataViewStyleButton())
    styles->button(static_cast<int>(withObject ? DataCollectionViewController::Style::graphics : DataCollectionViewController::Style::list))
        ->setChecked(true);
  content.setupViewBox();
  // The active view is cleared first and then set to the first visible pane, so a null first entry
  // leaves the grid with no active pane.
  if (grid != nullptr && grid->numberOfVisibleViews() > 0) {
    grid->setActiveView(nullptr);
    const auto first = grid->visibleViewControllersArray();
    if (!first.empty() && first.front() != nullptr) grid->setActiveView(first.front()->view());
  }
  // The frame is filed under the collection's URI, so a window opened for a lone object has
  // nothing to be filed under and is left out.
  if (collection != nullptr) keepFrame(*controller, *collection);
  window.show();
  return controller;
}

void DataCollectionWindowsManager::placeFromKeyWindow(QWidget& window) const {
  QWidget* key = QApplication::activeWindow();
  // Without another active window to start from, the window keeps the size and place it has.
  if (key == nullptr || key == &window) return;
  const QScreen* screen = key->screen();
  const Rect visible = screen != nullptr ? rectOf(screen->availableGeometry()) : Rect{};
  // move() places a window by its outer frame while resize() sets the size without that frame. So
  // the position is read from frameGeometry() and the size from width() and height(), which lets
  // the result be applied below without growing by the title bar each time.
  const Rect keyFrame{static_cast<double>(key->frameGeometry().x()), static_cast<double>(key->frameGeometry().y()),
                      static_cast<double>(key->width()), static_cast<double>(key->height())};
  const Rect frame = ViewerWindowCascade::cascadedFrame(keyFrame, visible);
  window.resize(static_cast<int>(frame.width), static_cast<int>(frame.height));
  window.move(static_cast<int>(frame.x), static_cast<int>(frame.y));
}

// The newest window of a collection is the one whose frame is kept.
void DataCollectionWindowsManager::keepFrame(DataCollectionWindowController& controller, DataCollection& collection) {
  if (windowState_ == nullptr) return;
  const std::string identifier = uriOfObject(collection);
  // The provider stays with the state store and may be asked after the window is gone. The
  // QPointer turns null then, and a closed or hidden window gives no frame instead of an outdated
  // one.
  QPointer<DataCollectionWindow> window(controller.collectionWindow());
  windowState_->setProvider(identifier, [window, identifier]() -> std::optional<RestorableWindow> {
    if (window == nullptr || !window->isVisible()) return std::nullopt;
    return RestorableWindow{.identifier = identifier, .frame = window->geometry(), .state = {}};
  });
}

DataCollectionGraphicsViewController* DataCollectionWindowsManager::currentDataCollectionGraphicViewController() const {
  // Only viewer windows are searched: with a zoom window or a window of another kind active, the
  // answer is nullptr.
  const QWidget* active = QApplication::activeWindow();
  if (active == nullptr) return nullptr;
  for (const auto& controller : windowControllers_)
    if (controller->window() == active) return controller->graphicViewController();
  return nullptr;
}

// ---- WindowServices

PaneWindow* DataCollectionWindowsManager::paneWindowOf(const QWidget* window) const {
  // Viewers are searched before zooms, and both by the address of the window itself, so a widget
  // inside such a window finds nothing.
  if (window == nullptr) return nullptr;
  for (const auto& controller : windowControllers_)
    if (controller->window() == window) return controller.get();
  for (DataCollectionWindowController* zoom : zoomWindows_)
    if (zoom->window() == window) return zoom;
  return nullptr;
}

PaneWindow* DataCollectionWindowsManager::addWindowFor(const PaneEnvironment& environment, DataCollection* collection,
                                                       const RepresentedObject& dataObject,
                                                       const Value::Dictionary& context) {
  return addWindowForController(environment, collection, dataObject, context);
}

std::unique_ptr<PaneWindow> DataCollectionWindowsManager::makeZoomWindow(DataCollection* collection,
                                                                         const std::shared_ptr<DisplayPane_DisplayManager>& manager) {
  if (manager == nullptr) return nullptr;
  auto proxy = std::make_shared<DataCollectionProxy>(collection, manager->environment());
  // The pane's existing manager is put into the new proxy, so the zoom shares it instead of making
  // a second one for the same object.
  proxy->arrangement()->insertViewController(manager, std::nullopt);
  auto zoom = std::make_unique<DataCollectionWindowController>(environment_, DataCollectionWindowController::Kind::zoom);
  zoom->windowContentViewController().setRepresentedObject(proxy);
  zoom->windowContentViewController().setupViewBox();
  DataCollectionWindowController* held = zoom.get();
  zoomWindows_.push_back(held);
  // When destroyed is emitted the controller's own part is already gone. held serves only as the
  // value to erase and must not be dereferenced here.
  connect(held, &QObject::destroyed, this, [this, held] { std::erase(zoomWindows_, held); });
  return zoom;
}

}  // namespace tessivane
