// Subscription - owns one registration (an observer, a handler) and ends it when destroyed.
//
// cancel() ends it early; cancelling twice, or after the observed side is gone, does nothing.
// Movable, not copyable. The cancel action runs at most once and must not throw.
#pragma once

#include <functional>
#include <utility>

namespace tessivane {

class [[nodiscard]] Subscription {
public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancelAction) : cancelAction_(std::move(cancelAction)) {}
  ~Subscription() { cancel(); }

  Subscription(Subscription&& other) noexcept : cancelAction_(std::exchange(other.cancelAction_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      cancelAction_ = std::exchange(other.cancelAction_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  void cancel() {
    if (auto action = std::exchange(cancelAction_, nullptr)) action();
  }
  bool isActive() const { return static_cast<bool>(cancelAction_); }

private:
  std::function<void()> cancelAction_;
};

}  // namespace tessivane
