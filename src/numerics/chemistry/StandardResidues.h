// StandardResidues - new objects of the standard tables of residue chemistry: the twenty amino
// acids, four modified amino acids and the terminal groups. Every mass is a single-precision
// number except the average mass of "OH"; every residue is active.
#pragma once

#include "numerics/chemistry/ModifiedResidue.h"
#include "numerics/chemistry/Residue.h"

namespace tessivane {

struct StandardTermini {
  ModifiedResidues nTerminus;
  ModifiedResidues cTerminus;
};

Residues standardAminoAcids();

// Each modified residue is based upon the residue of `residues` with its base code (empty codes
// are not considered; of two with one code the later wins); without one it has no base and its
// masses read 0.
ModifiedResidues standardModifiedAminoAcids(const Residues& residues);

// The N-terminal groups "H" and "Acetylation", the C-terminal group "OH"; no bases.
StandardTermini standardTermini();

}  // namespace tessivane
