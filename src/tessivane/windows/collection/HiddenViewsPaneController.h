// HiddenViewsPaneController - the hidden views pane of a collection window: one framed thumbnail
// per hidden pane of the window's grid, which it observes ("hiddenViewControllers"). A box is known
// by the pane its image view targets: a change adds the boxes of newly hidden panes at the end and
// removes those of panes no longer hidden (or gone), leaving the others untouched. A click on a
// thumbnail shows its pane again ("showView:"); an Option-click shows it and hides the panes not
// related to it ("showViewFocussed:"). Boxes it did not make are left alone.
//
// Opened, the pane points the window's assistant at its own help; closed, back at the grid's
// active pane. Main thread.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include "platform/observe/Subscription.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/ui/rules/AssistantInfoSource.h"
#include "tessivane/windows/collection/ClickableImageView.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/collection/HiddenViewsPaneView.h"

class QFrame;
class QScrollArea;
class QWidget;

namespace tessivane {

class AssistantViewController;
class DelayedTaskScheduler;
class DisplayPane;

class HiddenViewsPaneController : public QObject, public AssistantInfoSource {
public:
  static constexpr std::string_view helpRegion = "Hidden Views Pane";
  static constexpr int thumbnailTag = 1;

  HiddenViewsPaneController();
  ~HiddenViewsPaneController() override;

  // The scroll area to place in the split view, made on the first call (owned here until placed).
  QScrollArea* view();
  HiddenViewsPaneView* paneView();

  DataCollectionGraphicsViewController* representedObject() const { return grid_; }
  // Follows grid's hidden panes (nullptr: none) and shows them at once.
  void setRepresentedObject(DataCollectionGraphicsViewController* grid);
  // The window's assistant, pointed at this pane while it is open (nullptr: none).
  void setAssistant(AssistantViewController* assistant) { assistant_ = assistant; }

  // Makes the boxes match managers (none: every box made here goes).
  void setUpSubviewsWith(const PaneGridHost::Managers* managers);
  void viewWillShow();
  void viewWillClose();

  const std::vector<AssistantEntry>& assistantInfo() const override { return assistantInfo_; }
  // The thumbnails' clock and timers (tests); scheduler must outlive the pane.
  void setClickTiming(ClickableImageView::Clock clock, DelayedTaskScheduler* scheduler);

  // The image view of a box made here, or nullptr.
  static ClickableImageView* imageViewOf(const QFrame& box);

private:
  void generateAssistantInfo();
  QFrame* makeBox(DisplayPane& pane, double side);

  QPointer<DataCollectionGraphicsViewController> grid_;
  AssistantViewController* assistant_ = nullptr;
  Subscription hiddenObservation_;
  std::vector<AssistantEntry> assistantInfo_;
  QPointer<QScrollArea> scrollArea_;
  QPointer<HiddenViewsPaneView> paneView_;
  ClickableImageView::Clock clock_;
  DelayedTaskScheduler* scheduler_ = nullptr;
};

}  // namespace tessivane
