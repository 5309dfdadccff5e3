// MolecularReferenceGroup - a group of molecular references linked to chromatograms, and the mass
// shifts its references give a peptide sequence.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
// A chromatogram linked to the group, from either side, loses its chromatogram normalisations: it
// is normalised by its references instead.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/PropertyDescriptor.h"
#include "platform/core/Value.h"
#include "platform/store/FetchRequest.h"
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

  // The setters that setting by key runs (SetterRules).
  const SetterRules* setterRules() const override;

  std::optional<std::string> name() const;
  void setName(std::optional<std::string> value);
  bool objectStoreMember() const;
  void setObjectStoreMember(bool value);

  std::vector<MolecularReference*> molecularReferences() const;
  RelationshipSet mutableMolecularReferences();
  std::vector<Chromatogram*> chromatograms() const;
  RelationshipSet mutableChromatograms();
  // Links exactly these chromatograms; the normalisations of each are deleted first (none for an
  // empty set, which unlinks all).
  void setChromatograms(const std::vector<Chromatogram*>& chromatograms);
  // Links chromatogram, deleting its normalisations also when it is linked already.
  void addChromatogramsObject(Chromatogram* chromatogram);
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

  std::int64_t numberOfReferences() const { return static_cast<std::int64_t>(molecularReferences().size()); }
  // A new group named with " copy" holding copies of the references; no chromatograms or collection.
  [[nodiscard]] Expected<MolecularReferenceGroup*> objectStoreCopy();

  std::string kindOfObject() const override { return "Molecular References"; }
  std::string objectName() const override { return name().value_or(std::string()); }
  void setObjectName(std::string name) override { setName(std::move(name)); }
  std::string objectDescription() const override;       // "<n> References"
  std::string shortObjectDescription() const override;  // "(<n>)"
  std::vector<PropertyDescriptor> propertiesDescription() override;

  // The drag pasteboard carries the group as a reference under the object store objects type.
  static std::vector<std::string> writableTypesForPasteboard(std::string_view pasteboardName);
  // The archived reference for the drag pasteboard and that type; nullopt otherwise.
  std::optional<Data> pasteboardDataForType(std::string_view pasteboardName, std::string_view type) const;

  static FetchRequest fetchRequest() { return FetchRequest{.entityName = "MolecularReferenceGroup"}; }

protected:
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override;

private:
  void deleteNormalizationsOf(Chromatogram& chromatogram);
};

}  // namespace tessivane
