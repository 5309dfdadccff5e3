// ProcessResidueLibrary - the residue library the identification entities read.
#include "stored/identifications/ProcessResidueLibrary.h"

#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "numerics/chemistry/ResidueLibrary.h"

namespace tessivane {

std::shared_ptr<const ResidueLibrarySnapshot> processResidueLibrary() {
  ProcessDelegateProtocol* delegate = ProcessAlias::delegate();
  ResidueLibrary* library = delegate != nullptr ? delegate->residueLibrary() : nullptr;
  if (library != nullptr) return library->snapshot();
  static const auto empty = std::make_shared<const ResidueLibrarySnapshot>();
  return empty;
}

}  // namespace tessivane
