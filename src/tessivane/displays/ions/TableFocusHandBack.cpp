/*
 * Gives keyboard focus back to a pane's table by polling on a timer until the focus rules in
 * FocusHandBack decide. start() sets the timer going, and each tick asks target_ again for pane
 * and table, then waits, settles or gives up. Both final outcomes drop the timer, so running() is
 * true only while a decision is pending.
 */
#include "tessivane/displays/ions/TableFocusHandBack.h"

#include <cstdint>
#include <optional>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/PaneGridHost.h"

namespace tessivane {

TableFocusHandBack::~TableFocusHandBack() { delete timer_.data(); }

bool TableFocusHandBack::running() const { return timer_ != nullptr; }

void TableFocusHandBack::start() {
  steps_.restart();
  if (timer_ != nullptr) return;  // one hand-back per pane: the running one starts over
  auto* timer = new QTimer();
  timer->setInterval(FocusHandBack::tickMilliseconds);
  // The timer goes with this hand-back, so its ticks never outlive it.
  QObject::connect(timer, &QTimer::timeout, timer, [this] { tick(); });
  timer_ = timer;
  timer->start();
}

void TableFocusHandBack::tick() {
  const Target target = target_();
  DisplayPane* pane = target.pane;
  // A pane that is its own window is not embedded in one yet or any more, so the hand-back is
  // given up.
  const bool inWindow = pane != nullptr && pane->window() != pane && pane->isVisible();
  QWidget* focus = inWindow ? QApplication::focusWidget() : nullptr;
  const FocusHandBack::Step step =
      inWindow ? steps_.tick(focus != nullptr ? std::optional<std::uintptr_t>(reinterpret_cast<std::uintptr_t>(focus))
                                              : std::nullopt)
               : FocusHandBack::Step::giveUp;
  if (step == FocusHandBack::Step::wait) return;
  if (step == FocusHandBack::Step::settle) {
    if (PaneGridHost* host = pane->gridHost()) host->setActiveView(pane);
    if (target.table != nullptr && target.table->focusPolicy() != Qt::NoFocus) target.table->setFocus(Qt::OtherFocusReason);
  }
  if (timer_ != nullptr) {
    timer_->stop();
    // Deferred because this code runs inside the timer's own signal.
    timer_->deleteLater();
  }
  timer_ = nullptr;
}

}  // namespace tessivane
