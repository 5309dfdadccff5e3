// ScopedHook - sets one of the application's process-wide hooks for as long as it lives and then
// puts back what was set before it, so that the tests of a suite run in one process in any order.
// Setter takes the new value and answers the one it replaces. Main thread.
#pragma once

#include <utility>

namespace tessivane::testing {

template <auto Setter, typename Value>
class ScopedHook {
public:
  explicit ScopedHook(Value value) : previous_(Setter(std::move(value))) {}
  ~ScopedHook() { Setter(std::move(previous_)); }
  ScopedHook(const ScopedHook&) = delete;
  ScopedHook& operator=(const ScopedHook&) = delete;

private:
  Value previous_;
};

}  // namespace tessivane::testing
