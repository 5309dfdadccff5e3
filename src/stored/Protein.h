// Protein - a protein of a protein group.
//
// Typed accessors over the model description (TessivaneModel), the copy and the texts the library
// shows. Objects belong to their context and are used on its queue.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/RelationshipSet.h"
#include "platform/xml/XMLElement.h"
#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"
#include "stored/groups/ProteinQuantityGraph.h"
#include "stored/identifications/QuantificationRow.h"

namespace tessivane {

class Chromatogram;
class IonGroup;
class IonVolumeGroupNormalizations;
class MolecularReferenceGroup;
class Peptide;
class ProteinGroup;
class UserInteraction;

class Protein : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view name = "name";
    static constexpr std::string_view info = "info";
    static constexpr std::string_view idNumber = "idNumber";
    static constexpr std::string_view objectStoreMember = "objectStoreMember";
    static constexpr std::string_view quantity = "quantity";
    static constexpr std::string_view peptides = "peptides";
    static constexpr std::string_view proteinGroup = "proteinGroup";
    static constexpr std::string_view chromatogram = "chromatogram";
    static constexpr std::string_view normalizedChromatograms = "normalizedChromatograms";
    static constexpr std::string_view ionGroup = "ionGroup";
  };
  using StoredObject::StoredObject;

  // The number of the protein's peptides.
  std::int64_t numberOfPeptides() const { return static_cast<std::int64_t>(peptides().size()); }
  // A new protein in the same context with this one's attributes (its quantities too) and copies
  // of its peptides; it belongs to no group.
  [[nodiscard]] Expected<Protein*> objectStoreCopy();

  // Texts of the library.
  std::string kindOfObject() const override { return "Protein"; }
  std::string objectName() const override { return name().value_or(std::string()); }
  void setObjectName(std::string name) override { setName(std::move(name)); }
  // "<n> peptides".
  std::string objectDescription() const override;

  // Rows of the text exports (identifications/QuantificationTextRows.cpp): the quantitation row
  // ("Protein", "Info", then the quantities in each chromatogram of the protein group, as
  // ProteinID's without reference protein groups); the plain row ("Protein Name", "Protein
  // Info"); and the MaxQuant-like row, as ProteinID's.
  QuantificationRow quantificationDescription() const;
  QuantificationRow txtDescription() const;
  std::optional<QuantificationRow> proteinDescriptionForHeaders(
      const std::vector<std::string>& headers,
      const std::map<std::string, std::string, std::less<>>& chromatogramURIs) const;
  // The element of the protein quantitation XML and its declarations
  // (identifications/IdentificationXMLDescriptions.cpp).
  XMLElement xmlDescription() const;
  static std::vector<std::string> dtdDescription();
  // The quantity graph, as ProteinID's, labelled with the protein's info.
  std::optional<ProteinQuantityGraph> dataGraphObjectsForQuantitiesForGraph(
      const std::optional<std::string>& xAxisCategory, UserInteraction& interaction) const;

  std::optional<std::string> name() const;
  void setName(std::optional<std::string> value);
  std::optional<std::string> info() const;
  void setInfo(std::optional<std::string> value);
  std::optional<std::int64_t> idNumber() const;
  void setIdNumber(std::optional<std::int64_t> value);
  bool objectStoreMember() const;
  void setObjectStoreMember(bool value);
  std::optional<ArchivedBytes> quantity() const;
  void setQuantity(std::optional<ArchivedBytes> value);

  // The average masses of the peptides' distinct sequences (each counted once), summed; and the
  // lengths of those sequences, summed.
  double mass() const;
  double sequenceLength() const;

  // Quantities (identifications/ProteinQuantities.cpp), as ProteinID's with these differences:
  // the only reference group is the chromatogram's molecular reference group, whose quantity is
  // stored under the group's URI and, with the same value, under each of its molecular
  // references' URIs; every peptide counts in the sum (no collapse by sequence) against the
  // computed mass; recalculation keeps the keys it cannot resolve; the average of all has no value
  // without measurements; the norm protein is the chromatogram's normProtein.
  void calculateQuantityForChromatogram(Chromatogram* chromatogram);
  void recalculateAllProteinQuantities();
  void removeQuantitiesForChromatogram(Chromatogram* chromatogram);
  double sumOfAllPeptideQuantitiesNormalizedToProteinMass(Chromatogram& chromatogram,
                                                          MolecularReferenceGroup* referenceGroup,
                                                          IonVolumeGroupNormalizations* groups = nullptr);
  float averageOfTopThreePeptides(Chromatogram& chromatogram, MolecularReferenceGroup* referenceGroup,
                                  IonVolumeGroupNormalizations* groups = nullptr);
  double medianOfAllPeptideRelativeQuantities(MolecularReferenceGroup* referenceGroup, Chromatogram& chromatogram,
                                              IonVolumeGroupNormalizations* groups = nullptr);
  std::optional<float> averageAllPeptideRelativeQuantities(MolecularReferenceGroup* referenceGroup,
                                                           Chromatogram& chromatogram);
  std::optional<double> ionVolumeInChromatogram(const Chromatogram* chromatogram,
                                                const MolecularReferenceGroup* referenceGroup) const;
  double normalizedIonVolumeInChromatogram(const Chromatogram* chromatogram,
                                           const MolecularReferenceGroup* referenceGroup) const;

  std::vector<Peptide*> peptides() const;
  RelationshipSet mutablePeptides();
  ProteinGroup* proteinGroup() const;
  void setProteinGroup(ProteinGroup* value);
  Chromatogram* chromatogram() const;
  void setChromatogram(Chromatogram* value);
  std::vector<Chromatogram*> normalizedChromatograms() const;
  RelationshipSet mutableNormalizedChromatograms();
  IonGroup* ionGroup() const;
  void setIonGroup(IonGroup* value);
};

}  // namespace tessivane
