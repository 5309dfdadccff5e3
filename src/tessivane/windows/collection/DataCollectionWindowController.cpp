/*
 * Builds a window around a content controller and answers for it while it lives. Actions reach the
 * window first, which asks its content; this controller is the next responder and handles undo,
 * redo, new window, printing and copying. Printing and copying share one path: the visible panes
 * are prepared under a temporary undo manager, the shown view is drawn, and one undo restores the
 * panes. The window and its content refer to each other's parts, so construction and destruction
 * follow a fixed order.
 */
#include "tessivane/windows/collection/DataCollectionWindowController.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QTextEdit>

#include "platform/core/Log.h"
#include "platform/core/UndoManager.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/drawing/WidgetPictures.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SequenceEntryFieldEditor.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/ui/TouchStrip.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/collection/DataCollectionGraphicsView.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/collection/DataCollectionViewController.h"
#include "tessivane/windows/collection/DataCollectionWindow.h"
#include "tessivane/windows/library/PresentedViewController.h"
#include "tessivane/windows/library/ViewBox.h"

namespace tessivane {

namespace {

// The size is passed along because a string_view need not end in a zero byte.
QString qStringOf(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The view painted into painter's device, scaled to fit its page and centred both ways.
void paintFitted(QWidget& view, QPainter& painter, const QRectF& page) {
  // A view without width or height counts as 1 wide or high, which keeps the divisions below from
  // dividing by zero.
  const QSizeF size(std::max(1, view.width()), std::max(1, view.height()));
  // The smaller ratio lets the whole view fit. For a view of 800 by 400 on a page of 1600 by 1200
  // the ratios are 2 and 3, so the scale is 2 and the picture is 1600 by 800, moved down by 200.
  const double scale = std::min(page.width() / size.width(), page.height() / size.height());
  // The move comes before the scaling, so the offsets count in page units and are not scaled
  // themselves.
  painter.translate(page.x() + (page.width() - size.width() * scale) / 2.0, page.y() + (page.height() - size.height() * scale) / 2.0);
  painter.scale(scale, scale);
  view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

}  // namespace

// The environment is copied for the content and again for the delegated constructor. Moving it in
// either argument could leave the other one empty, since their order of evaluation is not fixed.
DataCollectionWindowController::DataCollectionWindowController(CollectionWindowEnvironment environment, Kind kind, const MainMenu* menu)
    : DataCollectionWindowController(environment, kind, menu,
                                     std::make_unique<DataCollectionViewController>(
                                         environment, kind == Kind::viewer ? DataCollectionViewController::StyleSwitch::shown
                                                                           : DataCollectionViewController::StyleSwitch::none)) {}

DataCollectionWindowController::DataCollectionWindowController(CollectionWindowEnvironment environment, Kind kind, const MainMenu* menu,
                                                               std::unique_ptr<DataCollectionViewController> content)
    : environment_(std::move(environment)), content_(std::move(content)) {
  const Qt::WindowFlags flags =
      kind == Kind::zoom ? Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus : Qt::WindowFlags(Qt::Window);
  // The window keeps a reference to the content, so content_ has to be set before this point.
  window_ = new DataCollectionWindow(*content_, flags);
  if (kind == Kind::zoom) window_->setAttribute(Qt::WA_ShowWithoutActivating);
  if (menu != nullptr && kind == Kind::viewer) menu->addMenusTo(*window_->menuBar());
  // From here the window is the parent of the content's view; the destructor takes the view out
  // again.
  window_->setCentralWidget(content_->view());
  if (kind == Kind::viewer) {
    // The strip is a child of the window and is deleted with it. Without user defaults in the
    // environment it uses the standard ones.
    strip_ = new TouchStrip(environment_.userDefaults != nullptr ? *environment_.userDefaults : UserDefaults::standard(), window_);
    window_->addToolBar(Qt::BottomToolBarArea, strip_);
    strip_->setWindowBarOwner(content_.get(), content_.get());
  }
  window_->setNextResponder(this);
  window_->setCloseHandler([this] { windowClosed(); });
  SheetQueue::forWindow(window_).setSheetShownHandler([this](QDialog* sheet) { windowWillPositionSheet(sheet); });
}

// The content goes before the window that holds its view: the grid hands its panes back first.
DataCollectionWindowController::~DataCollectionWindowController() {
  // The links that lead from the window and the strip back to this controller and its content are
  // cut before either is taken apart.
  window_->setCloseHandler(nullptr);
  window_->setNextResponder(nullptr);
  if (strip_ != nullptr) strip_->setWindowBarOwner(nullptr, nullptr);
  // This takes the view out without deleting it, so that deleting the window no longer deletes the
  // view as its child.
  window_->takeCentralWidget();
  content_.reset();
  delete window_;
}

QWidget* DataCollectionWindowController::window() const { return window_; }

DataCollection* DataCollectionWindowController::displayedDataCollection() const { return content_->displayedDataCollection(); }

PaneGridHost* DataCollectionWindowController::graphicsViewController() const { return graphicViewController(); }

// Although const, this can make the grid, since the content creates it on first request; the
// result is null while nothing is shown.
DataCollectionGraphicsViewController* DataCollectionWindowController::graphicViewController() const {
  return content_->graphicViewController();
}

DataCollectionListViewController& DataCollectionWindowController::listViewController() const { return content_->listViewController(); }

void DataCollectionWindowController::windowClosed() {
  if (environment_.autosave) environment_.autosave();
  // The signal comes after the save and as the last step, so receivers find the work saved and no
  // member is used after they have run.
  emit windowWillClose(this);
}

// ---- The window's answers

void DataCollectionWindowController::newWindowForTab() {
  DataCollectionGraphicsViewController* grid = graphicViewController();
  // The active pane is asked only when the grid's view is already loaded; otherwise the request
  // goes to the environment.
  if (grid != nullptr && grid->isViewLoaded() && grid->activeView() != nullptr) {
    grid->activeView()->newWindow();
    return;
  }
  if (environment_.newDataCollectionWindow) environment_.newDataCollectionWindow();
}

QObject* DataCollectionWindowController::windowWillReturnFieldEditor(QObject* object) const {
  const auto* field = qobject_cast<const QTextEdit*>(object);
  SequenceEntryFieldEditor* editor = environment_.sequenceFieldEditor ? environment_.sequenceFieldEditor() : nullptr;
  // The null checks come first because isAttached needs a real field and a real editor.
  if (field == nullptr || editor == nullptr || !editor->isAttached(*field)) return nullptr;
  return editor;
}

UndoManager& DataCollectionWindowController::windowWillReturnUndoManager() const {
  const ViewBox* box = content_->dataViewBox();
  // The collection's own undo manager serves only while the view box presents something and both
  // an arrangement and a collection are there. The choice is made at each call, so it follows what
  // the window shows.
  const bool presents = box != nullptr && box->presentedViewController() != nullptr;
  if (presents && content_->representedArrangement() != nullptr && content_->displayedDataCollection() != nullptr)
    return content_->representedArrangement()->undoManager();
  return environment_.applicationUndoManager();
}

// The sheet ends only if it is still the one shown when the delay is over: a sheet shown later
// (the user's own) stays.
void DataCollectionWindowController::windowWillPositionSheet(QDialog* sheet) {
  if (sheet == nullptr || !environment_.closesScriptInitiatedPanels || !environment_.isScriptInitiatedOperation ||
      !environment_.performAfterDelay)
    return;
  // Both conditions are asked when the sheet appears, not when the delay is over, so a script that
  // finishes in between does not keep the sheet open.
  if (!environment_.closesScriptInitiatedPanels() || !environment_.isScriptInitiatedOperation()) return;
  // Either object may be destroyed during the 5 s; the guarded pointers then turn null and the
  // delayed call does nothing.
  QPointer<QDialog> scheduled(sheet);
  QPointer<DataCollectionWindow> window(window_);
  environment_.performAfterDelay(scriptSheetClosingDelay, sheet, [scheduled, window] {
    if (scheduled == nullptr || window == nullptr) return;
    if (SheetQueue::forWindow(window).currentSheet() != scheduled) return;
    // The response -1000 is neither Accepted (1) nor Rejected (0), so a print dialog ended this
    // way prints nothing.
    scheduled->done(endedSheetResponse);
  });
}

// ---- Printing and copying

QWidget* DataCollectionWindowController::presentedView() const {
  ViewBox* box = content_->dataViewBox();
  return box != nullptr ? box->shownView() : nullptr;
}

void DataCollectionWindowController::prepareWindowForCopyWithUndo(UndoManager& undo) {
  if (content_->displayedDataCollection() == nullptr) return;
  DataCollectionGraphicsViewController* grid = graphicViewController();
  if (grid == nullptr) return;
  // Empty entries and panes whose view is not loaded are skipped, so preparing a picture loads no
  // further views.
  for (const auto& manager : grid->visibleViewControllersArray())
    if (manager != nullptr)
      if (DisplayPane* pane = manager->viewIfLoaded()) pane->prepareViewForCopyWithUndo(undo);
}

void DataCollectionWindowController::setUpPrinter(QPrinter& printer) {
  printer.setPageOrientation(QPageLayout::Landscape);
  // Full page mode puts the painter's origin at the corner of the paper, matching the full page
  // rectangle used for painting, and it is set before the margins so that zero margins are not
  // held to the printer's minimum.
  printer.setFullPage(true);
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

bool DataCollectionWindowController::printWindowTo(QPrinter& printer) {
  QWidget* view = presentedView();
  if (view == nullptr) return false;
  // A temporary manager takes the restorations, so the user's undo history does not record them.
  // The group makes a single undo bring back all the panes.
  UndoManager undo;
  undo.beginUndoGrouping();
  prepareWindowForCopyWithUndo(undo);
  undo.endUndoGrouping();
  // Set again although printWindow did so before its dialog, since the user can change the
  // orientation or margins there.
  setUpPrinter(printer);
  QPainter painter;
  const bool painted = painter.begin(&printer);
  if (painted) {
    // The rectangle is in device pixels: 11 by 8.5 inches at 1200 dots per inch gives 13200 by
    // 10200.
    paintFitted(*view, painter, QRectF(printer.pageLayout().fullRectPixels(printer.resolution())));
    painter.end();
  }
  // Runs even when painting could not begin, because the panes were already changed.
  undo.undo();
  return painted;
}

void DataCollectionWindowController::printWindow() {
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    auto* alert = new Alert(window_);
    alert->setAlertStyle(Alert::Style::warning);
    alert->setMessageText(QStringLiteral("The window cannot be printed."));
    alert->setInformativeText(QStringLiteral("No printer is set up on this computer."));
    alert->addButtonWithTitle(QStringLiteral("OK"));
    alert->beginSheetModalForWindow(window_, [](int) {});
    return;
  }
  // The dialog holds only a plain pointer to the printer, and this method returns before the user
  // answers. The callback's shared copy keeps the printer alive until then.
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  setUpPrinter(*printer);
  auto* dialog = new QPrintDialog(printer.get(), window_);
  QPointer<DataCollectionWindowController> self(this);
  SheetQueue::forWindow(window_).enqueue(dialog, [self, printer](int result) {
    // The controller may be gone by the time the dialog ends, so it is checked before use.
    if (self == nullptr || result != QDialog::Accepted) return;
    if (!self->printWindowTo(*printer)) logWarning(windowsLogCategory, "The window could not be printed: the printer took no page");
  });
}

void DataCollectionWindowController::copyWindow() {
  QWidget* view = presentedView();
  if (view == nullptr) return;
  UndoManager undo;
  undo.beginUndoGrouping();
  prepareWindowForCopyWithUndo(undo);
  undo.endUndoGrouping();
  auto data = std::make_unique<QMimeData>();
  // Both pictures are taken while the panes are still prepared; the undo at the end must stay
  // after them.
  data->setData(qStringOf(pdfMimeType), pdfOfWidget(*view));
  data->setData(qStringOf(pngMimeType), pngOfWidget(*view));
  // The clipboard takes ownership of the data, hence the release.
  QGuiApplication::clipboard()->setMimeData(data.release());
  undo.undo();
}

// ---- Responder

bool DataCollectionWindowController::respondsToAction(std::string_view selector) const {
  // Customising is claimed only with a strip, so a zoom window leaves that action to others in the
  // chain.
  return selector == MainMenu::undoSelector || selector == MainMenu::redoSelector ||
         selector == MainMenu::newWindowForTabSelector || selector == MainMenu::printWindowSelector ||
         selector == MainMenu::copyWindowSelector || (selector == TouchStrip::customizeSelector && strip_ != nullptr);
}

bool DataCollectionWindowController::validateAction(std::string_view selector) const {
  if (selector == MainMenu::undoSelector) return windowWillReturnUndoManager().canUndo();
  if (selector == MainMenu::redoSelector) return windowWillReturnUndoManager().canRedo();
  if (selector == MainMenu::newWindowForTabSelector || selector == TouchStrip::customizeSelector) return true;
  // Print and Copy Window come down to here and need a view in the box.
  return presentedView() != nullptr;
}

void DataCollectionWindowController::performAction(std::string_view selector, QObject* /*sender*/) {
  // The undo manager is looked up again here, so the action goes to the one that serves now, not
  // to one remembered from validation.
  if (selector == MainMenu::undoSelector)
    windowWillReturnUndoManager().undo();
  else if (selector == MainMenu::redoSelector)
    windowWillReturnUndoManager().redo();
  else if (selector == MainMenu::newWindowForTabSelector)
    newWindowForTab();
  else if (selector == MainMenu::printWindowSelector)
    printWindow();
  else if (selector == MainMenu::copyWindowSelector)
    copyWindow();
  else if (selector == TouchStrip::customizeSelector && strip_ != nullptr)
    strip_->openCustomization();
}

}  // namespace tessivane
