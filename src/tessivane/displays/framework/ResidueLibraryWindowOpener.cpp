#include "tessivane/displays/framework/ResidueLibraryWindowOpener.h"

#include <utility>

namespace tessivane {
namespace {

ResidueLibraryWindowOpener* registered = nullptr;

}  // namespace

ResidueLibraryWindowOpener* ResidueLibraryWindowOpener::shared() { return registered; }

ResidueLibraryWindowOpener* ResidueLibraryWindowOpener::setShared(ResidueLibraryWindowOpener* opener) {
  return std::exchange(registered, opener);
}

}  // namespace tessivane
