// The model description of the entities of runs: spectra, chromatograms, their groups, maps and collections.
#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramMap.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/DataCollection.h"
#include "stored/FragmentSpectrum.h"
#include "stored/ModelDeclarations.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"

namespace tessivane {
namespace {

// Describes the stored spectra, chromatograms, their groups, maps, alignments and normalizations,
// and the data collections that gather them, then appends the descriptions to the caller's vector.
// Each describe function builds a local EntityDescription in one chain and returns it; they share
// no state and tie entities together only by name. Spectra form a hierarchy: SpectrumSingle is the
// parent of Spectrum, which is the parent of FragmentSpectrum and ChromatogramSpectrum. Two
// entities act as the main owners: Chromatogram cascades to its spectra and derived data, and
// DataCollection to the objects that can belong to only one collection.
EntityDescription describeSpectrumSingle() {
  EntityDescription entity("SpectrumSingle");
  // Three to-one links lead to Chromatogram, each with its own inverse: native, derived and
  // precursor. All three are cascaded from the chromatogram, so the link that is set decides in
  // which set the spectrum appears, and any of them ties its life to that run. The relative path
  // is stored and indexed while dataFileURL, dataArray and mySpectrumModel are transient, so these
  // must be filled again after a reload. Of the flags, only isPermanent is required with a default
  // of false; centroided and polarity take the default options.
  entity.setManagedObjectClass<SpectrumSingle>("SpectrumSingle")
      .addAttribute("spectrumName", AttributeType::string)
      .addAttribute("startX", AttributeType::doubleNumber)
      .addAttribute("endX", AttributeType::doubleNumber)
      .addAttribute("yMin", AttributeType::doubleNumber)
      .addAttribute("yMax", AttributeType::doubleNumber)
      .addAttribute("ySum", AttributeType::doubleNumber)
      .addAttribute("storedYMax", AttributeType::floatNumber)
      .addAttribute("centroided", AttributeType::boolean)
      .addAttribute("polarity", AttributeType::boolean)
      .addAttribute("isPermanent", AttributeType::boolean, flagAttribute())
      .addAttribute("dataFileRelativePath", AttributeType::string, indexedAttribute())
      .addAttribute("mySpectrumModelData", AttributeType::binaryData)
      .addAttribute("dataFileURL", AttributeType::uri, transientAttribute())
      .addAttribute("dataArray", AttributeType::binaryData, transientAttribute())
      .addAttribute("mySpectrumModel", AttributeType::transformable, transientObjectAttribute())
      .addRelationship("chromatogramNative", "Chromatogram", toOneRelationship("spectrum"))
      .addRelationship("chromatogramDerived", "Chromatogram", toOneRelationship("spectrumDerived"))
      .addRelationship("precursorChromatogram", "Chromatogram", toOneRelationship("fragmentSpectrum"))
      .addRelationship("dataCollections", "DataCollection", toManyRelationship("spectra"))
      .addRelationship("spectrumViews", "SpectrumView", toManyRelationship("spectrum", DeleteRule::cascade));
  return entity;
}

// The middle level of the spectrum hierarchy, adding a second x range and a chain of neighbours to
// what SpectrumSingle holds.
EntityDescription describeSpectrum() {
  EntityDescription entity("Spectrum", "SpectrumSingle");
  // formerSpectrum and nextSpectrum are each other's inverse, so setting one end is enough to
  // describe the pair. Both nullify: in a chain A, B, C, deleting B leaves A without a next and C
  // without a former spectrum, and the gap is not closed. Code that needs the chain whole has to
  // link A to C itself. startX2 is indexed because fetches select or sort by it.
  entity.setManagedObjectClass<Spectrum>("Spectrum")
      .addAttribute("startX2", AttributeType::doubleNumber, indexedAttribute())
      .addAttribute("endX2", AttributeType::doubleNumber)
      .addRelationship("formerSpectrum", "Spectrum", toOneRelationship("nextSpectrum"))
      .addRelationship("nextSpectrum", "Spectrum", toOneRelationship("formerSpectrum"));
  return entity;
}

// Inherits through two levels: a row has startX from SpectrumSingle, startX2 from Spectrum and
// collisionEnergy of its own.
EntityDescription describeFragmentSpectrum() {
  EntityDescription entity("FragmentSpectrum", "Spectrum");
  // The precursor selections and peptide IDs are many-to-many, while a molecular marker refers to
  // at most one fragment spectrum. None of these links cascades, so deleting the spectrum leaves
  // the identifications and markers in place. The run that owns the spectrum is reached through
  // the inherited precursorChromatogram, not through a link declared here.
  entity.setManagedObjectClass<FragmentSpectrum>("FragmentSpectrum")
      .addAttribute("collisionEnergy", AttributeType::doubleNumber)
      .addAttribute("fragmentationLevel", AttributeType::integer16)
      .addAttribute("time", AttributeType::doubleNumber)
      .addRelationship("precursorSelections", "PrecursorSelection", toManyRelationship("fragmentSpectra"))
      .addRelationship("peptideIDs", "PeptideID", toManyRelationship("fragmentSpectrum"))
      .addRelationship("molecularMarkers", "MolecularMarker", toManyRelationship("fragmentSpectrum"));
  return entity;
}

// A chromatogram trace stored as a spectrum, so it has the x and y attributes, file paths and
// neighbour links of Spectrum.
EntityDescription describeChromatogramSpectrum() {
  EntityDescription entity("ChromatogramSpectrum", "Spectrum");
  // The marker cascades to these spectra through correlationChromSpectra, but the precursor
  // selection only nullifies. Deleting a marker thus removes its correlation traces, whereas
  // deleting a selection leaves the trace without one.
  entity.setManagedObjectClass<ChromatogramSpectrum>("ChromatogramSpectrum")
      .addAttribute("selectionInfo", AttributeType::string)
      .addAttribute("isFragmentChromatogram", AttributeType::boolean)
      .addAttribute("deltaXMin", AttributeType::doubleNumber)
      .addRelationship("molecularMarker", "MolecularMarker", toOneRelationship("correlationChromSpectra"))
      .addRelationship("precursorSelection", "PrecursorSelection", toOneRelationship("chromatogramSpectra"));
  return entity;
}

// The central entity of a run. Its stored model data is kept in binary attributes next to
// transient model objects, so spectrumModelData survives a reload while spectrumModel has to be
// set again; the fragment pair works the same way.
EntityDescription describeChromatogram() {
  EntityDescription entity("Chromatogram");
  // The sets spectrum, fragmentSpectrum and spectrumDerived all target SpectrumSingle, where their
  // inverses are declared, so members may be of any class in that hierarchy and need a check
  // before use as a FragmentSpectrum. Alignments come in two roles: if A is aligned to R, deleting
  // A deletes the alignment, but deleting R keeps it with a nil referenceChromatogram. Despite
  // their singular names chromatogramGroup and ionGroup are to-many. Ion groups, proteins, search
  // results and precursor list groups nullify and outlive the run.
  entity.setManagedObjectClass<Chromatogram>("Chromatogram")
      .addAttribute("chromatogramName", AttributeType::string)
      .addAttribute("rawFileName", AttributeType::string)
      .addAttribute("dataFolderRelativePath", AttributeType::string)
      .addAttribute("dataFolderURL", AttributeType::uri, transientAttribute())
      .addAttribute("numberOfSpectra", AttributeType::integer64)
      .addAttribute("numberOfFragmentSpectra", AttributeType::integer64)
      .addAttribute("duration", AttributeType::doubleNumber)
      .addAttribute("deltaTimeMin", AttributeType::doubleNumber)
      .addAttribute("integratedIonCount", AttributeType::doubleNumber)
      .addAttribute("parallelFragmentation", AttributeType::boolean)
      .addAttribute("time", AttributeType::doubleNumber)
      .addAttribute("idTag", AttributeType::uuid)
      .addAttribute("info", AttributeType::transformable, archivedAttribute())  // attributed text
      .addAttribute("mapData", AttributeType::transformable, mapDataAttribute())
      .addAttribute("spectrumModel", AttributeType::transformable, transientObjectAttribute())
      .addAttribute("spectrumModelData", AttributeType::binaryData)
      .addAttribute("fragmentSpectrumModel", AttributeType::transformable, transientObjectAttribute())
      .addAttribute("fragmentSpectrumModelData", AttributeType::binaryData)
      .addAttribute("destinedForDeletion", AttributeType::boolean, selectingFlagAttribute())
      .addRelationship("spectrum", "SpectrumSingle", toManyRelationship("chromatogramNative", DeleteRule::cascade))
      .addRelationship("fragmentSpectrum", "SpectrumSingle",
                       toManyRelationship("precursorChromatogram", DeleteRule::cascade))
      .addRelationship("spectrumDerived", "SpectrumSingle",
                       toManyRelationship("chromatogramDerived", DeleteRule::cascade))
      .addRelationship("precursorSelections", "PrecursorSelection",
                       toManyRelationship("chromatogram", DeleteRule::cascade))
      .addRelationship("chromatogramGroup", "ChromatogramGroup", toManyRelationship("chromatograms"))
      .addRelationship("myChromatogramAlignments", "ChromatogramAlignment",
                       toManyRelationship("alignedChromatogram", DeleteRule::cascade))
      .addRelationship("referenceChromatogramAlignments", "ChromatogramAlignment",
                       toManyRelationship("referenceChromatogram"))
      .addRelationship("chromatogramNormalizations", "ChromatogramNormalization",
                       toManyRelationship("chromatogram", DeleteRule::cascade))
      .addRelationship("chromatogramMaps", "ChromatogramMap", toManyRelationship("chromatogram", DeleteRule::cascade))
      .addRelationship("databaseSearchResult", "DatabaseSearchResult", toOneRelationship("chromatogram"))
      .addRelationship("dataCollections", "DataCollection", toManyRelationship("chromatograms"))
      .addRelationship("ionGroup", "IonGroup", toManyRelationship("chromatogram"))
      .addRelationship("ionVolumeGroups", "IonVolumeGroup", toManyRelationship("chromatogram", DeleteRule::cascade))
      .addRelationship("molecularMarkerGroups", "MolecularMarkerGroup", toManyRelationship("chromatograms"))
      .addRelationship("molecularReferenceGroup", "MolecularReferenceGroup", toOneRelationship("chromatograms"))
      .addRelationship("normProtein", "Protein", toOneRelationship("normalizedChromatograms"))
      .addRelationship("normProteinID", "ProteinID", toOneRelationship("normalizedChromatograms"))
      .addRelationship("referenceProteinGroup", "ProteinGroup", toOneRelationship("referenceChromatogram"))
      .addRelationship("proteinGroups", "ProteinGroup", toManyRelationship("chromatogram"))
      .addRelationship("proteins", "Protein", toManyRelationship("chromatogram"))
      .addRelationship("precursorListGroups", "PrecursorListGroup", toManyRelationship("chromatogram"));
  return entity;
}

// Owned by the chromatogram it was taken from, which cascades to it.
EntityDescription describePrecursorSelection() {
  EntityDescription entity("PrecursorSelection");
  // The bounds are stored as offsets beside mz, not as absolute limits, so a change of mz leaves
  // the offsets as they are. One selection can belong to several fragment spectra and one fragment
  // spectrum can have several selections, so deleting either leaves the other. The chromatogram
  // spectra refer back to at most one selection.
  entity.setManagedObjectClass<PrecursorSelection>("PrecursorSelection")
      .addAttribute("mz", AttributeType::doubleNumber)
      .addAttribute("charge", AttributeType::integer32)
      .addAttribute("intensity", AttributeType::doubleNumber)
      .addAttribute("selectionLowerOffset", AttributeType::doubleNumber)
      .addAttribute("selectionUpperOffset", AttributeType::doubleNumber)
      .addRelationship("chromatogram", "Chromatogram", toOneRelationship("precursorSelections"))
      .addRelationship("fragmentSpectra", "FragmentSpectrum", toManyRelationship("precursorSelections"))
      .addRelationship("chromatogramSpectra", "ChromatogramSpectrum", toManyRelationship("precursorSelection"));
  return entity;
}

// Holds map data through the same transformer as the mapData of Chromatogram, but as an object of
// its own, so one run can have several maps.
EntityDescription describeChromatogramMap() {
  EntityDescription entity("ChromatogramMap");
  // A map may hang on a chromatogram, a chromatogram group or a data collection. Deleting the
  // chromatogram or the collection deletes the map; deleting the group only clears the link. The
  // two intensity limits are stored separately from the map data and do not follow it when it is
  // replaced.
  entity.setManagedObjectClass<ChromatogramMap>("ChromatogramMap")
      .addAttribute("mapData", AttributeType::transformable, mapDataAttribute())
      .addAttribute("intensityMin", AttributeType::floatNumber)
      .addAttribute("intensityMax", AttributeType::floatNumber)
      .addRelationship("chromatogram", "Chromatogram", toOneRelationship("chromatogramMaps"))
      .addRelationship("chromatogramGroup", "ChromatogramGroup", toOneRelationship("chromatogramMaps"))
      .addRelationship("dataCollection", "DataCollection", toOneRelationship("chromatogramMaps"));
  return entity;
}

// Gathers chromatograms and the results computed over them without owning any: no relationship
// here cascades. Deleting a group therefore leaves its alignments, normalizations, maps, ion
// groups and protein groups in the store with chromatogramGroup empty, and whoever deletes it must
// remove those separately if they are not wanted.
EntityDescription describeChromatogramGroup() {
  EntityDescription entity("ChromatogramGroup");
  // Chromatograms are many-to-many, so a run can be in several groups, while the other to-many
  // members point back to a single group. normIonGroup is to-one at both ends, so one normalizing
  // ion group serves at most one chromatogram group. The data collection does cascade to the
  // group, though not through it to the chromatograms.
  entity.setManagedObjectClass<ChromatogramGroup>("ChromatogramGroup")
      .addAttribute("chromatogramGroupName", AttributeType::string)
      .addAttribute("info", AttributeType::transformable, archivedAttribute())  // attributed text
      .addRelationship("chromatograms", "Chromatogram", toManyRelationship("chromatogramGroup"))
      .addRelationship("chromatogramAlignments", "ChromatogramAlignment", toManyRelationship("chromatogramGroup"))
      .addRelationship("chromatogramNormalizations", "ChromatogramNormalization",
                       toManyRelationship("chromatogramGroup"))
      .addRelationship("chromatogramMaps", "ChromatogramMap", toManyRelationship("chromatogramGroup"))
      .addRelationship("normIonGroup", "NormIonGroup", toOneRelationship("normalizedChromatogramGroup"))
      .addRelationship("ionGroups", "IonGroup", toManyRelationship("chromatogramGroup"))
      .addRelationship("databaseSearchResults", "DatabaseSearchResult", toManyRelationship("chromatogramGroup"))
      .addRelationship("databaseSearchJoins", "DatabaseSearchJoin", toManyRelationship("chromatogramGroup"))
      .addRelationship("proteinGroups", "ProteinGroup", toManyRelationship("chromatogramGroup"))
      .addRelationship("dataCollection", "DataCollection", toOneRelationship("chromatogramGroups"));
  return entity;
}

// Records how one chromatogram is mapped onto a reference. The aligned chromatogram and the data
// collection own it and cascade; the reference and the group do not, so readers must cope with a
// nil referenceChromatogram.
EntityDescription describeChromatogramAlignment() {
  EntityDescription entity("ChromatogramAlignment");
  // The points and the transformation are two stored values, so new points do not change the
  // transformation by themselves. Both Chromatogram links need their own inverse, since swapping
  // them would turn the wrong chromatogram into the owner.
  entity.setManagedObjectClass<ChromatogramAlignment>("ChromatogramAlignment")
      .addAttribute("alignmentPointsArray", AttributeType::binaryData)
      .addAttribute("chromatogramAxisTransformation", AttributeType::transformable,
                    archivedAttribute())  // linear or spline axis transformation
      .addRelationship("alignedChromatogram", "Chromatogram", toOneRelationship("myChromatogramAlignments"))
      .addRelationship("referenceChromatogram", "Chromatogram", toOneRelationship("referenceChromatogramAlignments"))
      .addRelationship("chromatogramGroup", "ChromatogramGroup", toOneRelationship("chromatogramAlignments"))
      .addRelationship("dataCollection", "DataCollection", toOneRelationship("chromatogramAlignments"));
  return entity;
}

// Owned by its chromatogram alone. Deleting the group or the NormIonGroup clears that link and
// leaves the ion count and function parameters in place. It has no link to DataCollection and is
// reached from one only by way of a chromatogram, group or ion group.
EntityDescription describeChromatogramNormalization() {
  EntityDescription entity("ChromatogramNormalization");
  entity.setManagedObjectClass<ChromatogramNormalization>("ChromatogramNormalization")
      .addAttribute("chromatogramIonCountNormalization", AttributeType::doubleNumber)
      .addAttribute("normalizationFunctionParameters", AttributeType::transformable,
                    archivedAttribute())  // spline table of the factor
      .addRelationship("chromatogram", "Chromatogram", toOneRelationship("chromatogramNormalizations"))
      .addRelationship("chromatogramGroup", "ChromatogramGroup", toOneRelationship("chromatogramNormalizations"))
      .addRelationship("normIonGroup", "NormIonGroup", toOneRelationship("chromatogramNormalizations"));
  return entity;
}

// Whether a member is deleted with the collection follows from the other end of the link. Members
// that can be in several collections nullify, and members with a to-one dataCollection cascade.
EntityDescription describeDataCollection() {
  EntityDescription entity("DataCollection");
  // So the spectra, chromatograms, ion groups, search results, joins and precursor list groups
  // stay when a collection goes, while its sequences, chromatogram groups, protein groups, views
  // and maps are deleted. With run C in collections D1 and D2, deleting D1 leaves C in D2. A new
  // relationship should keep to this pattern: a cascade over a many-to-many link would delete
  // objects that another collection still shows. After the last collection is gone, a chromatogram
  // remains in the store until it is deleted itself.
  entity.setManagedObjectClass<DataCollection>("DataCollection")
      .addAttribute("name", AttributeType::string)
      .addAttribute("info", AttributeType::transformable, archivedAttribute())  // attributed text
      .addAttribute("destinedForDeletion", AttributeType::boolean, selectingFlagAttribute())
      .addAttribute("visibleViewsData", AttributeType::binaryData)
      .addAttribute("hiddenViewsData", AttributeType::binaryData)
      .addRelationship("spectra", "SpectrumSingle", toManyRelationship("dataCollections"))
      .addRelationship("chromatograms", "Chromatogram", toManyRelationship("dataCollections"))
      .addRelationship("ionGroups", "IonGroup", toManyRelationship("dataCollections"))
      .addRelationship("databaseSearchResults", "DatabaseSearchResult", toManyRelationship("dataCollections"))
      .addRelationship("sequences", "Sequence", toManyRelationship("dataCollection", DeleteRule::cascade))
      .addRelationship("chromatogramGroups", "ChromatogramGroup",
                       toManyRelationship("dataCollection", DeleteRule::cascade))
      .addRelationship("normIonGroups", "NormIonGroup", toManyRelationship("myDataCollections"))
      .addRelationship("markerFragmentGroups", "MarkerFragmentGroup",
                       toManyRelationship("dataCollection", DeleteRule::cascade))
      .addRelationship("molecularMarkerGroups", "MolecularMarkerGroup",
                       toManyRelationship("dataCollection", DeleteRule::cascade))
      .addRelationship("molecularReferenceGroups", "MolecularReferenceGroup",
                       toManyRelationship("dataCollection", DeleteRule::cascade))
      .addRelationship("proteinGroups", "ProteinGroup", toManyRelationship("dataCollection", DeleteRule::cascade))
      .addRelationship("databaseSearchJoins", "DatabaseSearchJoin", toManyRelationship("dataCollections"))
      .addRelationship("precursorListGroups", "PrecursorListGroup", toManyRelationship("dataCollections"))
      .addRelationship("spectrumViews", "SpectrumView", toManyRelationship("dataCollection", DeleteRule::cascade))
      .addRelationship("chromatogramMaps", "ChromatogramMap", toManyRelationship("dataCollection", DeleteRule::cascade))
      .addRelationship("chromatogramAlignments", "ChromatogramAlignment",
                       toManyRelationship("dataCollection", DeleteRule::cascade));
  return entity;
}

// Has no attributes of its own: it joins one spectrum, one data collection and a number of
// sequences.
EntityDescription describeSpectrumView() {
  EntityDescription entity("SpectrumView");
  // Both the spectrum and the collection cascade to the view, so it disappears with whichever is
  // deleted first. The sequences nullify, and because that link is many-to-many the same sequence
  // can be shown in several views.
  entity.setManagedObjectClass<SpectrumView>("SpectrumView")
      .addRelationship("spectrum", "SpectrumSingle", toOneRelationship("spectrumViews"))
      .addRelationship("dataCollection", "DataCollection", toOneRelationship("spectrumViews"))
      .addRelationship("sequences", "Sequence", toManyRelationship("spectrumViews"));
  return entity;
}
}  // namespace

// Appends twelve descriptions to whatever the vector already holds and does not look for
// duplicates, so it should be called once for each model. The spectrum entities go in from parent
// to child, SpectrumSingle first. Several targets, among them IonGroup, ProteinGroup and
// PeptideID, come from the other two addEntitiesOf functions, and the names resolve only once all
// three have filled the same vector.
void addEntitiesOfRuns(std::vector<EntityDescription>& entities) {
  entities.push_back(describeSpectrumSingle());
  entities.push_back(describeSpectrum());
  entities.push_back(describeFragmentSpectrum());
  entities.push_back(describeChromatogramSpectrum());
  entities.push_back(describeChromatogram());
  entities.push_back(describePrecursorSelection());
  entities.push_back(describeChromatogramMap());
  entities.push_back(describeChromatogramGroup());
  entities.push_back(describeChromatogramAlignment());
  entities.push_back(describeChromatogramNormalization());
  entities.push_back(describeDataCollection());
  entities.push_back(describeSpectrumView());
}

}  // namespace tessivane
