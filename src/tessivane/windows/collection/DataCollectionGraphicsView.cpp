#include "tessivane/windows/collection/DataCollectionGraphicsView.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolTip>

#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/collection/rules/PaneGridLayout.h"

namespace tessivane {

namespace {

QRect widgetRect(const Rect& frame) {
  return QRect(static_cast<int>(frame.x), static_cast<int>(frame.y), static_cast<int>(frame.width), static_cast<int>(frame.height));
}

}  // namespace

DataCollectionGraphicsView::DataCollectionGraphicsView(QWidget* parent) : QWidget(parent) {
  setProperty(DisplayPane::gridViewProperty, true);
  setAcceptDrops(true);
  frontView_ = new DrawContainer(this);
  frontView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  spectrumSlider_ = new QSlider(Qt::Horizontal, this);
  spectrumSlider_->setRange(0, 1000000);
  spectrumSlider_->setValue(500000);
}

DataCollectionGraphicsView::~DataCollectionGraphicsView() { viewController_ = nullptr; }

DataCollectionGraphicsViewController* DataCollectionGraphicsView::viewController() const { return viewController_; }

void DataCollectionGraphicsView::setViewController(DataCollectionGraphicsViewController* controller) { viewController_ = controller; }

Responder* DataCollectionGraphicsView::nextResponder() const { return viewController_.data(); }

std::vector<DisplayPane*> DataCollectionGraphicsView::displayPaneSubviews() const {
  std::vector<DisplayPane*> panes;
  for (QObject* child : children())
    if (auto* pane = dynamic_cast<DisplayPane*>(child)) panes.push_back(pane);
  return panes;
}

void DataCollectionGraphicsView::addPane(DisplayPane& pane) {
  if (pane.focusPolicy() == Qt::NoFocus) pane.setFocusPolicy(Qt::ClickFocus);
  pane.setParent(this);
  pane.stackUnder(frontView_);
  pane.show();
  setNeedsLayout();
}

void DataCollectionGraphicsView::setNeedsLayout() {
  if (layoutPending_) return;
  layoutPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (layoutPending_) layoutPanes();
      },
      Qt::QueuedConnection);
}

void DataCollectionGraphicsView::layoutPanes() {
  layoutPending_ = false;
  frontView_->setGeometry(rect());
  frontView_->raise();
  spectrumSlider_->setGeometry(0, std::max(0, height() - sliderBandHeight), width(), std::min(height(), sliderBandHeight));
  spectrumSlider_->raise();
  if (viewController_ == nullptr) return;
  if (width() <= 0 || height() <= 0) {
    if (!zeroSizeLogged_) logInfo(windowsLogCategory, fmt::format("The pane grid of {} x {} lays its panes out empty", width(), height()));
    zeroSizeLogged_ = true;
  } else {
    zeroSizeLogged_ = false;
  }

  std::vector<std::vector<DisplayPane*>> rows;
  std::vector<std::vector<bool>> attached;
  for (const PaneArrangement::Row& row : viewController_->arrangement().visibleViewControllers()) {
    rows.emplace_back();
    attached.emplace_back();
    for (const PaneArrangement::Manager& manager : row) {
      DisplayPane* pane = manager->viewIfLoaded();
      rows.back().push_back(pane);
      attached.back().push_back(pane != nullptr && pane->parentWidget() == this);
    }
  }
  std::vector<DisplayPane*> hidden;
  std::vector<bool> hiddenAttached;
  for (const PaneArrangement::Manager& manager : viewController_->arrangement().hiddenViewControllers()) {
    DisplayPane* pane = manager->viewIfLoaded();
    hidden.push_back(pane);
    hiddenAttached.push_back(pane != nullptr && pane->parentWidget() == this);
  }
  const PaneGridLayout::Frames frames =
      PaneGridLayout::layOut(Size{static_cast<double>(width()), static_cast<double>(height())}, spectrumSlider_->height(), attached, hiddenAttached);
  for (std::size_t row = 0; row < rows.size(); ++row)
    for (std::size_t column = 0; column < rows[row].size(); ++column)
      if (const std::optional<Rect>& frame = frames.rows[row][column]) rows[row][column]->setGeometry(widgetRect(*frame));
  for (std::size_t index = 0; index < hidden.size(); ++index)
    if (const std::optional<Rect>& frame = frames.hidden[index]) hidden[index]->setGeometry(widgetRect(*frame));
}

void DataCollectionGraphicsView::adjustSpectrumSlider() {
  // The slider acts on spectrum panes once they drive it; until then it rests in the middle.
  spectrumSlider_->setValue((spectrumSlider_->minimum() + spectrumSlider_->maximum()) / 2);
}

QString DataCollectionGraphicsView::toolTipAt(QPoint position) const {
  if (!UserDefaults::standard().boolForKey("displayInfoMessages")) return {};
  if (!spectrumSlider_->geometry().contains(position)) return {};
  return QString::fromUtf8(sliderToolTip);
}

bool DataCollectionGraphicsView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = toolTipAt(help->pos());
    if (text.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), text, this, spectrumSlider_->geometry());
    }
    return true;
  }
  return QWidget::event(event);
}

void DataCollectionGraphicsView::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  if (event->type() == QEvent::ChildAdded) adoptIfOrphaned(event->child());
  if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) setNeedsLayout();
}

void DataCollectionGraphicsView::adoptIfOrphaned(QObject* child) {
  auto* pane = dynamic_cast<DisplayPane*>(child);
  DisplayPane_DisplayManager* manager = pane != nullptr ? pane->displayManager() : nullptr;
  if (manager == nullptr || viewController_ == nullptr || manager->parentViewController() == viewController_.data()) return;
  manager->setParentViewController(viewController_.data());
  logWarning(windowsLogCategory, fmt::format("View controller found that had no parent view controller: {}", manager->archiveTag()));
}

void DataCollectionGraphicsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutPanes();
}

// ---- Moving a dropped pane

Point DataCollectionGraphicsView::dropLocation(QPointF widgetPosition) const {
  if (viewController_ == nullptr) return Point{0.0, 0.0};
  const auto& rows = viewController_->arrangement().visibleViewControllers();
  if (rows.empty() || height() <= 0 || width() <= 0) return Point{0.0, 0.0};
  const double rowHeight = std::ceil(static_cast<double>(height()) / static_cast<double>(rows.size()));
  const auto row = std::min(rows.size() - 1, static_cast<std::size_t>(std::max(0.0, widgetPosition.y() / rowHeight)));
  const std::size_t columns = std::max<std::size_t>(1, rows[row].size());
  const auto column = std::min(columns, static_cast<std::size_t>(std::max(0.0, widgetPosition.x() * static_cast<double>(columns) / width() + 0.5)));
  return Point{static_cast<double>(column), static_cast<double>(row)};
}

bool DataCollectionGraphicsView::movePane(DisplayPane& pane, Point location) {
  if (viewController_ == nullptr) return false;
  PaneArrangement& arrangement = viewController_->arrangement();
  std::shared_ptr<DisplayPane_DisplayManager> manager = arrangement.owned(pane.displayManager());
  if (manager == nullptr) return false;
  const Point from = arrangement.viewControllerLocation(manager.get());
  // Column places count the pane itself while it is still in its row.
  if (from.y == location.y && from.x < location.x) location.x -= 1.0;
  const std::size_t rowsBefore = arrangement.visibleViewControllers().size();
  arrangement.removeViewController(*manager);
  if (arrangement.visibleViewControllers().size() < rowsBefore && from.y < location.y) location.y -= 1.0;
  arrangement.insertViewController(manager, location);
  viewController_->setActiveView(&pane);
  return true;
}

DisplayPane* DataCollectionGraphicsView::draggedPaneOf(const QDropEvent& event) const {
  // A pane travels only within the application: its data is never read.
  if (viewController_ == nullptr || !event.mimeData()->hasFormat(pasteboardType(DisplayPane::paneViewTypeName))) return nullptr;
  auto* pane = dynamic_cast<DisplayPane*>(qobject_cast<QWidget*>(event.source()));
  if (pane == nullptr || viewController_->arrangement().owned(pane->displayManager()) == nullptr) return nullptr;
  return pane;
}

void DataCollectionGraphicsView::dragEnterEvent(QDragEnterEvent* event) {
  if (draggedPaneOf(*event) == nullptr) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void DataCollectionGraphicsView::dragMoveEvent(QDragMoveEvent* event) {
  if (draggedPaneOf(*event) == nullptr) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void DataCollectionGraphicsView::dropEvent(QDropEvent* event) {
  DisplayPane* pane = draggedPaneOf(*event);
  if (pane == nullptr) {
    event->ignore();
    return;
  }
  movePane(*pane, dropLocation(event->position()));
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

}  // namespace tessivane
