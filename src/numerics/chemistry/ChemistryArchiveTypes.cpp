// ChemistryArchiveTypes - registers the archivable types of residue chemistry.
#include "numerics/chemistry/ChemistryArchiveTypes.h"

#include <string>

#include "numerics/chemistry/FragmentIon.h"
#include "numerics/chemistry/ModifiedResidue.h"
#include "numerics/chemistry/Residue.h"

namespace tessivane {

// Ties the type name of each residue chemistry class to that class's static decode function, so
// that the registry can go from a name to the function that rebuilds the object.
void registerChemistryArchiveTypes(ArchiveRegistry& registry) {
  registry.registerType(std::string(Residue::typeName), &Residue::decode);
  registry.registerType(std::string(ModifiedResidue::typeName), &ModifiedResidue::decode);
  registry.registerType(std::string(FragmentIon::typeName), &FragmentIon::decode);
}

}  // namespace tessivane
