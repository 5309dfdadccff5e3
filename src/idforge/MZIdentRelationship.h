// MZIdentRelationship - one reference between two elements of an mzIdentML file, noted while the
// file is read and resolved when the enclosing list ends: a PeptideEvidence's peptide
// ("PeptideID", its "peptide_ref") to its protein ("ProteinID", its "dBSequence_ref").
#pragma once

#include <string>

namespace tessivane {

struct MZIdentRelationship {
  std::string sourceEntityName;
  std::string targetEntityName;
  std::string sourceEntityID;
  std::string targetEntityID;
};

}  // namespace tessivane
