// ChemistryArchiveTypes - registers the archivable types of residue chemistry with an archive
// registry: "Residue", "ModifiedResidue" and "FragmentIon".
#pragma once

#include "platform/archive/ArchiveRegistry.h"

namespace tessivane {

// Idempotent and thread-safe; the programs call it at start, readers of residue archives before
// they decode.
void registerChemistryArchiveTypes(ArchiveRegistry& registry = ArchiveRegistry::shared());

}  // namespace tessivane
