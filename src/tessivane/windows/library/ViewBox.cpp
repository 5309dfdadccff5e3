// ViewBox - the host of a window's list or pane grid.
#include "tessivane/windows/library/ViewBox.h"

#include <QtWidgets/QStackedLayout>

#include "tessivane/ui/ModifierMap.h"
#include "tessivane/windows/library/AssistantViewController.h"
#include "tessivane/windows/library/PresentedViewController.h"
#include "tessivane/windows/library/UtilityViewController.h"
#include "tessivane/windows/library/WindowContent.h"
#include "tessivane/windows/library/rules/ViewBoxHelp.h"

namespace tessivane {

ViewBox::ViewBox(QWidget* parent) : QWidget(parent), layout_(new QStackedLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  // StackOne shows only the current widget of the stack.
  layout_->setStackingMode(QStackedLayout::StackOne);
}

QWidget* ViewBox::shownView() const {
  // Index 0 is enough, since setPresentedViewController removes the old view before it adds
  // another.
  return layout_->count() > 0 ? layout_->widget(0) : nullptr;
}

void ViewBox::setPresentedViewController(PresentedViewController* controller) {
  if (controller == presented_) return;
  QWidget* view = controller != nullptr ? controller->presentedView() : nullptr;
  QWidget* shown = shownView();
  // removeWidget takes the view out of the layout but leaves it a child of the box. Clearing the
  // parent keeps the box from deleting it later and returns it to its controller.
  if (shown != nullptr && shown != view) {
    layout_->removeWidget(shown);
    shown->hide();
    shown->setParent(nullptr);
  }
  // When two controllers share one view, neither branch runs and only presented_ changes.
  if (view != nullptr && view != shown) {
    layout_->addWidget(view);
    layout_->setCurrentWidget(view);
    view->show();
  }
  presented_ = controller;
}

std::vector<AssistantEntry> ViewBox::generateAssistantInfoText() {
  if (presented_ == nullptr) return {};
  const HelpKeyNames keys{.command = ModifierMap::keyNameOfCommand().toStdString(),
                          .option = ModifierMap::keyNameOfOption().toStdString()};
  // The controller's nibName selects the help text, and the key names are filled in for the
  // current platform's command and option keys.
  assistantInfo_ = ViewBoxHelp::assistantInfo(presented_->nibName(), keys);
  return assistantInfo_;
}

void ViewBox::updateAssistantInfo() {
  // Runs first, so that the assistant is handed a box whose assistantInfo() is already up to date.
  // The text is kept even when the box is in no window with a utility pane.
  generateAssistantInfoText();
  WindowContent* content = WindowContent::ofWidget(this);
  UtilityViewController* utility = content != nullptr ? content->utilityViewController() : nullptr;
  if (utility != nullptr) utility->assistantViewController().setRepresentedObject(this);
}

}  // namespace tessivane
