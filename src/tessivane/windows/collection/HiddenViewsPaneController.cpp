/*
 * Keeps a column of clickable thumbnails in step with the hidden panes of a grid. Setting the grid
 * starts an observation of its hidden controllers, and each change passes the current list to
 * setUpSubviewsWith, which compares it with the boxes present and removes or adds the difference.
 * The widgets are made on the first call of view(), and a grid set earlier is caught up with
 * there. The pane view reports opening and closing, on which the assistant is pointed here or back
 * at the grid's active view.
 */
#include "tessivane/windows/collection/HiddenViewsPaneController.h"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

#include <QtWidgets/QFrame>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include "platform/core/Log.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/collection/HiddenViewsPaneView.h"
#include "tessivane/windows/collection/rules/HiddenViewsColumn.h"
#include "tessivane/windows/library/AssistantViewController.h"

namespace tessivane {

namespace {

// Marks the boxes made here; the others are left alone.
constexpr const char* madeHereProperty = "hiddenPaneThumbnail";
// Applied on all four sides, so a box of 100 by 100 leaves at most 80 by 80 for its image.
constexpr int boxContentMargin = 10;

QString thumbnailToolTip() {
  return QStringLiteral("Click shows the view.\r") + ModifierMap::keyNameOfOption() +
         QStringLiteral(" Click shows this view and hides unrelated views.");
}

}  // namespace

HiddenViewsPaneController::HiddenViewsPaneController() { generateAssistantInfo(); }

HiddenViewsPaneController::~HiddenViewsPaneController() {
  // The observation's callback captures this, so it is cancelled before anything else is taken
  // down.
  hiddenObservation_.cancel();
  // The assistant holds a pointer to this object. It is cleared only if it still points here, so
  // that help which has since moved to another source stays.
  if (assistant_ != nullptr && assistant_->representedObject() == this) assistant_->setRepresentedObject(nullptr);
  // The QPointer is null if the widget that took the scroll area in has already deleted it, and
  // deleting null does nothing.
  delete scrollArea_.data();
}

void HiddenViewsPaneController::generateAssistantInfo() {
  const std::string option = ModifierMap::keyNameOfOption().toStdString();
  assistantInfo_ = {
      {std::string(helpRegion), "Mouse click onto a view", "Redisplays the view in the main window"},
      {std::string(helpRegion), option + " mouse click onto a view", "Redisplays the view and hides unrelated views"},
  };
}

QScrollArea* HiddenViewsPaneController::view() {
  if (scrollArea_ != nullptr) return scrollArea_;
  scrollArea_ = new QScrollArea;
  scrollArea_->setObjectName(QStringLiteral("hiddenViewsPane"));
  scrollArea_->setFrameShape(QFrame::NoFrame);
  scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The pane view sets its own size in layoutBoxes; a resizable scroll area would overrule it.
  scrollArea_->setWidgetResizable(false);
  // The split view may narrow it to nothing, as it does the plain panes beside it.
  scrollArea_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  paneView_ = new HiddenViewsPaneView(this);
  scrollArea_->setWidget(paneView_);
  // The filter tells the pane view of later resizes only, so the viewport's present size is handed
  // over by the setFrame call that follows.
  scrollArea_->viewport()->installEventFilter(paneView_);
  paneView_->setFrame(scrollArea_->viewport()->width(), scrollArea_->viewport()->height());
  // A grid set before this point produced no boxes, because setUpSubviewsWith returns while there
  // is no pane view. They are made now.
  if (grid_ != nullptr) {
    const PaneGridHost::Managers hidden = grid_->hiddenViewControllers();
    setUpSubviewsWith(&hidden);
  }
  return scrollArea_;
}

HiddenViewsPaneView* HiddenViewsPaneController::paneView() {
  view();
  return paneView_;
}

void HiddenViewsPaneController::setRepresentedObject(DataCollectionGraphicsViewController* grid) {
  // The old observation ends before grid_ changes, so a change in the former grid can no longer
  // alter the boxes.
  hiddenObservation_.cancel();
  grid_ = grid;
  if (grid == nullptr) {
    setUpSubviewsWith(nullptr);
    return;
  }
  QPointer<DataCollectionGraphicsViewController> observed(grid);
  hiddenObservation_ = grid->observe(std::string(DataCollectionGraphicsViewController::hiddenViewControllersKey), [this, observed](const Change&) {
    if (observed == nullptr) return;
    const PaneGridHost::Managers hidden = observed->hiddenViewControllers();
    setUpSubviewsWith(&hidden);
  });
  // The callback serves later changes; the panes hidden already are taken over here.
  const PaneGridHost::Managers hidden = grid->hiddenViewControllers();
  setUpSubviewsWith(&hidden);
}

void HiddenViewsPaneController::setClickTiming(ClickableImageView::Clock clock, DelayedTaskScheduler* scheduler) {
  // makeBox reads both values, so they apply to boxes made from now on and not to those already
  // standing.
  clock_ = std::move(clock);
  scheduler_ = scheduler;
}

ClickableImageView* HiddenViewsPaneController::imageViewOf(const QFrame& box) {
  if (!box.property(madeHereProperty).toBool()) return nullptr;
  return box.findChild<ClickableImageView*>(QString(), Qt::FindDirectChildrenOnly);
}

void HiddenViewsPaneController::setUpSubviewsWith(const PaneGridHost::Managers* managers) {
  if (paneView_ == nullptr) return;  // the boxes are made with the view
  // Works in two passes over the panes' views. With boxes for A and B and managers for B and C,
  // the first pass deletes A's box and notes B as shown, and the second adds a box for C after
  // B's.
  std::vector<DisplayPane*> wanted;
  if (managers != nullptr)
    for (const auto& manager : *managers) {
      if (manager == nullptr) continue;
      // One pane whose view cannot be made is logged and passed over, and the others still get
      // their thumbnails.
      try {
        wanted.push_back(manager->view());
      } catch (const std::exception& failure) {
        logError(windowsLogCategory, fmt::format("A hidden pane gets no thumbnail: {}", failure.what()));
      }
    }
  std::vector<QObject*> shown;
  // boxes() returns a list of its own, so removing a box inside the loop does not disturb the
  // iteration.
  for (QFrame* box : paneView_->boxes()) {
    const ClickableImageView* image = imageViewOf(*box);
    if (image == nullptr) continue;
    QObject* target = image->target();
    // A box of a pane that is gone goes too.
    if (target == nullptr || std::find(wanted.begin(), wanted.end(), target) == wanted.end()) {
      paneView_->removeBox(box);
      continue;
    }
    shown.push_back(target);
  }
  const double side = HiddenViewsColumn::thumbnailSide(paneView_->width());
  for (DisplayPane* pane : wanted)
    if (std::find(shown.begin(), shown.end(), pane) == shown.end()) paneView_->addBox(makeBox(*pane, side));
}

QFrame* HiddenViewsPaneController::makeBox(DisplayPane& pane, double side) {
  auto* box = new QFrame;
  box->setProperty(madeHereProperty, true);
  box->setFrameStyle(QFrame::Box | QFrame::Plain);
  box->setLineWidth(1);
  box->setGeometry(0, 0, static_cast<int>(side), static_cast<int>(side));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(boxContentMargin, boxContentMargin, boxContentMargin, boxContentMargin);
  auto* image = new ClickableImageView(box);
  image->setToolTip(thumbnailToolTip());
  // The picture is taken once, when the box is made: a box that stays through later changes keeps
  // its old picture. A pane without a manager gets a null image.
  const DisplayPane_DisplayManager* manager = pane.displayManager();
  image->setImage(manager != nullptr ? manager->imageRepresentation() : QImage());
  image->setProperty("tag", thumbnailTag);
  image->setActivateClick(true);
  // The target receives the click and is also the key by which setUpSubviewsWith recognises the
  // box.
  image->setTarget(&pane);
  image->setAction(DisplayPane::showViewSelector);
  image->setAlternateAction(DisplayPane::showViewFocussedSelector);
  if (clock_) image->setClock(clock_);
  image->setScheduler(scheduler_);
  layout->addWidget(image);
  return box;
}

void HiddenViewsPaneController::viewWillShow() {
  if (assistant_ != nullptr) assistant_->setRepresentedObject(this);
}

void HiddenViewsPaneController::viewWillClose() {
  if (assistant_ == nullptr) return;
  // Without a grid, or with no active pane in it, the assistant is left without a represented
  // object.
  assistant_->setRepresentedObject(grid_ != nullptr ? grid_->activeView() : nullptr);
}

}  // namespace tessivane
