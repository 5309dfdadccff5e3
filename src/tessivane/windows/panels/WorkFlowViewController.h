// WorkFlowViewController - shows a work flow in the work flow panel: the bold title, the info text
// (read-only), the level view in its container, and the Continue and Cancel buttons that send the
// work flow's actions. It lays out the info text and the container by the panel's rules each time
// the text or the level view changes. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/observe/Subscription.h"
#include "tessivane/application/WorkFlow.h"

class QLabel;
class QTextEdit;
class QWidget;

namespace tessivane {

class WorkFlowViewController final : public WorkFlowPresenter {
public:
  // The view is made a child of parent; without one the controller owns it.
  explicit WorkFlowViewController(QWidget* parent = nullptr);
  ~WorkFlowViewController() override;

  QWidget* view() const { return view_; }
  const std::shared_ptr<WorkFlow>& representedObject() const { return workFlow_; }
  // Attaches workFlow (before the previous one is detached, which removes its level view).
  void setRepresentedObject(std::shared_ptr<WorkFlow> workFlow);

  QWidget* flowLevelView() const { return levelView_; }
  std::optional<WorkFlowLevelView> flowLevelViewKind() const { return levelViewKind_; }
  QTextEdit* infoTextView() const { return infoText_; }
  QWidget* flowLevelViewContainer() const { return container_; }

  // Asked to close the panel (Cancel); the panel's owner answers it.
  void setPanelCloser(std::function<void()> closer) { panelCloser_ = std::move(closer); }

  void setFlowLevelView(std::optional<WorkFlowLevelView> view) override;
  void setNeedsLayout() override;
  void closePanelAndDetach() override;

private:
  void showTitle();
  void showInfoText();

  std::unique_ptr<QWidget> ownedView_;
  QWidget* view_ = nullptr;
  QLabel* header_ = nullptr;
  QTextEdit* infoText_ = nullptr;
  QWidget* container_ = nullptr;
  QWidget* levelView_ = nullptr;
  std::optional<WorkFlowLevelView> levelViewKind_;
  std::shared_ptr<WorkFlow> workFlow_;
  Subscription titleChanges_;
  Subscription infoTextChanges_;
  std::function<void()> panelCloser_;
};

}  // namespace tessivane
