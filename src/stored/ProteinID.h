// ProteinID - a protein identification of a database search result.
//
// Typed accessors over the model description (TessivaneModel), the validation of values, the copy
// and the deletion hook. Objects belong to their context and are used on its queue.
//
// Deleting a protein identification takes along the peptide identifications that belong to it
// alone; peptides that another protein holds too survive.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PropertyValue.h"
#include "platform/store/RelationshipSet.h"
#include "platform/xml/XMLElement.h"
#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"
#include "stored/groups/ProteinQuantityGraph.h"
#include "stored/identifications/ProteinQuantityDerivations.h"
#include "stored/identifications/QuantificationRow.h"

namespace tessivane {

class Chromatogram;
class DatabaseSearchResult;
class IonVolumeGroupNormalizations;
class PeptideID;
class UserInteraction;

class ProteinID : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view proteinAccession = "proteinAccession";
    static constexpr std::string_view proteinIDName = "proteinIDName";
    static constexpr std::string_view proteinDescription = "proteinDescription";
    static constexpr std::string_view score = "score";
    static constexpr std::string_view mass = "mass";
    static constexpr std::string_view numberOfMatches = "numberOfMatches";
    static constexpr std::string_view sequenceCoverage = "sequenceCoverage";
    static constexpr std::string_view sequenceLength = "sequenceLength";
    static constexpr std::string_view taxonomy = "taxonomy";
    static constexpr std::string_view idNumber = "idNumber";
    static constexpr std::string_view quantity = "quantity";
    static constexpr std::string_view databaseSearchResult = "databaseSearchResult";
    static constexpr std::string_view peptideID = "peptideID";
    static constexpr std::string_view normalizedChromatograms = "normalizedChromatograms";
  };
  using StoredObject::StoredObject;

  static constexpr std::string_view entityName = "ProteinID";
  static FetchRequest fetchRequest();

  // The number of peptide identifications of the protein, counted on every call.
  virtual std::int64_t numberOfPeptides() const;

  // The check the context's save runs for each property: everything passes while the context is
  // importing; otherwise the value must suit the property (kind, required, destination). A refused
  // value is logged ("Validation error in ProteinID, ...") and answered as the error.
  [[nodiscard]] Expected<void> validateValue(std::string_view key, const PropertyValue& value) const override;

  // A new protein identification in the same context with this one's attributes and copies of its
  // peptide identifications (each copy belonging to the new protein only); it belongs to no result.
  [[nodiscard]] Expected<ProteinID*> objectStoreCopy();

  // The Mascot search results XML element of the protein (identifications/MascotXMLElements.cpp):
  // hit number="<hitNumber>" holding protein accession="..." with prot_desc, prot_score and
  // prot_mass (integer parts), prot_matches and the peptide element of each of its peptide
  // identifications in ascending score (query number, then rank, on ties). Belongs to no document.
  // queryNumberFor, when given, may answer the query number to write for a peptide in place of its own.
  XMLElement mascotXMLElementWithCount(
      std::uint64_t hitNumber,
      const std::function<std::optional<std::int64_t>(const PeptideID&)>& queryNumberFor = {}) const;

  // The row of the protein quantitation table (identifications/QuantificationTextRows.cpp):
  // "Protein Description", "Accession Number", for each chromatogram of the container its
  // quantities (plain, per reference group, and divided by the chromatogram's norm protein's after
  // a "Protein Normalization" column naming that protein), "Taxonomy", "Score", "Coverage", "Mass".
  QuantificationRow quantificationDescription() const;
  // The row in the column layout of a MaxQuant protein-group table: a cell for each of headers, in
  // their order; columns without a meaning of their own are chromatograms, named in
  // chromatogramURIs by their URI, whose stored quantity they show. None for no headers.
  std::optional<QuantificationRow> proteinDescriptionForHeaders(
      const std::vector<std::string>& headers,
      const std::map<std::string, std::string, std::less<>>& chromatogramURIs) const;

  // The element of the protein quantitation XML (identifications/IdentificationXMLDescriptions.cpp)
  // with the protein's values, quantities and peptides, and the declarations of its document type.
  virtual XMLElement xmlDescription() const;
  static std::vector<std::string> dtdDescription();

  // The stored quantities as series of a data graph (groups/ProteinQuantityGraphs.cpp), across
  // chromatograms or across reference ions: xAxisCategory is the graph's category when it has
  // one, else the user is asked through interaction when both would do. None when there is
  // nothing to show or the user cancels.
  std::optional<ProteinQuantityGraph> dataGraphObjectsForQuantitiesForGraph(
      const std::optional<std::string>& xAxisCategory, UserInteraction& interaction) const;

  std::optional<std::string> proteinAccession() const;
  void setProteinAccession(std::optional<std::string> value);
  std::optional<std::string> proteinIDName() const;
  void setProteinIDName(std::optional<std::string> value);
  std::optional<std::string> proteinDescription() const;
  void setProteinDescription(std::optional<std::string> value);
  std::optional<double> score() const;
  void setScore(std::optional<double> value);
  std::optional<double> mass() const;
  void setMass(std::optional<double> value);
  std::optional<std::int32_t> numberOfMatches() const;
  void setNumberOfMatches(std::optional<std::int32_t> value);
  std::optional<double> sequenceCoverage() const;
  void setSequenceCoverage(std::optional<double> value);
  std::optional<std::int32_t> sequenceLength() const;
  void setSequenceLength(std::optional<std::int32_t> value);
  std::optional<std::string> taxonomy() const;
  void setTaxonomy(std::optional<std::string> value);
  std::optional<std::int64_t> idNumber() const;
  void setIdNumber(std::optional<std::int64_t> value);
  std::optional<ArchivedBytes> quantity() const;
  void setQuantity(std::optional<ArchivedBytes> value);

  // Quantities (identifications/ProteinQuantities.cpp), derived from the peptides' quantities in a
  // chromatogram, plain or with respect to a reference group (the chromatogram's molecular
  // reference group or reference protein group; ProteinQuantityDictionary has the keys).
  // Stores the chosen derivation for the chromatogram, its molecular reference group and its
  // reference protein group (nothing for none); other keys stay.
  void calculateQuantityForChromatogram(Chromatogram* chromatogram);
  // Calculates again for every chromatogram the quantities name; names of chromatograms that no
  // longer exist are dropped with the rest of the dictionary.
  void recalculateAllProteinQuantities();
  // Removes every key of the chromatogram, plain and reference ones.
  void removeQuantitiesForChromatogram(Chromatogram* chromatogram);
  // The derivations; referenceGroup is none, a MolecularReferenceGroup or a ProteinGroup. groups,
  // when given, serves the peptides' volumes their normalisations.
  double sumOfAllPeptideQuantitiesNormalizedToProteinMass(Chromatogram& chromatogram, ManagedObject* referenceGroup,
                                                          IonVolumeGroupNormalizations* groups = nullptr);
  float averageOfTopThreePeptides(Chromatogram& chromatogram, ManagedObject* referenceGroup,
                                  IonVolumeGroupNormalizations* groups = nullptr);
  double medianOfAllPeptideRelativeQuantities(ManagedObject* referenceGroup, Chromatogram& chromatogram,
                                              IonVolumeGroupNormalizations* groups = nullptr);
  float averageAllPeptideRelativeQuantities(ManagedObject* referenceGroup, Chromatogram& chromatogram);
  // The stored quantity (none when absent; 0 for no chromatogram), and the same divided by the
  // chromatogram's norm protein's when "displayNormalizedProteinQuantities" is on and that is above 0.
  std::optional<double> ionVolumeInChromatogram(const Chromatogram* chromatogram,
                                                const ManagedObject* referenceGroup) const;
  double normalizedIonVolumeInChromatogram(const Chromatogram* chromatogram, const ManagedObject* referenceGroup) const;

  DatabaseSearchResult* databaseSearchResult() const;
  void setDatabaseSearchResult(DatabaseSearchResult* value);
  std::vector<PeptideID*> peptideID() const;
  RelationshipSet mutablePeptideID();
  std::vector<Chromatogram*> normalizedChromatograms() const;
  RelationshipSet mutableNormalizedChromatograms();

protected:
  // What each peptide gives a derivation for the chromatogram and reference group.
  virtual std::vector<PeptideContribution> peptideContributions(Chromatogram& chromatogram,
                                                                ManagedObject* referenceGroup,
                                                                IonVolumeGroupNormalizations* groups);

  // Deletes the peptide identifications that belong to this protein alone.
  void prepareForDeletion() override;
};

}  // namespace tessivane
