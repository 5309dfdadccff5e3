/*
 * Links a work flow to the widgets of its panel in both directions. Button clicks are passed to
 * the flow; the flow answers through the presenter methods, which swap the level view and redo the
 * layout, and through two subscriptions that refresh the title and the info text.
 * setRepresentedObject() is where flows are attached and detached, and the other methods read
 * workFlow_ and cope with it being null. Layout is done at once by setting fixed sizes, not
 * deferred to a later pass.
 */
#include "tessivane/windows/panels/WorkFlowViewController.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>
#include <cmath>
#include <utility>

#include "tessivane/drawing/TextRunLayout.h"
#include "tessivane/ui/AttributedTextDocument.h"
#include "tessivane/windows/panels/WorkFlowLevelViews.h"
#include "tessivane/windows/panels/rules/WorkFlowViewLayout.h"

namespace tessivane {
namespace {

// Measures the text unwrapped for the layout rules. Text without runs keeps the default metrics,
// text with runs but no width counts as empty, and the font size is taken from the last run.
InfoTextMetrics metricsOf(const AttributedText& text) {
  InfoTextMetrics metrics;
  if (text.runs().empty()) return metrics;
  const QSizeF oneLine = TextRunLayout(text).size();
  metrics.empty = oneLine.width() <= 0.0;
  metrics.oneLine = {oneLine.width(), oneLine.height()};
  metrics.lastCharacterPointSize = TextRunLayout::fontFor(text.runs().back().attributes).pixelSize();
  return metrics;
}

}  // namespace

WorkFlowViewController::WorkFlowViewController(QWidget* parent) {
  // Exactly one owner exists: the parent widget if there is one, otherwise ownedView_. Storing a
  // parented view in ownedView_ as well would delete it twice.
  if (parent == nullptr) ownedView_ = std::make_unique<QWidget>();
  view_ = parent != nullptr ? new QWidget(parent) : ownedView_.get();
  auto* layout = new QVBoxLayout(view_);
  header_ = new QLabel(view_);
  header_->setObjectName("workFlowHeader");
  header_->setAlignment(Qt::AlignCenter);
  QFont bold = TextRunLayout::fontFor(WorkFlow::headerTextAttributes());
  header_->setFont(bold);
  infoText_ = new QTextEdit(view_);
  infoText_->setObjectName("workFlowInfoText");
  infoText_->setReadOnly(!WorkFlow::infoTextIsEditable);
  infoText_->setFrameShape(QFrame::NoFrame);
  infoText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  infoText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The document's own margin would take room from the fixed size that setNeedsLayout() gives the
  // text view.
  infoText_->document()->setDocumentMargin(0);
  container_ = new QWidget(view_);
  container_->setObjectName("flowLevelViewContainer");
  auto* buttons = new QHBoxLayout;
  auto* cancel = new QPushButton("Cancel", view_);
  cancel->setObjectName("cancelWorkFlow");
  auto* next = new QPushButton("Continue", view_);
  next->setObjectName("doWorkFlowLevelAction");
  next->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(next);
  layout->addWidget(header_);
  layout->addWidget(infoText_);
  layout->addWidget(container_);
  layout->addLayout(buttons);
  QObject::connect(next, &QPushButton::clicked, view_, [this] {
    // The local shared_ptr keeps the flow alive during the call, because the action may detach it
    // and so clear workFlow_.
    if (std::shared_ptr<WorkFlow> shown = workFlow_) shown->doWorkFlowLevelAction();
  });
  QObject::connect(cancel, &QPushButton::clicked, view_, [this] {
    if (std::shared_ptr<WorkFlow> shown = workFlow_) shown->cancelWorkFlow();
  });
  setNeedsLayout();
}

WorkFlowViewController::~WorkFlowViewController() {
  // The flow can outlive this controller, so it must not keep a pointer to it.
  if (workFlow_) workFlow_->setWorkFlowViewController(nullptr);
}

void WorkFlowViewController::setRepresentedObject(std::shared_ptr<WorkFlow> workFlow) {
  if (workFlow == workFlow_) return;
  // The previous flow is held here until it has been detached below; without this, replacing
  // workFlow_ could destroy it too early.
  std::shared_ptr<WorkFlow> previous = std::exchange(workFlow_, std::move(workFlow));
  titleChanges_.cancel();
  infoTextChanges_.cancel();
  if (workFlow_) {
    workFlow_->setWorkFlowViewController(this);
    titleChanges_ = workFlow_->observe("title", [this](const Change&) { showTitle(); });
    infoTextChanges_ = workFlow_->observe("currentInfoText", [this](const Change&) { showInfoText(); });
  }
  if (previous) previous->setWorkFlowViewController(nullptr);
  // Shown directly so that the current values appear without waiting for a change; with no flow
  // this blanks both.
  showTitle();
  showInfoText();
}

void WorkFlowViewController::showTitle() {
  header_->setText(workFlow_ ? QString::fromStdString(workFlow_->title()) : QString());
}

void WorkFlowViewController::showInfoText() {
  setDocumentText(*infoText_->document(), workFlow_ ? workFlow_->currentInfoText() : AttributedText());
}

void WorkFlowViewController::setFlowLevelView(std::optional<WorkFlowLevelView> view) {
  // Nothing to do if the kind is the same and a view exists exactly when one is wanted. If
  // building a kind gave nullptr earlier, the second test fails and a repeated request tries
  // again.
  if (view == levelViewKind_ && (levelView_ != nullptr) == view.has_value()) return;
  levelViewKind_ = view;
  if (levelView_ != nullptr) {
    levelView_->hide();
    // Deletion waits for the event loop, since the request may come from a signal of a widget
    // inside this view. Hiding it makes it disappear at once.
    levelView_->deleteLater();
    levelView_ = nullptr;
  }
  if (view && workFlow_) {
    levelView_ = makeWorkFlowLevelView(*view, *workFlow_);
    if (levelView_ != nullptr) {
      levelView_->setParent(container_);
      // setParent() hides a widget, so it has to be shown again.
      levelView_->show();
    }
  }
  setNeedsLayout();
}

void WorkFlowViewController::setNeedsLayout() {
  std::optional<PanelSize> levelSize;
  if (levelView_ != nullptr) levelSize = PanelSize{double(levelView_->width()), double(levelView_->height())};
  const WorkFlowViewLayout layout =
      workFlowViewLayout(levelSize, metricsOf(workFlow_ ? workFlow_->currentInfoText() : AttributedText()));
  // The height is rounded up so the last line is not cut off: 31.2 becomes 32.
  infoText_->setFixedSize(int(layout.infoText.width), int(std::ceil(layout.infoText.height)));
  container_->setFixedSize(int(layout.levelContainer.width), int(layout.levelContainer.height));
  // Must follow the resizing of the container, whose rectangle it copies. The next call then reads
  // this pinned size back as the level view's size.
  if (layout.pinsLevelView && levelView_ != nullptr) levelView_->setGeometry(container_->rect());
}

void WorkFlowViewController::closePanelAndDetach() {
  if (panelCloser_) panelCloser_();
  setRepresentedObject(nullptr);
}

}  // namespace tessivane
