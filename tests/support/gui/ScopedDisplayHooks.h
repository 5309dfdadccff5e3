// ScopedDisplayHooks - the hooks of the display framework that a test sets for its own lifetime:
// the windows' services the panes ask.
#pragma once

#include "support/gui/ScopedHook.h"
#include "tessivane/displays/framework/WindowServices.h"

namespace tessivane::testing {

using ScopedWindowServices = ScopedHook<&WindowServices::setShared, WindowServices*>;

}  // namespace tessivane::testing
