// The model description of the entities of ions, markers, precursor lists and cached data.
#include "stored/IonGroup.h"
#include "stored/IonVolumeGroup.h"
#include "stored/ManagedCachedData.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MarkerSet.h"
#include "stored/ModelDeclarations.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReference.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/NormIonGroup.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"

namespace tessivane {
namespace {

// Describes the stored ion groups, ion volumes, molecular references and markers, fragment groups,
// precursor lists and cached data, and appends the descriptions to the caller's vector. Each
// describe function fills a local EntityDescription through one chained call and returns it, with
// no state shared between them. The groups own their contents through cascade rules, while links
// to chromatograms are nullified. Sets of ions, ion volumes and marker fragments are not entities:
// they sit inside one archived attribute, so a fetch cannot select a single member. Inverses are
// matched by name with entities described by the other addEntitiesOf functions, so renaming one
// end means editing both.
EntityDescription describeIonGroup() {
  EntityDescription entity("IonGroup");
  // The ion set and numberOfIons are stored side by side with nothing here keeping them equal, so
  // code that replaces the set must write the count too. Only the ion volume groups cascade. The
  // link to Protein is to-one at both ends, so a protein has at most one ion group.
  entity.setManagedObjectClass<IonGroup>("IonGroup")
      .addAttribute("ionGroupName", AttributeType::string)
      .addAttribute("ions", AttributeType::transformable, archivedAttribute())  // set of ChromatographicIon
      .addAttribute("numberOfIons", AttributeType::integer64)
      .addAttribute("objectStoreMember", AttributeType::boolean, selectingFlagAttribute())
      .addRelationship("chromatogram", "Chromatogram", toOneRelationship("ionGroup"))
      .addRelationship("chromatogramGroup", "ChromatogramGroup", toOneRelationship("ionGroups"))
      .addRelationship("ionVolumeGroups", "IonVolumeGroup", toManyRelationship("ionGroup", DeleteRule::cascade))
      .addRelationship("dataCollections", "DataCollection", toManyRelationship("ionGroups"))
      .addRelationship("protein", "Protein", toOneRelationship("ionGroup"));
  return entity;
}

// A child of IonGroup, so it also inherits the ions, their count, the objectStoreMember flag and
// the cascade to ion volume groups.
EntityDescription describeNormIonGroup() {
  EntityDescription entity("NormIonGroup", "IonGroup");
  // There are two links to DataCollection: the inherited dataCollections, whose inverse is
  // ionGroups, and myDataCollections, whose inverse is normIonGroups. Adding a group to one does
  // not put it in the other. The normalizations nullify, so they outlive the group with
  // normIonGroup set to nil.
  entity.setManagedObjectClass<NormIonGroup>("NormIonGroup")
      .addAttribute("normTotalIonCount", AttributeType::doubleNumber)
      .addAttribute("totalIonCountNormalization", AttributeType::boolean)
      .addRelationship("chromatogramNormalizations", "ChromatogramNormalization", toManyRelationship("normIonGroup"))
      .addRelationship("myDataCollections", "DataCollection", toManyRelationship("normIonGroups"))
      .addRelationship("normalizedChromatogramGroup", "ChromatogramGroup", toOneRelationship("normIonGroup"));
  return entity;
}

// Holds one archived set of ion volumes and points to whatever it was made for. Each of its seven
// to-one links is the far end of a cascade, so deleting any one of the linked objects deletes this
// row, even while the others still refer to it.
EntityDescription describeIonVolumeGroup() {
  EntityDescription entity("IonVolumeGroup");
  // With both ionGroup and chromatogram set, for instance, deleting only the chromatogram removes
  // the volumes from the ion group as well. An owner added later needs a to-one link here and a
  // cascading to-many link on its own side, otherwise its volumes are left behind.
  entity.setManagedObjectClass<IonVolumeGroup>("IonVolumeGroup")
      .addAttribute("ionVolumes", AttributeType::transformable, archivedAttribute())  // set of IonVolume
      .addRelationship("chromatogram", "Chromatogram", toOneRelationship("ionVolumeGroups"))
      .addRelationship("ionGroup", "IonGroup", toOneRelationship("ionVolumeGroups"))
      .addRelationship("databaseSearchResult", "DatabaseSearchResult", toOneRelationship("ionVolumeGroups"))
      .addRelationship("databaseSearchJoin", "DatabaseSearchJoin", toOneRelationship("ionVolumeGroups"))
      .addRelationship("proteinGroup", "ProteinGroup", toOneRelationship("ionVolumeGroups"))
      .addRelationship("molecularMarkerGroup", "MolecularMarkerGroup", toOneRelationship("ionVolumeGroups"))
      .addRelationship("markerFragmentGroup", "MarkerFragmentGroup", toOneRelationship("ionVolumeGroups"));
  return entity;
}

// Belongs to one reference group, whose cascade deletes it. The colour and the residue are
// archived, so they come back as bytes and cannot serve in a fetch condition.
EntityDescription describeMolecularReference() {
  EntityDescription entity("MolecularReference");
  entity.setManagedObjectClass<MolecularReference>("MolecularReference")
      .addAttribute("name", AttributeType::string)
      .addAttribute("deltaMass", AttributeType::doubleNumber)
      .addAttribute("numberOfNeutrons", AttributeType::integer32)
      .addAttribute("color", AttributeType::transformable, archivedAttribute())             // colour
      .addAttribute("residueBasedUpon", AttributeType::transformable, archivedAttribute())  // Residue
      .addRelationship("molecularReferenceGroup", "MolecularReferenceGroup", toOneRelationship("molecularReferences"));
  return entity;
}

// Owns its references, but only nullifies its chromatograms: each chromatogram refers to at most
// one reference group and keeps its own data when that group goes. The data collection in turn
// owns the group.
EntityDescription describeMolecularReferenceGroup() {
  EntityDescription entity("MolecularReferenceGroup");
  entity.setManagedObjectClass<MolecularReferenceGroup>("MolecularReferenceGroup")
      .addAttribute("name", AttributeType::string)
      .addAttribute("objectStoreMember", AttributeType::boolean, selectingFlagAttribute())
      .addRelationship("molecularReferences", "MolecularReference",
                       toManyRelationship("molecularReferenceGroup", DeleteRule::cascade))
      .addRelationship("chromatograms", "Chromatogram", toManyRelationship("molecularReferenceGroup"))
      .addRelationship("dataCollection", "DataCollection", toOneRelationship("molecularReferenceGroups"));
  return entity;
}

// A marker is owned by its marker group and itself owns a fragment group, correlation spectra and
// cached data.
EntityDescription describeMolecularMarker() {
  EntityDescription entity("MolecularMarker");
  // Two of the cascades run over to-one links, so replacing markerFragmentGroup or
  // managedCachedData with another object is not a deletion: the former object stays in the store,
  // without this link, until it is deleted explicitly. Marker sets and the fragment spectrum
  // nullify and survive the marker.
  entity.setManagedObjectClass<MolecularMarker>("MolecularMarker")
      .addAttribute("name", AttributeType::string)
      .addAttribute("info", AttributeType::string)
      .addAttribute("mzValue", AttributeType::doubleNumber)
      .addAttribute("charge", AttributeType::integer32)
      .addAttribute("elutionTime", AttributeType::doubleNumber)
      .addAttribute("elutionTimeMeasured", AttributeType::doubleNumber)
      .addAttribute("sequence", AttributeType::string)
      .addAttribute("correlationBasedTimeInChromatograms", AttributeType::transformable,
                    archivedAttribute())  // correlation times by chromatogram
      .addRelationship("molecularMarkerGroup", "MolecularMarkerGroup", toOneRelationship("molecularMarkers"))
      .addRelationship("markerSets", "MarkerSet", toManyRelationship("molecularMarkers"))
      .addRelationship("markerFragmentGroup", "MarkerFragmentGroup",
                       toOneRelationship("molecularMarker", DeleteRule::cascade))
      .addRelationship("correlationChromSpectra", "ChromatogramSpectrum",
                       toManyRelationship("molecularMarker", DeleteRule::cascade))
      .addRelationship("fragmentSpectrum", "FragmentSpectrum", toOneRelationship("molecularMarkers"))
      .addRelationship("managedCachedData", "ManagedCachedData",
                       toOneRelationship("molecularMarker", DeleteRule::cascade));
  return entity;
}

// Deleting a marker group sets off a long cascade: group to markers, marker to its fragment group,
// and from there to cached data and ion volume groups.
EntityDescription describeMolecularMarkerGroup() {
  EntityDescription entity("MolecularMarkerGroup");
  // The three counts are stored separately from the relationships, so adding or removing a marker
  // or set does not change them by itself. Chromatograms are linked many-to-many, so one group can
  // cover several runs and a run can appear in several groups.
  entity.setManagedObjectClass<MolecularMarkerGroup>("MolecularMarkerGroup")
      .addAttribute("name", AttributeType::string)
      .addAttribute("numberOfMarkers", AttributeType::integer64)
      .addAttribute("numberOfMarkerFragments", AttributeType::integer64)
      .addAttribute("numberOfMarkerSets", AttributeType::integer64)
      .addAttribute("objectStoreMember", AttributeType::boolean, selectingFlagAttribute())
      .addRelationship("molecularMarkers", "MolecularMarker",
                       toManyRelationship("molecularMarkerGroup", DeleteRule::cascade))
      .addRelationship("markerSets", "MarkerSet", toManyRelationship("molecularMarkerGroup", DeleteRule::cascade))
      .addRelationship("chromatograms", "Chromatogram", toManyRelationship("molecularMarkerGroups"))
      .addRelationship("ionVolumeGroups", "IonVolumeGroup",
                       toManyRelationship("molecularMarkerGroup", DeleteRule::cascade))
      .addRelationship("dataCollection", "DataCollection", toOneRelationship("molecularMarkerGroups"));
  return entity;
}

// A set only gathers markers that the marker group owns. The link is many-to-many and nullifies:
// with marker M in sets S1 and S2, deleting S1 leaves M in S2 and in its group.
EntityDescription describeMarkerSet() {
  EntityDescription entity("MarkerSet");
  entity.setManagedObjectClass<MarkerSet>("MarkerSet")
      .addAttribute("name", AttributeType::string)
      .addAttribute("info", AttributeType::string)
      .addRelationship("molecularMarkerGroup", "MolecularMarkerGroup", toOneRelationship("markerSets"))
      .addRelationship("molecularMarkers", "MolecularMarker", toManyRelationship("markerSets"));
  return entity;
}

// Can be owned from three sides: its data collection, its molecular marker and its precursor list
// group each cascade to it, and the first of them to be deleted takes it along.
EntityDescription describeMarkerFragmentGroup() {
  EntityDescription entity("MarkerFragmentGroup");
  // Cached data is to-many here but to-one on MolecularMarker, hence the two different inverses on
  // ManagedCachedData. The fragments themselves are archived in a single attribute, so changing
  // one fragment means writing the whole set again.
  entity.setManagedObjectClass<MarkerFragmentGroup>("MarkerFragmentGroup")
      .addAttribute("name", AttributeType::string)
      .addAttribute("objectStoreMember", AttributeType::boolean, selectingFlagAttribute())
      .addAttribute("markerFragments", AttributeType::transformable, archivedAttribute())  // set of MarkerFragment
      .addRelationship("dataCollection", "DataCollection", toOneRelationship("markerFragmentGroups"))
      .addRelationship("managedCachedDatas", "ManagedCachedData",
                       toManyRelationship("markerFragmentGroup", DeleteRule::cascade))
      .addRelationship("molecularMarker", "MolecularMarker", toOneRelationship("markerFragmentGroup"))
      .addRelationship("precursorListGroup", "PrecursorListGroup", toOneRelationship("markerFragmentGroup"))
      .addRelationship("ionVolumeGroups", "IonVolumeGroup",
                       toManyRelationship("markerFragmentGroup", DeleteRule::cascade));
  return entity;
}

// One row holds the precursors of one retention time, kept in order inside a single archived
// value. It goes with its list group through that group's cascade.
EntityDescription describePrecursorList() {
  EntityDescription entity("PrecursorList");
  entity.setManagedObjectClass<PrecursorList>("PrecursorList")
      .addAttribute("retentionTime", AttributeType::doubleNumber)
      .addAttribute("correlatedPrecursors", AttributeType::transformable,
                    archivedAttribute())  // ordered CorrelatedPrecursors
      .addRelationship("precursorListGroup", "PrecursorListGroup", toOneRelationship("precursorLists"));
  return entity;
}

// Owns its precursor lists and one marker fragment group, and deletes them with itself. Its
// chromatogram and data collections do not own it: deleting either only cuts the link, so the
// group stays until it is deleted for its own sake.
EntityDescription describePrecursorListGroup() {
  EntityDescription entity("PrecursorListGroup");
  entity.setManagedObjectClass<PrecursorListGroup>("PrecursorListGroup")
      .addAttribute("name", AttributeType::string)
      .addAttribute("objectStoreMember", AttributeType::boolean, selectingFlagAttribute())
      .addRelationship("chromatogram", "Chromatogram", toOneRelationship("precursorListGroups"))
      .addRelationship("precursorLists", "PrecursorList", toManyRelationship("precursorListGroup", DeleteRule::cascade))
      .addRelationship("dataCollections", "DataCollection", toManyRelationship("precursorListGroups"))
      .addRelationship("markerFragmentGroup", "MarkerFragmentGroup",
                       toOneRelationship("precursorListGroup", DeleteRule::cascade));
  return entity;
}

// The content belongs to either a marker fragment group or a molecular marker, and both cascade to
// it. Besides these links, associatedObjectID is a plain UUID with no inverse, so the store does
// not clear it when the object it names is deleted.
EntityDescription describeManagedCachedData() {
  EntityDescription entity("ManagedCachedData");
  entity.setManagedObjectClass<ManagedCachedData>("ManagedCachedData")
      .addAttribute("associatedObjectID", AttributeType::uuid)
      .addAttribute("content", AttributeType::binaryData)
      .addRelationship("markerFragmentGroup", "MarkerFragmentGroup", toOneRelationship("managedCachedDatas"))
      .addRelationship("molecularMarker", "MolecularMarker", toOneRelationship("managedCachedData"));
  return entity;
}
}  // namespace

// Adds to what the vector already holds, and so should run once for each model. IonGroup precedes
// its child NormIonGroup. A new entity needs its describe function above and a line here; without
// that line the function is unused and the entity is absent from the model.
void addEntitiesOfIonsAndMarkers(std::vector<EntityDescription>& entities) {
  entities.push_back(describeIonGroup());
  entities.push_back(describeNormIonGroup());
  entities.push_back(describeIonVolumeGroup());
  entities.push_back(describeMolecularReference());
  entities.push_back(describeMolecularReferenceGroup());
  entities.push_back(describeMolecularMarker());
  entities.push_back(describeMolecularMarkerGroup());
  entities.push_back(describeMarkerSet());
  entities.push_back(describeMarkerFragmentGroup());
  entities.push_back(describePrecursorList());
  entities.push_back(describePrecursorListGroup());
  entities.push_back(describeManagedCachedData());
}

}  // namespace tessivane
