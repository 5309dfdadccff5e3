// The model description of the entities of identifications: search results, joins, protein groups, sequences.
#include "stored/AttributedTextTransformer.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/ModelDeclarations.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "stored/ProteinIDJoined.h"
#include "stored/Sequence.h"

namespace tessivane {
namespace {

// Builds one EntityDescription for each stored entity of search results, joins, protein groups and
// sequences, and appends them to the caller's vector. Each describe function works alone and
// shares no state: it names the entity (with its parent where it has one), binds the C++ class,
// chains the attributes and relationships, and returns the result by value. Relationships give
// their target entity and inverse as strings, so a misspelt name still compiles, and both ends
// have to be changed together. Targets such as Chromatogram and IonVolumeGroup are described by
// the other addEntitiesOf functions, so this set refers to entities it does not contain.
EntityDescription describeDatabaseSearchResult() {
  EntityDescription entity("DatabaseSearchResult");
  // Deleting a result cascades to its protein IDs, peptide IDs and ion volume groups; the
  // chromatogram, its group, the joins and the data collections only lose their link. Both
  // proteinID and peptideID are to-many in spite of their singular names. The link to the
  // chromatogram is to-one at both ends, so a chromatogram has at most one search result. The two
  // counts are stored values that nothing here ties to the size of the relationships.
  entity.setManagedObjectClass<DatabaseSearchResult>("DatabaseSearchResult")
      .addAttribute("databaseSearchResultName", AttributeType::string)
      .addAttribute("typeOfSearchEngine", AttributeType::string)
      .addAttribute("rawFileName", AttributeType::string)
      .addAttribute("resultURLString", AttributeType::string)
      .addAttribute("numberOfProteins", AttributeType::integer64)
      .addAttribute("numberOfPeptides", AttributeType::integer64)
      .addAttribute("idTag", AttributeType::uuid)
      .addAttribute("destinedForDeletion", AttributeType::boolean, selectingFlagAttribute())
      .addRelationship("proteinID", "ProteinID", toManyRelationship("databaseSearchResult", DeleteRule::cascade))
      .addRelationship("peptideID", "PeptideID", toManyRelationship("databaseSearchResult", DeleteRule::cascade))
      .addRelationship("chromatogram", "Chromatogram", toOneRelationship("databaseSearchResult"))
      .addRelationship("chromatogramGroup", "ChromatogramGroup", toOneRelationship("databaseSearchResults"))
      .addRelationship("databaseSearchJoins", "DatabaseSearchJoin", toManyRelationship("databaseSearchResults"))
      .addRelationship("dataCollections", "DataCollection", toManyRelationship("databaseSearchResults"))
      .addRelationship("ionVolumeGroups", "IonVolumeGroup",
                       toManyRelationship("databaseSearchResult", DeleteRule::cascade));
  return entity;
}

// Parent entity of ProteinIDJoined, so whatever is added or renamed here also changes the joined
// rows.
EntityDescription describeProteinID() {
  EntityDescription entity("ProteinID");
  // The link to peptide IDs is many-to-many and nullifies: a peptide ID shared by proteins P1 and
  // P2 stays with P2 when P1 is deleted. It is the search result that owns both kinds of row and
  // removes them. A chromatogram refers back through normProteinID, which is to-one, so it is
  // normalized to at most one protein ID at a time.
  entity.setManagedObjectClass<ProteinID>("ProteinID")
      .addAttribute("proteinAccession", AttributeType::string)
      .addAttribute("proteinIDName", AttributeType::string)
      .addAttribute("proteinDescription", AttributeType::string)
      .addAttribute("score", AttributeType::doubleNumber)
      .addAttribute("mass", AttributeType::doubleNumber)
      .addAttribute("numberOfMatches", AttributeType::integer32)
      .addAttribute("sequenceCoverage", AttributeType::doubleNumber)
      .addAttribute("sequenceLength", AttributeType::integer32)
      .addAttribute("taxonomy", AttributeType::string)
      .addAttribute("idNumber", AttributeType::integer64)
      .addAttribute("quantity", AttributeType::transformable, archivedAttribute())  // quantities by chromatogram
      .addRelationship("databaseSearchResult", "DatabaseSearchResult", toOneRelationship("proteinID"))
      .addRelationship("peptideID", "PeptideID", toManyRelationship("proteinID"))
      .addRelationship("normalizedChromatograms", "Chromatogram", toManyRelationship("normProteinID"));
  return entity;
}

// Parent entity of PeptideIDJoined, which inherits these attributes and links and adds its own
// file name.
EntityDescription describePeptideID() {
  EntityDescription entity("PeptideID");
  // Both proteinID and fragmentSpectrum are to-many here, so readers must expect a set, possibly
  // empty, rather than one object. The value pairs mzValue and mzMeasured, elutionTime and
  // elutionTimeMeasured are separate columns, and writing one leaves the other as it was. No
  // relationship cascades from this side, so deleting a peptide ID leaves its spectra, proteins
  // and reference peptide in place.
  entity.setManagedObjectClass<PeptideID>("PeptideID")
      .addAttribute("queryNumber", AttributeType::integer32)
      .addAttribute("rank", AttributeType::integer32)
      .addAttribute("score", AttributeType::doubleNumber)
      .addAttribute("deltaScore", AttributeType::doubleNumber)
      .addAttribute("expectationValue", AttributeType::doubleNumber)
      .addAttribute("identityThreshold", AttributeType::doubleNumber)
      .addAttribute("homologyThreshold", AttributeType::doubleNumber)
      .addAttribute("numberOfMatches", AttributeType::integer32)
      .addAttribute("sequence", AttributeType::string)
      .addAttribute("variableModification", AttributeType::string)
      .addAttribute("calculatedMass", AttributeType::doubleNumber)
      .addAttribute("mzValue", AttributeType::doubleNumber)
      .addAttribute("charge", AttributeType::integer32)
      .addAttribute("elutionTime", AttributeType::doubleNumber)
      .addAttribute("mzMeasured", AttributeType::doubleNumber)
      .addAttribute("elutionTimeMeasured", AttributeType::doubleNumber)
      .addAttribute("ionData", AttributeType::binaryData)
      .addRelationship("databaseSearchResult", "DatabaseSearchResult", toOneRelationship("peptideID"))
      .addRelationship("proteinID", "ProteinID", toManyRelationship("peptideID"))
      .addRelationship("fragmentSpectrum", "FragmentSpectrum", toManyRelationship("peptideIDs"))
      .addRelationship("referencePeptide", "Peptide", toOneRelationship("peptideIDs"));
  return entity;
}

// A sequence belongs to at most one data collection, and that collection's cascade deletes it. Its
// link to spectrum views is many-to-many and nullifies, so removing a sequence leaves the views
// standing without it.
EntityDescription describeSequence() {
  EntityDescription entity("Sequence");
  entity.setManagedObjectClass<Sequence>("Sequence")
      .addAttribute("sequenceName", AttributeType::string)
      .addAttribute("value", AttributeType::string)
      .addAttribute("objectStoreMember", AttributeType::boolean, selectingFlagAttribute())
      .addRelationship("dataCollection", "DataCollection", toOneRelationship("sequences"))
      .addRelationship("spectrumViews", "SpectrumView", toManyRelationship("sequences"));
  return entity;
}

// A join refers to the search results it combines but does not own them: that link is many-to-many
// and nullifies, so one result can serve several joins and outlives each of them.
EntityDescription describeDatabaseSearchJoin() {
  EntityDescription entity("DatabaseSearchJoin");
  // The join does own its joined protein IDs, joined peptide IDs and ion volume groups, which
  // cascade. It carries both selecting flags, objectStoreMember and destinedForDeletion, so a
  // fetch can filter on either one through an index. The number attributes are plain stored values
  // and have to be updated when the joined rows change.
  entity.setManagedObjectClass<DatabaseSearchJoin>("DatabaseSearchJoin")
      .addAttribute("name", AttributeType::string)
      .addAttribute("idTag", AttributeType::uuid)
      .addAttribute("numberOfDatabaseSearches", AttributeType::integer64)
      .addAttribute("numberOfProteins", AttributeType::integer64)
      .addAttribute("numberOfPeptides", AttributeType::integer64)
      .addAttribute("objectStoreMember", AttributeType::boolean, selectingFlagAttribute())
      .addAttribute("destinedForDeletion", AttributeType::boolean, selectingFlagAttribute())
      .addRelationship("databaseSearchResults", "DatabaseSearchResult", toManyRelationship("databaseSearchJoins"))
      .addRelationship("proteinIDsJoined", "ProteinIDJoined",
                       toManyRelationship("databaseSearchJoin", DeleteRule::cascade))
      .addRelationship("peptideIDsJoined", "PeptideIDJoined",
                       toManyRelationship("databaseSearchJoin", DeleteRule::cascade))
      .addRelationship("ionVolumeGroups", "IonVolumeGroup",
                       toManyRelationship("databaseSearchJoin", DeleteRule::cascade))
      .addRelationship("chromatogramGroup", "ChromatogramGroup", toOneRelationship("databaseSearchJoins"))
      .addRelationship("dataCollections", "DataCollection", toManyRelationship("databaseSearchJoins"));
  return entity;
}

// Inherits from ProteinID, so a row has two distinct sets of peptides: the inherited peptideID,
// which nullifies, and peptideIDsJoined, which cascades. Deleting a joined protein therefore also
// removes its joined peptides from the join, even though the join itself remains.
EntityDescription describeProteinIDJoined() {
  EntityDescription entity("ProteinIDJoined", "ProteinID");
  entity.setManagedObjectClass<ProteinIDJoined>("ProteinIDJoined")
      .addRelationship("databaseSearchJoin", "DatabaseSearchJoin", toOneRelationship("proteinIDsJoined"))
      .addRelationship("peptideIDsJoined", "PeptideIDJoined",
                       toManyRelationship("proteinIDJoined", DeleteRule::cascade));
  return entity;
}

// A joined peptide has two owners whose cascades reach it, the join and the joined protein.
// Deleting a join can arrive here by both paths, directly and through proteinIDsJoined. The file
// name is stored on each row, whereas a plain PeptideID has no such attribute.
EntityDescription describePeptideIDJoined() {
  EntityDescription entity("PeptideIDJoined", "PeptideID");
  entity.setManagedObjectClass<PeptideIDJoined>("PeptideIDJoined")
      .addAttribute("rawFileName", AttributeType::string)
      .addRelationship("databaseSearchJoin", "DatabaseSearchJoin", toOneRelationship("peptideIDsJoined"))
      .addRelationship("proteinIDJoined", "ProteinIDJoined", toOneRelationship("peptideIDsJoined"));
  return entity;
}

// Top of an ownership chain in which the group cascades to its proteins and each protein to its
// peptides. A group of 3 proteins with 4 peptides each takes 1 + 3 + 12 = 16 rows with it, plus
// its ion volume groups.
EntityDescription describeProteinGroup() {
  EntityDescription entity("ProteinGroup");
  // Two separate links lead to Chromatogram: chromatogram is the to-one end of a set of groups,
  // while referenceChromatogram is to-one at both ends, so a chromatogram is the reference of at
  // most one group. They have different inverses and must not be swapped.
  entity.setManagedObjectClass<ProteinGroup>("ProteinGroup")
      .addAttribute("name", AttributeType::string)
      .addAttribute("numberOfProteins", AttributeType::integer64)
      .addAttribute("numberOfPeptides", AttributeType::integer64)
      .addAttribute("o18LabellingDegree", AttributeType::doubleNumber)
      .addAttribute("objectStoreMember", AttributeType::boolean, selectingFlagAttribute())
      .addRelationship("proteins", "Protein", toManyRelationship("proteinGroup", DeleteRule::cascade))
      .addRelationship("chromatogram", "Chromatogram", toOneRelationship("proteinGroups"))
      .addRelationship("chromatogramGroup", "ChromatogramGroup", toOneRelationship("proteinGroups"))
      .addRelationship("referenceChromatogram", "Chromatogram", toOneRelationship("referenceProteinGroup"))
      .addRelationship("dataCollection", "DataCollection", toOneRelationship("proteinGroups"))
      .addRelationship("ionVolumeGroups", "IonVolumeGroup", toManyRelationship("proteinGroup", DeleteRule::cascade));
  return entity;
}

// Owned by its protein group and owner of its peptides. The links to chromatograms and to the ion
// group nullify, so those objects survive the protein.
EntityDescription describeProtein() {
  EntityDescription entity("Protein");
  entity.setManagedObjectClass<Protein>("Protein")
      .addAttribute("name", AttributeType::string)
      .addAttribute("info", AttributeType::string)
      .addAttribute("idNumber", AttributeType::integer64)
      .addAttribute("objectStoreMember", AttributeType::boolean, selectingFlagAttribute())
      .addAttribute("quantity", AttributeType::transformable, archivedAttribute())  // quantities by chromatogram
      .addRelationship("peptides", "Peptide", toManyRelationship("protein", DeleteRule::cascade))
      .addRelationship("proteinGroup", "ProteinGroup", toOneRelationship("proteins"))
      .addRelationship("chromatogram", "Chromatogram", toOneRelationship("proteins"))
      .addRelationship("normalizedChromatograms", "Chromatogram", toManyRelationship("normProtein"))
      .addRelationship("ionGroup", "IonGroup", toOneRelationship("protein"));
  return entity;
}

// The formatted sequence goes through AttributedTextTransformer, unlike the archived attributes
// elsewhere, which are held as opaque bytes. Deleting a peptide nullifies referencePeptide on its
// peptide IDs and leaves those rows in place.
EntityDescription describePeptide() {
  EntityDescription entity("Peptide");
  entity.setManagedObjectClass<Peptide>("Peptide")
      .addAttribute("sequence", AttributeType::string)
      .addAttribute("formattedSequence", AttributeType::transformable,
                    {.valueTransformerName = std::string(AttributedTextTransformer::name)})
      .addAttribute("chargeState", AttributeType::integer32)
      .addAttribute("elutionTime", AttributeType::doubleNumber)
      .addAttribute("elutionTimeMeasured", AttributeType::doubleNumber)
      .addAttribute("monoisotopicMass", AttributeType::doubleNumber)
      .addAttribute("averageMass", AttributeType::doubleNumber)
      .addAttribute("info", AttributeType::string)
      .addRelationship("protein", "Protein", toOneRelationship("peptides"))
      .addRelationship("peptideIDs", "PeptideID", toManyRelationship("referencePeptide"));
  return entity;
}
}  // namespace

// Appends without clearing, so a second call on the same vector adds each entity again. Growth may
// reallocate the vector, so references to its elements taken before the call must not be used
// after it. Parents come before their children here: ProteinID before ProteinIDJoined, PeptideID
// before PeptideIDJoined.
void addEntitiesOfIdentifications(std::vector<EntityDescription>& entities) {
  entities.push_back(describeDatabaseSearchResult());
  entities.push_back(describeProteinID());
  entities.push_back(describePeptideID());
  entities.push_back(describeSequence());
  entities.push_back(describeDatabaseSearchJoin());
  entities.push_back(describeProteinIDJoined());
  entities.push_back(describePeptideIDJoined());
  entities.push_back(describeProteinGroup());
  entities.push_back(describeProtein());
  entities.push_back(describePeptide());
}

}  // namespace tessivane
