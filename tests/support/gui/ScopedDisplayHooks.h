// ScopedDisplayHooks - the hooks of the display framework that a test sets for its own lifetime:
// the main context the display managers follow and the windows' services the panes ask.
#pragma once

#include "support/gui/ScopedHook.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/WindowServices.h"

namespace tessivane::testing {

using ScopedMainContext = ScopedHook<&DisplayPane_DisplayManager::setMainContext, ManagedObjectContext*>;
using ScopedWindowServices = ScopedHook<&WindowServices::setShared, WindowServices*>;

}  // namespace tessivane::testing
