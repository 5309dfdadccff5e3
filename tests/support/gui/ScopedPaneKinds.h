// ScopedPaneKinds - keeps a copy of the application's pane kind registry while it lives and puts it
// back at the end, so that the kinds and factory rows a test adds or changes stay with that test.
// Main thread.
#pragma once

#include <utility>

#include "tessivane/displays/framework/PaneKindRegistry.h"

namespace tessivane::testing {

class ScopedPaneKinds {
public:
  ScopedPaneKinds() : saved_(PaneKindRegistry::shared()) {}
  ~ScopedPaneKinds() { PaneKindRegistry::shared() = std::move(saved_); }
  ScopedPaneKinds(const ScopedPaneKinds&) = delete;
  ScopedPaneKinds& operator=(const ScopedPaneKinds&) = delete;

  PaneKindRegistry& registry() { return PaneKindRegistry::shared(); }

private:
  PaneKindRegistry saved_;
};

}  // namespace tessivane::testing
