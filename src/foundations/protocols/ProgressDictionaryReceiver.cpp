// ProgressDictionaryReceiver - a service's progress, shown in the application's window.
#include "foundations/protocols/ProgressDictionaryReceiver.h"

#include <utility>

#include "foundations/protocols/ProgressDictionary.h"
#include "platform/progress/ProgressManager.h"

namespace tessivane {

// Turns open, update and close calls into events that one coalescer queues, merges and hands to
// deliver, which alone changes the window. The window pointer is shared between deliver and
// callers of window(), so it is read and replaced under windowMutex_, while the work on the window
// itself runs outside that lock. Construction takes two steps, because the coalescer's callback
// needs a pointer to a receiver that already exists.
std::shared_ptr<ProgressDictionaryReceiver> ProgressDictionaryReceiver::make(ProgressCoalescer::Schedule schedule,
                                                                             WindowFactory makeWindow,
                                                                             std::function<void()> cancelAction) {
  std::shared_ptr<ProgressDictionaryReceiver> receiver(
      new ProgressDictionaryReceiver(std::move(makeWindow), std::move(cancelAction)));
  // The receiver owns the coalescer, which holds this callback; a shared pointer here would close
  // a cycle and keep both alive. Events that arrive after the receiver is gone are dropped.
  std::weak_ptr<ProgressDictionaryReceiver> weak = receiver;
  receiver->coalescer_ = ProgressCoalescer::make(ProgressDictionary::coalescingRules(), std::move(schedule),
                                                 [weak](const ProgressEvent& event) {
                                                   if (auto self = weak.lock()) self->deliver(event);
                                                 });
  return receiver;
}

// Leaves coalescer_ null. Only make may construct a receiver, since it sets that field before
// anyone can call open, update or close, which use it unchecked.
ProgressDictionaryReceiver::ProgressDictionaryReceiver(WindowFactory makeWindow, std::function<void()> cancelAction)
    : makeWindow_(std::move(makeWindow)), cancelAction_(std::move(cancelAction)) {}

void ProgressDictionaryReceiver::open() { coalescer_->add(ProgressEvent{ProgressEvent::Kind::open, {}}); }

void ProgressDictionaryReceiver::update(Value::Dictionary values) {
  coalescer_->add(ProgressEvent{ProgressEvent::Kind::update, std::move(values)});
}

void ProgressDictionaryReceiver::close() { coalescer_->add(ProgressEvent{ProgressEvent::Kind::close, {}}); }

void ProgressDictionaryReceiver::waitUntilApplied() { coalescer_->waitUntilDelivered(); }

std::shared_ptr<ProgressManager> ProgressDictionaryReceiver::window() const {
  std::lock_guard lock(windowMutex_);
  return window_;
}

void ProgressDictionaryReceiver::deliver(const ProgressEvent& event) {
  switch (event.kind) {
    case ProgressEvent::Kind::open: {
      std::shared_ptr<ProgressManager> window = makeWindow_();
      // The window is set up before it is stored, so window() can't return one without its opening
      // message. A null from the factory is stored as well: the older window still closes, and
      // later updates find none.
      if (window) {
        window->setMessageText(std::string(openingMessage));
        window->setMaximumIndicatorValue(0);
        window->showWindow();
      }
      // Carries the old window out of the locked block, so that closeWindow runs without the
      // mutex, which is not recursive and which window() takes too.
      std::shared_ptr<ProgressManager> replaced;
      {
        std::lock_guard lock(windowMutex_);
        replaced = std::exchange(window_, std::move(window));
      }
      // A window replaced by a second open would otherwise stay on the screen for good.
      if (replaced) replaced->closeWindow();
      return;
    }
    case ProgressEvent::Kind::update: {
      // The local copy keeps the window alive while the update is applied, without holding the
      // lock.
      std::shared_ptr<ProgressManager> window = this->window();
      if (window) ProgressDictionary::apply(event.values, *window, cancelAction_);
      return;
    }
    case ProgressEvent::Kind::close: {
      std::shared_ptr<ProgressManager> window;
      {
        std::lock_guard lock(windowMutex_);
        // Emptying the field under the lock makes a second close find null and do nothing.
        window = std::move(window_);
        window_.reset();
      }
      if (window) window->closeWindow();
      return;
    }
  }
}

}  // namespace tessivane
