/*
 * Stacks thumbnail boxes in a column and keeps its size in step with the viewport around it. A
 * viewport resize arrives through the event filter and goes to setFrame, which notifies the
 * controller and then lays the boxes out; adding or removing a box runs the same layout.
 */
#include "tessivane/windows/collection/HiddenViewsPaneView.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QEvent>
#include <QtWidgets/QFrame>

#include "tessivane/windows/collection/HiddenViewsPaneController.h"
#include "tessivane/windows/collection/rules/HiddenViewsColumn.h"

namespace tessivane {

HiddenViewsPaneView::HiddenViewsPaneView(HiddenViewsPaneController* controller) : controller_(controller) {}

HiddenViewsPaneController* HiddenViewsPaneView::viewController() const { return controller_; }

// The child list is the only record of the boxes, so any QFrame parented to this widget counts as
// one.
std::vector<QFrame*> HiddenViewsPaneView::boxes() const {
  std::vector<QFrame*> boxes;
  for (QObject* child : children())
    if (auto* box = qobject_cast<QFrame*>(child)) boxes.push_back(box);
  return boxes;
}

void HiddenViewsPaneView::addBox(QFrame* box) {
  box->setParent(this);
  box->show();
  layoutBoxes();
}

void HiddenViewsPaneView::removeBox(QFrame* box) {
  // Deleting a widget also takes it out of its parent's children, so the layout that follows
  // closes the gap.
  delete box;
  layoutBoxes();
}

void HiddenViewsPaneView::setFrame(double width, double containingHeight) {
  // Compared before width_ is overwritten, since an opening or closing shows only in the step from
  // old to new width.
  const HiddenViewsColumn::WidthChange change = HiddenViewsColumn::widthChange(width_, width);
  width_ = width;
  containingHeight_ = containingHeight;
  if (controller_ != nullptr) {
    if (change == HiddenViewsColumn::WidthChange::willShow) controller_->viewWillShow();
    if (change == HiddenViewsColumn::WidthChange::willClose) controller_->viewWillClose();
  }
  layoutBoxes();
}

void HiddenViewsPaneView::layoutBoxes() {
  const std::vector<QFrame*> shown = boxes();
  const double height = HiddenViewsColumn::paneHeight(width_, shown.size(), containingHeight_);
  // A negative width is raised to 0, and the height is rounded to the nearest pixel rather than
  // cut off.
  resize(static_cast<int>(std::max(0.0, width_)), static_cast<int>(std::lround(height)));
  for (std::size_t index = 0; index < shown.size(); ++index) {
    const Rect frame = HiddenViewsColumn::boxFrame(width_, index);
    shown[index]->setGeometry(static_cast<int>(frame.x), static_cast<int>(frame.y), static_cast<int>(frame.width),
                              static_cast<int>(frame.height));
  }
}

// The scroll area's viewport gives the width and the containing height.
bool HiddenViewsPaneView::eventFilter(QObject* watched, QEvent* event) {
  // QScrollArea::setWidget makes the viewport this widget's parent, so the test lets through the
  // viewport's own resizes. The event is passed on afterwards and not consumed.
  if (event->type() == QEvent::Resize && watched == parent()) {
    const auto* viewport = static_cast<QWidget*>(watched);
    setFrame(viewport->width(), viewport->height());
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tessivane
