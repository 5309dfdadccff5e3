// ViewBox - the part of a collection or library window that shows the view of one presented
// controller (the list or the pane grid of what the window shows), filling the box with it, and
// writes the help for that view, which it hands to the assistant of its window.
//
// The box shows at most one view; the views it stops showing are taken out of it and left to their
// controllers. Main thread.
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>
#include <vector>

#include "tessivane/ui/rules/AssistantInfoSource.h"

class QStackedLayout;

namespace tessivane {

class PresentedViewController;

class ViewBox final : public QWidget, public AssistantInfoSource {
public:
  explicit ViewBox(QWidget* parent = nullptr);

  PresentedViewController* presentedViewController() const { return presented_; }
  // Shows controller's view in place of the one shown (nothing for the controller presented; only
  // kept when its view is already shown). nullptr shows nothing.
  void setPresentedViewController(PresentedViewController* controller);
  // The view shown, or nullptr.
  QWidget* shownView() const;

  // The help last written; empty at first.
  const std::vector<AssistantEntry>& assistantInfo() const override { return assistantInfo_; }
  // Writes the help for the presented controller's view, keeps and answers it; without a presented
  // controller answers none and keeps the help as it was.
  std::vector<AssistantEntry> generateAssistantInfoText();
  // Writes the help, then makes the box what the assistant of its window shows.
  void updateAssistantInfo();

private:
  QStackedLayout* layout_;
  PresentedViewController* presented_ = nullptr;
  std::vector<AssistantEntry> assistantInfo_;
};

}  // namespace tessivane
