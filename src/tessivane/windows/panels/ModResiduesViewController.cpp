/*
 * Sets up the residue list view for the modified residues and, on request, replaces them with the
 * library's own standard modifications.
 */
#include "tessivane/windows/panels/ModResiduesViewController.h"

#include "numerics/chemistry/ResidueLibrary.h"

namespace tessivane {

ModResiduesViewController::ModResiduesViewController(ResidueLibrary& library, QWidget* parent)
    : ResiduesViewController(library, ResidueListTable::List::modified, "Standard Modifications", parent) {}

void ModResiduesViewController::activateDefaultModifiedAA() {
  representedObject().setModifiedResidues(representedObject().standardModifiedAA());
}

}  // namespace tessivane
