// tessivaneModel - the managed object model of every stored entity of the system.
//
// The entities are declared by subsystem in ModelOfRuns.cpp, ModelOfIdentifications.cpp and
// ModelOfIonsAndMarkers.cpp. Choices made for the whole model:
//
// Inverses. Every relationship names its inverse. Each entity's own description names the
// inverses of all its relationships, so no inverse name had to be invented. The MS1, fragment and
// derived spectra of a chromatogram ("spectrum", "fragmentSpectrum", "spectrumDerived") point at
// SpectrumSingle, because their inverses ("chromatogramNative", "precursorChromatogram",
// "chromatogramDerived") are declared on SpectrumSingle; their members are Spectrum,
// FragmentSpectrum and Spectrum objects (or sub-entities) in practice.
//
// Delete rules. Cascade where the owner's deletion takes its dependants with it, always along a
// relationship whose inverse is to-one (the cascading batch deletion fetches dependants by that
// inverse); nullify everywhere else, so no rule leaves a dangling key:
//   Chromatogram -> spectrum, fragmentSpectrum, spectrumDerived, precursorSelections,
//                   chromatogramNormalizations, myChromatogramAlignments, chromatogramMaps,
//                   ionVolumeGroups (volumes measured in a run mean nothing without it)
//   SpectrumSingle -> spectrumViews
//   DataCollection -> the data and pane objects it owns through a to-one inverse: sequences,
//                   chromatogramGroups, markerFragmentGroups, molecularMarkerGroups,
//                   molecularReferenceGroups, proteinGroups, spectrumViews, chromatogramMaps,
//                   chromatogramAlignments. Library objects (spectra, chromatograms, ionGroups,
//                   databaseSearchResults) and members shared through many-to-many relationships
//                   (normIonGroups, databaseSearchJoins, precursorListGroups) are nullified; the
//                   store clean-up removes those left in no collection.
//   DatabaseSearchResult -> proteinID, peptideID, ionVolumeGroups
//   DatabaseSearchJoin -> proteinIDsJoined, peptideIDsJoined, ionVolumeGroups
//   ProteinIDJoined -> peptideIDsJoined (a joined peptide belongs to exactly one joined protein)
//   ProteinGroup -> proteins, ionVolumeGroups;  Protein -> peptides
//   IonGroup (and NormIonGroup) -> ionVolumeGroups
//   MolecularReferenceGroup -> molecularReferences
//   MolecularMarkerGroup -> molecularMarkers, markerSets, ionVolumeGroups
//   MolecularMarker -> markerFragmentGroup, managedCachedData, correlationChromSpectra
//   MarkerFragmentGroup -> managedCachedDatas, ionVolumeGroups
//   PrecursorListGroup -> precursorLists, markerFragmentGroup (the group owns its own copy)
// A protein identification's peptides are nullified: those it alone holds are deleted by its own
// deletion hook, shared ones survive.
//
// Optionality and defaults. Attributes and relationships are optional without defaults (nil means
// "not set" throughout), except the flags that fetches compare with FALSE: "isPermanent",
// "destinedForDeletion" and "objectStoreMember" are required with the default false.
//
// Indexes. The keys fetched and sorted by are the to-one relationships ("chromatogramNative",
// "precursorChromatogram", "databaseSearchResult", ...), whose columns the store indexes, and the
// attributes "startX2", "destinedForDeletion", "objectStoreMember" and "dataFileRelativePath" (a
// replaced points file is removed only when no other spectrum names it), which are declared indexed.
//
// Transformable attributes. Values whose classes come with their own features (map data, ion and
// ion volume sets, marker fragments, correlated precursors, attributed text, dictionaries of
// quantities and transformations, colours, residues) are held as ArchivedBytes through the
// ArchivedBytesTransformer until then. Map data has its own, "ChromatogramMapDataTransformer".
// A peptide's formatted sequence is an AttributedText through the AttributedTextTransformer.
// Transient model objects (SpectrumModel) are held by shared pointer and never stored.
#include "stored/TessivaneModel.h"

#include <vector>

#include "platform/core/Fatal.h"
#include "stored/AttributedTextTransformer.h"
#include "stored/ModelDeclarations.h"
#include "stored/StoredDataLibraryObjects.h"

namespace tessivane {
namespace {

std::shared_ptr<const ManagedObjectModel> makeModel() {
  ArchivedBytesTransformer::registerShared();
  AttributedTextTransformer::registerShared();
  ChromatogramMapDataTransformer::registerShared();
  StoredDataLibraryObjects::registerShared();
  std::vector<EntityDescription> entities;
  addEntitiesOfRuns(entities);
  addEntitiesOfIdentifications(entities);
  addEntitiesOfIonsAndMarkers(entities);
  Expected<std::shared_ptr<const ManagedObjectModel>> model =
      ManagedObjectModel::create(std::string(tessivaneModelVersion), std::move(entities));
  if (!model) fatalError("the stored entities' model description is inconsistent: " + model.error().message());
  return *model;
}

}  // namespace

std::shared_ptr<const ManagedObjectModel> tessivaneModel() {
  static const std::shared_ptr<const ManagedObjectModel> model = makeModel();
  return model;
}

}  // namespace tessivane
