/*
 * Makes a bar on demand, remembering even the answer that there is none, and announces its end.
 */
#include "tessivane/ui/rules/TouchBarOwner.h"

#include "platform/observe/Observable.h"

namespace tessivane {

namespace {
constexpr std::string_view touchBarKey = "touchBar";
}  // namespace

TouchBarOwner::TouchBarOwner() : lifetime_(std::make_shared<const int>(0)), changes_(std::make_unique<Observable>()) {}

TouchBarOwner::~TouchBarOwner() {
  // Expires the lifetime first, so handlers called next already see the owner as gone.
  lifetime_.reset();
  changes_->didChangeValueForKey(touchBarKey);
}

const std::optional<TouchBar>& TouchBarOwner::touchBar() {
  if (!made_) {
    bar_ = makeTouchBar();
    made_ = true;
  }
  return bar_;
}

void TouchBarOwner::discardTouchBar() {
  bar_.reset();
  // Cleared before observers are told, so a handler asking for the bar gets a new one.
  made_ = false;
  changes_->didChangeValueForKey(touchBarKey);
}

Subscription TouchBarOwner::observeTouchBar(std::function<void()> handler) {
  return changes_->observe(std::string(touchBarKey), [handler = std::move(handler)](const Change&) { handler(); });
}

}  // namespace tessivane
