// ProcessResidueLibrary - the residue library the identification entities read: the current
// snapshot of the process delegate's library, or an empty one (knowing no code) in a process
// without a library. Callable from any thread.
#pragma once

#include <memory>

namespace tessivane {

class ResidueLibrarySnapshot;

std::shared_ptr<const ResidueLibrarySnapshot> processResidueLibrary();

}  // namespace tessivane
