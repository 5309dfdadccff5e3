// DisplayPane: what the pane tells the user: the content information, the popover of one line below
// the pane's upper third, and the entries of the assistant's help.
#include "tessivane/displays/framework/DisplayPane.h"

#include <cmath>

#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtWidgets/QLabel>

#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"

namespace tessivane {

std::vector<AssistantEntry> DisplayPane::generateAssistantInfoText() {
  std::vector<AssistantEntry> entries{{"View", "Press z", "Zooms the entire view to window size as long as z is held."}};
  setAssistantInfo(entries);
  return entries;
}

std::string DisplayPane::info() const {
  DisplayPane_DisplayManager* manager = displayManager();
  if (manager == nullptr) return {};
  return PaneGeometry::contentInfo(manager->kindOfObject(), manager->objectName());
}

QWidget* DisplayPane::infoPopover() const { return popover_.get(); }

void DisplayPane::displayPopoverInfoWith(const std::optional<QString>& text) {
  if (!text) return;
  if (popover_ == nullptr) {
    popover_ = std::make_unique<QWidget>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    popover_->setAttribute(Qt::WA_ShowWithoutActivating);
    popoverText_ = new QLabel(popover_.get());
    QFont small = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    popoverText_->setFont(small);
    popoverText_->setGeometry(0, 0, 100, 19);
  }
  popoverText_->setText(*text);
  popoverText_->adjustSize();
  const int measured = static_cast<int>(std::round(QFontMetricsF(popoverText_->font()).horizontalAdvance(*text)));
  popoverText_->resize(measured + 10, popoverText_->height());
  popover_->resize(popoverText_->size());
  const Rect anchor = PaneGeometry::popoverAnchor(Rect{0.0, 0.0, static_cast<double>(width()), static_cast<double>(height())});
  const QRectF anchorInWidget = widgetRectFromView(anchor);
  // Below the anchor (its minimum-y edge), centred on it.
  const QPoint below = mapToGlobal(QPointF(anchorInWidget.center().x() - popover_->width() / 2.0, anchorInWidget.bottom()).toPoint());
  popover_->move(below);
  popover_->show();
}

void DisplayPane::closePopover() {
  if (popover_ != nullptr && popover_->isVisible()) popover_->hide();
}

}  // namespace tessivane
