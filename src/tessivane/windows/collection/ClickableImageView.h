// ClickableImageView - an image shown scaled down to fit (never up) that sends an action on a single
// left click: the action to its target, or with the logical Option key held the alternate action
// (to the alternate target when one is set). A single click waits 0.2 s for a second press, which
// cancels its action (the start of a double click); presses of another click count go on to the
// label's own handling, as does every press while clicks are not active. Its tool tip shows only
// while "displayInfoMessages" is set.
//
// The clock and the timers are injected: tests press, move the clock and run the timers. Main
// thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtWidgets/QLabel>

#include "tessivane/displays/framework/rules/ClickCounter.h"
#include "tessivane/ui/rules/DelayedSingleClick.h"

namespace tessivane {

class DelayedTaskScheduler;

class ClickableImageView : public QLabel {
public:
  // The alternate action that stands for none: an Option-click then sends the plain action.
  static constexpr std::string_view noAlternateAction = "self";
  // Seconds, never going back.
  using Clock = std::function<double()>;

  explicit ClickableImageView(QWidget* parent = nullptr);
  ~ClickableImageView() override;

  const QImage& image() const { return image_; }
  void setImage(QImage image);

  // The target answers the actions along its responder chain (a Responder, such as a pane).
  QObject* target() const { return target_; }
  void setTarget(QObject* target) { target_ = target; }
  const std::string& action() const { return action_; }
  void setAction(std::string_view selector);
  const std::string& alternateAction() const { return alternateAction_; }
  void setAlternateAction(std::string_view selector);
  // nullptr: the alternate action goes to the target.
  QObject* alternateTarget() const { return alternateTarget_; }
  void setAlternateTarget(QObject* target) { alternateTarget_ = target; }
  bool activateClick() const { return activateClick_; }
  void setActivateClick(bool active) { activateClick_ = active; }

  void setClock(Clock clock) { clock_ = std::move(clock); }
  // scheduler must outlive the view; nullptr goes back to the event loop's timers.
  void setScheduler(DelayedTaskScheduler* scheduler) { scheduler_ = scheduler; }

protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void press(QMouseEvent* event);
  void armTimer();
  void timerFired();
  void sendClickAction();
  void showScaledImage();

  QImage image_;
  QPointer<QObject> target_;
  QPointer<QObject> alternateTarget_;
  std::string action_;
  std::string alternateAction_{noAlternateAction};
  bool activateClick_ = true;
  bool optionHeld_ = false;
  Clock clock_;
  DelayedTaskScheduler* scheduler_ = nullptr;
  std::unique_ptr<DelayedTaskScheduler> ownScheduler_;
  ClickCounter clickCounter_;
  DelayedSingleClick singleClick_;
};

}  // namespace tessivane
