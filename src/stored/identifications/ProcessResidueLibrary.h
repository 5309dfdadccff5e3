// ProcessResidueLibrary - the residue library the identification entities read: the current
// snapshot of the library of a program's services (given, or lent to the store of a context), or
// an empty one (knowing no code) when they have none. Callable from any thread.
#pragma once

#include <memory>

namespace tessivane {

class ManagedObjectContext;
class ProcessServices;
class ResidueLibrarySnapshot;

std::shared_ptr<const ResidueLibrarySnapshot> processResidueLibrary(const ProcessServices& services);
// context may be null (an object that has left its context): the empty library then.
std::shared_ptr<const ResidueLibrarySnapshot> processResidueLibrary(const ManagedObjectContext* context);

}  // namespace tessivane
