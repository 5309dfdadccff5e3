/*
 * Keeps one unowned, process-wide pointer to the opener; setShared swaps it and returns the
 * previous one, so a caller can restore that, and the hook tells whether one is set.
 */
#include "tessivane/displays/framework/ResidueLibraryWindowOpener.h"

#include <utility>

#include "tessivane/ui/ProcessHooks.h"

namespace tessivane {
namespace {

ResidueLibraryWindowOpener* registered = nullptr;
const ProcessHookRegistration hook("ResidueLibraryWindowOpener::setShared", [] { return registered != nullptr; });

}  // namespace

ResidueLibraryWindowOpener* ResidueLibraryWindowOpener::shared() { return registered; }

ResidueLibraryWindowOpener* ResidueLibraryWindowOpener::setShared(ResidueLibraryWindowOpener* opener) {
  return std::exchange(registered, opener);
}

}  // namespace tessivane
