// MZIdentReadState - what the readers of one mzIdentML file note for the resolution of its
// references at the end of its lists: the protein and peptide identifications made, each with the
// id of its element (its key; empty for an element without one), in the order made; the accepted
// peptide evidences; the top-ranked spectrum identification items.
//
// The ids are kept here, beside the stored objects, so that no stored text has to carry them and an
// id may hold any text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "idforge/MZIdentRelationship.h"
#include "idforge/SpectrumIdentificationsItem.h"

namespace tessivane {

class PeptideID;
class ProteinID;

struct MZIdentKeyedPeptide {
  std::string key;
  PeptideID* peptide = nullptr;
  std::size_t number = 0;  // in the order made, from 0
};

struct MZIdentKeyedProtein {
  std::string key;
  ProteinID* protein = nullptr;
};

struct MZIdentReadState {
  std::vector<MZIdentKeyedProtein> proteins;
  std::vector<MZIdentKeyedPeptide> peptides;
  std::vector<MZIdentRelationship> relationships;
  std::vector<std::unique_ptr<SpectrumIdentificationsItem>> spectrumIdentifications;
};

}  // namespace tessivane
