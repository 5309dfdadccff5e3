// MolecularReferenceGroup - a group of molecular references linked to chromatograms, and the mass
// shifts its references give a peptide sequence.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/RelationshipSet.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;
class DataCollection;
class MolecularReference;

class MolecularReferenceGroup : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view name = "name";
    static constexpr std::string_view objectStoreMember = "objectStoreMember";
    static constexpr std::string_view molecularReferences = "molecularReferences";
    static constexpr std::string_view chromatograms = "chromatograms";
    static constexpr std::string_view dataCollection = "dataCollection";
  };
  using StoredObject::StoredObject;

  std::optional<std::string> name() const;
  void setName(std::optional<std::string> value);
  bool objectStoreMember() const;
  void setObjectStoreMember(bool value);

  std::vector<MolecularReference*> molecularReferences() const;
  RelationshipSet mutableMolecularReferences();
  std::vector<Chromatogram*> chromatograms() const;
  RelationshipSet mutableChromatograms();
  DataCollection* dataCollection() const;
  void setDataCollection(DataCollection* value);

  // The mass difference between the peptide with the group's references applied and the plain
  // peptide: for each reference, the number of the sequence's residues of its residue type (by
  // code, through the process delegate's residue library) times its deltaMass. A reference without
  // residue type or delta mass adds nothing. 0 for an empty sequence, a group without references,
  // or a program without a residue library.
  double deltaMassForPeptideSequence(std::string_view sequence) const;
  // The mass shift divided by the charge; 0 for a charge of 0 or less or an empty sequence.
  double deltaMZForPeptideSequenceCharge(std::string_view sequence, std::int64_t charge) const;
};

}  // namespace tessivane
