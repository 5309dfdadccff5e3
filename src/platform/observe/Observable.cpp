// Observable - will/did-change notifications per key for an object, with dependent keys.
#include "platform/observe/Observable.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace tessivane {
namespace {

// Dependency chains longer than this are cycles or mistakes.
constexpr int maxDependencyDepth = 8;

}  // namespace

// Keeps observers per object in a registry made at the first observe(), and calls them
// synchronously before and after a change. A change reaches an observer if its key is the changed
// one or depends on it through other keys. Delivery works on a copy of the list and a shared hold
// on the registry, so handlers may end subscriptions or destroy the object.
struct Observable::KeyObserver {
  std::string key;
  Observable::Handler handler;
  bool notifyBeforeChange = false;
  std::atomic<bool> active{true};
};

struct Observable::Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<KeyObserver>> observers;

  std::vector<std::shared_ptr<KeyObserver>> snapshot() {
    std::lock_guard lock(mutex);
    return observers;
  }
};

Observable::~Observable() {
  if (!registry_) return;
  // Subscriptions and running deliveries may still hold these observers, so each is switched off
  // rather than just released.
  for (const std::shared_ptr<KeyObserver>& observer : registry_->snapshot()) observer->active = false;
}

Subscription Observable::observe(std::string key, Handler handler, bool notifyBeforeChange) {
  // This creation is not locked, so it depends on observe() being called on the object's own
  // thread.
  if (!registry_) registry_ = std::make_shared<Registry>();
  auto observer = std::make_shared<KeyObserver>(std::move(key), std::move(handler), notifyBeforeChange);
  {
    std::lock_guard lock(registry_->mutex);
    registry_->observers.push_back(observer);
  }
  return Subscription([weakRegistry = std::weak_ptr<Registry>(registry_), observer] {
    observer->active = false;
    if (std::shared_ptr<Registry> registry = weakRegistry.lock()) {
      std::lock_guard lock(registry->mutex);
      std::erase(registry->observers, observer);
    }
  });
}

bool Observable::hasObservers() const {
  if (!registry_) return false;
  std::lock_guard lock(registry_->mutex);
  return !registry_->observers.empty();
}

void Observable::willChangeValueForKey(std::string_view key, ChangeKind kind, std::span<const std::size_t> indexes) {
  if (registry_) notify(Change{{}, key, kind, true, indexes});
}

void Observable::didChangeValueForKey(std::string_view key, ChangeKind kind, std::span<const std::size_t> indexes) {
  if (registry_) notify(Change{{}, key, kind, false, indexes});
}

// An override must return a span that stays valid through further calls for other keys, because
// affects() recurses while iterating over it.
std::span<const std::string_view> Observable::keysAffectingValueForKey(std::string_view) const { return {}; }

// Searches from the observed key down to what it depends on. If "total" depends on "price", a
// change of "price" fails the first comparison for "total" and matches at depth 1. Equality is
// tested before the limit, so a match at depth 8 still counts.
bool Observable::affects(std::string_view changedKey, std::string_view observedKey, int depth) const {
  if (changedKey == observedKey) return true;
  if (depth >= maxDependencyDepth) return false;
  return std::ranges::any_of(keysAffectingValueForKey(observedKey), [&](std::string_view affecting) {
    return affects(changedKey, affecting, depth + 1);
  });
}

void Observable::notify(const Change& change) {
  // Keep the registry alive even if a handler destroys this object.
  std::shared_ptr<Registry> registry = registry_;
  for (const std::shared_ptr<KeyObserver>& observer : registry->snapshot()) {
    if (change.isPrior && !observer->notifyBeforeChange) continue;
    // The flag must be tested first: if a handler destroyed this object, the flag is clear and the
    // virtual call inside affects() is not reached.
    if (!observer->active || !affects(change.changedKey, observer->key, 0)) continue;
    Change delivered = change;
    // The view refers to the observer's own string, so a handler that keeps the key for later must
    // copy it.
    delivered.observedKey = observer->key;
    observer->handler(delivered);
  }
}

}  // namespace tessivane
