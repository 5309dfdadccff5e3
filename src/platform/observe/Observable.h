// Observable - will/did-change notifications per key for an object, with dependent keys.
//
// A class derives from Observable, brackets each change of an observable property with
// willChangeValueForKey() and didChangeValueForKey(), and names the keys a derived value depends
// on in keysAffectingValueForKey(); observers of the derived key then hear changes of those keys
// too. An object without observers costs one null pointer and a check per change.
//
// Threading: observe() and the change calls are made on the object's own thread (for a stored
// object, its context's queue); handlers run there, synchronously. A subscription may end on any
// thread, also inside a handler, and may outlive the object.
// Copies start without observers: observers watch one object, not its value.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/observe/Subscription.h"

namespace tessivane {

enum class ChangeKind { setting, insertion, removal };

struct Change {
  std::string_view observedKey;  // the key the observer asked for
  std::string_view changedKey;   // the key that changed: observedKey or one it depends on
  ChangeKind kind = ChangeKind::setting;
  bool isPrior = false;  // true before the change (will change), false after it
  std::span<const std::size_t> indexes;  // positions inserted or removed in an ordered value
};

class Observable {
public:
  using Handler = std::function<void(const Change&)>;

  Observable() noexcept = default;
  Observable(const Observable&) noexcept {}
  Observable& operator=(const Observable&) noexcept { return *this; }
  virtual ~Observable();

  // Calls handler after each change of key (and, with notifyBeforeChange, also before it)
  // until the subscription ends.
  Subscription observe(std::string key, Handler handler, bool notifyBeforeChange = false);

  void willChangeValueForKey(std::string_view key, ChangeKind kind = ChangeKind::setting,
                             std::span<const std::size_t> indexes = {});
  void didChangeValueForKey(std::string_view key, ChangeKind kind = ChangeKind::setting,
                            std::span<const std::size_t> indexes = {});

  bool hasObservers() const;

protected:
  // The keys whose changes change the value of key; the default has none. Followed transitively.
  virtual std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const;

private:
  struct KeyObserver;
  struct Registry;

  void notify(const Change& change);
  bool affects(std::string_view changedKey, std::string_view observedKey, int depth) const;

  std::shared_ptr<Registry> registry_;
};

}  // namespace tessivane
