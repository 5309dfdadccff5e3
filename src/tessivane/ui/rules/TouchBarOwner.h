// TouchBarOwner - an object that offers a bar on the touch strip (a pane, a window's content) and
// makes its items: those of its bar and of every bar nested in them.
//
// The bar is made on the first request and kept until the owner discards it, when the state it
// shows changes (a pane's zoom begins or ends); the next request makes a new bar and the strip asks
// for new items, which show the new state. Items are made afresh on each request; nothing is kept.
// Observers hear each discard, and the end of the owner. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/observe/Subscription.h"
#include "tessivane/ui/rules/TouchBar.h"

namespace tessivane {

class Observable;

class TouchBarOwner {
public:
  TouchBarOwner();
  virtual ~TouchBarOwner();
  TouchBarOwner(const TouchBarOwner&) = delete;
  TouchBarOwner& operator=(const TouchBarOwner&) = delete;

  // The owner's bar, made now when there is none; none when the owner offers no bar.
  const std::optional<TouchBar>& touchBar();
  // Whether a bar is made and not yet discarded.
  bool hasTouchBar() const { return made_; }
  // Drops the bar (the platform's "set the touch bar to none"); observers hear it.
  void discardTouchBar();

  // The item for identifier, asked for by bar (the owner's bar or one nested in its items); none
  // for an identifier the owner does not know.
  virtual std::optional<TouchBarItem> touchBarMakeItemForIdentifier(const TouchBar& bar, std::string_view identifier) = 0;

  // Calls handler after each discard and when the owner ends.
  Subscription observeTouchBar(std::function<void()> handler);
  // Expires when the owner ends: what holds the owner's items checks it before sending.
  std::weak_ptr<const void> touchBarLifetime() const { return lifetime_; }

protected:
  virtual std::optional<TouchBar> makeTouchBar() = 0;

private:
  std::optional<TouchBar> bar_;
  bool made_ = false;
  std::shared_ptr<const int> lifetime_;
  std::unique_ptr<Observable> changes_;
};

}  // namespace tessivane
