// Every typed accessor of every entity class names an existing key with its declared type.
//
// A typed accessor that disagreed with the model would end the process when first called, so each
// is called once here: every getter, and every setter with what its getter answered.
#include <gtest/gtest.h>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramMap.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/IonGroup.h"
#include "stored/IonVolumeGroup.h"
#include "stored/ManagedCachedData.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReference.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/NormIonGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/PeptideIDJoined.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "stored/ProteinIDJoined.h"
#include "stored/Sequence.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/stored/StoredTestSupport.h"

namespace tessivane {
namespace {

void exerciseSpectrumSingle(ManagedObject& object) {
  auto& o = dynamic_cast<SpectrumSingle&>(object);
  o.setSpectrumName(o.spectrumName());
  o.setStartX(o.startX());
  o.setEndX(o.endX());
  o.setYMin(o.yMin());
  o.setYMax(o.yMax());
  o.setYSum(o.ySum());
  o.setStoredYMax(o.storedYMax());
  o.setCentroided(o.centroided());
  o.setPolarity(o.polarity());
  o.setIsPermanent(o.isPermanent());
  o.setDataFileRelativePath(o.dataFileRelativePath());
  o.setMySpectrumModelData(o.mySpectrumModelData());
  o.setDataFileURL(o.dataFileURL());
  o.setDataArray(o.dataArray());
  o.setMySpectrumModel(o.mySpectrumModel());
  o.setChromatogramNative(o.chromatogramNative());
  o.setChromatogramDerived(o.chromatogramDerived());
  o.setPrecursorChromatogram(o.precursorChromatogram());
  EXPECT_TRUE(o.dataCollections().empty());
  EXPECT_EQ(o.mutableDataCollections().size(), 0u);
  EXPECT_TRUE(o.spectrumViews().empty());
  EXPECT_EQ(o.mutableSpectrumViews().size(), 0u);
}

void exerciseSpectrum(ManagedObject& object) {
  auto& o = dynamic_cast<Spectrum&>(object);
  o.setStartX2(o.startX2());
  o.setEndX2(o.endX2());
  o.setFormerSpectrum(o.formerSpectrum());
  o.setNextSpectrum(o.nextSpectrum());
}

void exerciseFragmentSpectrum(ManagedObject& object) {
  auto& o = dynamic_cast<FragmentSpectrum&>(object);
  o.setCollisionEnergy(o.collisionEnergy());
  o.setFragmentationLevel(o.fragmentationLevel());
  o.setTime(o.time());
  EXPECT_TRUE(o.precursorSelections().empty());
  EXPECT_EQ(o.mutablePrecursorSelections().size(), 0u);
  EXPECT_TRUE(o.peptideIDs().empty());
  EXPECT_EQ(o.mutablePeptideIDs().size(), 0u);
  EXPECT_TRUE(o.molecularMarkers().empty());
  EXPECT_EQ(o.mutableMolecularMarkers().size(), 0u);
}

void exerciseChromatogramSpectrum(ManagedObject& object) {
  auto& o = dynamic_cast<ChromatogramSpectrum&>(object);
  o.setSelectionInfo(o.selectionInfo());
  o.setIsFragmentChromatogram(o.isFragmentChromatogram());
  o.setDeltaXMin(o.deltaXMin());
  o.setMolecularMarker(o.molecularMarker());
  o.setPrecursorSelection(o.precursorSelection());
}

void exerciseChromatogram(ManagedObject& object) {
  auto& o = dynamic_cast<Chromatogram&>(object);
  o.setChromatogramName(o.chromatogramName());
  o.setRawFileName(o.rawFileName());
  o.setDataFolderRelativePath(o.dataFolderRelativePath());
  o.setDataFolderURL(o.dataFolderURL());
  o.setNumberOfSpectra(o.numberOfSpectra());
  o.setNumberOfFragmentSpectra(o.numberOfFragmentSpectra());
  o.setDuration(o.duration());
  o.setDeltaTimeMin(o.deltaTimeMin());
  o.setIntegratedIonCount(o.integratedIonCount());
  o.setParallelFragmentation(o.parallelFragmentation());
  o.setTime(o.time());
  o.setIdTag(o.idTag());
  o.setInfo(o.info());
  o.setMapData(o.mapData());
  o.setSpectrumModel(o.spectrumModel());
  o.setSpectrumModelData(o.spectrumModelData());
  o.setFragmentSpectrumModel(o.fragmentSpectrumModel());
  o.setFragmentSpectrumModelData(o.fragmentSpectrumModelData());
  o.setDestinedForDeletion(o.destinedForDeletion());
  EXPECT_TRUE(o.spectrum().empty());
  EXPECT_EQ(o.mutableSpectrum().size(), 0u);
  EXPECT_TRUE(o.fragmentSpectrum().empty());
  EXPECT_EQ(o.mutableFragmentSpectrum().size(), 0u);
  EXPECT_TRUE(o.spectrumDerived().empty());
  EXPECT_EQ(o.mutableSpectrumDerived().size(), 0u);
  EXPECT_TRUE(o.precursorSelections().empty());
  EXPECT_EQ(o.mutablePrecursorSelections().size(), 0u);
  EXPECT_TRUE(o.chromatogramGroup().empty());
  EXPECT_EQ(o.mutableChromatogramGroup().size(), 0u);
  EXPECT_TRUE(o.myChromatogramAlignments().empty());
  EXPECT_EQ(o.mutableMyChromatogramAlignments().size(), 0u);
  EXPECT_TRUE(o.referenceChromatogramAlignments().empty());
  EXPECT_EQ(o.mutableReferenceChromatogramAlignments().size(), 0u);
  EXPECT_TRUE(o.chromatogramNormalizations().empty());
  EXPECT_EQ(o.mutableChromatogramNormalizations().size(), 0u);
  EXPECT_TRUE(o.chromatogramMaps().empty());
  EXPECT_EQ(o.mutableChromatogramMaps().size(), 0u);
  o.setDatabaseSearchResult(o.databaseSearchResult());
  EXPECT_TRUE(o.dataCollections().empty());
  EXPECT_EQ(o.mutableDataCollections().size(), 0u);
  EXPECT_TRUE(o.ionGroup().empty());
  EXPECT_EQ(o.mutableIonGroup().size(), 0u);
  EXPECT_TRUE(o.ionVolumeGroups().empty());
  EXPECT_EQ(o.mutableIonVolumeGroups().size(), 0u);
  EXPECT_TRUE(o.molecularMarkerGroups().empty());
  EXPECT_EQ(o.mutableMolecularMarkerGroups().size(), 0u);
  o.setMolecularReferenceGroup(o.molecularReferenceGroup());
  o.setNormProtein(o.normProtein());
  o.setNormProteinID(o.normProteinID());
  o.setReferenceProteinGroup(o.referenceProteinGroup());
  EXPECT_TRUE(o.proteinGroups().empty());
  EXPECT_EQ(o.mutableProteinGroups().size(), 0u);
  EXPECT_TRUE(o.proteins().empty());
  EXPECT_EQ(o.mutableProteins().size(), 0u);
  EXPECT_TRUE(o.precursorListGroups().empty());
  EXPECT_EQ(o.mutablePrecursorListGroups().size(), 0u);
}

void exercisePrecursorSelection(ManagedObject& object) {
  auto& o = dynamic_cast<PrecursorSelection&>(object);
  o.setMz(o.mz());
  o.setCharge(o.charge());
  o.setIntensity(o.intensity());
  o.setSelectionLowerOffset(o.selectionLowerOffset());
  o.setSelectionUpperOffset(o.selectionUpperOffset());
  o.setChromatogram(o.chromatogram());
  EXPECT_TRUE(o.fragmentSpectra().empty());
  EXPECT_EQ(o.mutableFragmentSpectra().size(), 0u);
  EXPECT_TRUE(o.chromatogramSpectra().empty());
  EXPECT_EQ(o.mutableChromatogramSpectra().size(), 0u);
}

void exerciseChromatogramMap(ManagedObject& object) {
  auto& o = dynamic_cast<ChromatogramMap&>(object);
  o.setMapData(o.mapData());
  o.setIntensityMin(o.intensityMin());
  o.setIntensityMax(o.intensityMax());
  o.setChromatogram(o.chromatogram());
  o.setChromatogramGroup(o.chromatogramGroup());
  o.setDataCollection(o.dataCollection());
}

void exerciseChromatogramGroup(ManagedObject& object) {
  auto& o = dynamic_cast<ChromatogramGroup&>(object);
  o.setChromatogramGroupName(o.chromatogramGroupName());
  o.setInfo(o.info());
  EXPECT_TRUE(o.chromatograms().empty());
  EXPECT_EQ(o.mutableChromatograms().size(), 0u);
  EXPECT_TRUE(o.chromatogramAlignments().empty());
  EXPECT_EQ(o.mutableChromatogramAlignments().size(), 0u);
  EXPECT_TRUE(o.chromatogramNormalizations().empty());
  EXPECT_EQ(o.mutableChromatogramNormalizations().size(), 0u);
  EXPECT_TRUE(o.chromatogramMaps().empty());
  EXPECT_EQ(o.mutableChromatogramMaps().size(), 0u);
  o.setNormIonGroup(o.normIonGroup());
  EXPECT_TRUE(o.ionGroups().empty());
  EXPECT_EQ(o.mutableIonGroups().size(), 0u);
  EXPECT_TRUE(o.databaseSearchResults().empty());
  EXPECT_EQ(o.mutableDatabaseSearchResults().size(), 0u);
  EXPECT_TRUE(o.databaseSearchJoins().empty());
  EXPECT_EQ(o.mutableDatabaseSearchJoins().size(), 0u);
  EXPECT_TRUE(o.proteinGroups().empty());
  EXPECT_EQ(o.mutableProteinGroups().size(), 0u);
  o.setDataCollection(o.dataCollection());
}

void exerciseChromatogramAlignment(ManagedObject& object) {
  auto& o = dynamic_cast<ChromatogramAlignment&>(object);
  o.setAlignmentPointsArray(o.alignmentPointsArray());
  o.setChromatogramAxisTransformation(o.chromatogramAxisTransformation());
  o.setAlignedChromatogram(o.alignedChromatogram());
  o.setReferenceChromatogram(o.referenceChromatogram());
  o.setChromatogramGroup(o.chromatogramGroup());
  o.setDataCollection(o.dataCollection());
}

void exerciseChromatogramNormalization(ManagedObject& object) {
  auto& o = dynamic_cast<ChromatogramNormalization&>(object);
  o.setChromatogramIonCountNormalization(o.chromatogramIonCountNormalization());
  o.setNormalizationFunctionParameters(o.normalizationFunctionParameters());
  o.setChromatogram(o.chromatogram());
  o.setChromatogramGroup(o.chromatogramGroup());
  o.setNormIonGroup(o.normIonGroup());
}

void exerciseDataCollection(ManagedObject& object) {
  auto& o = dynamic_cast<DataCollection&>(object);
  o.setName(o.name());
  o.setInfo(o.info());
  o.setDestinedForDeletion(o.destinedForDeletion());
  o.setVisibleViewsData(o.visibleViewsData());
  o.setHiddenViewsData(o.hiddenViewsData());
  EXPECT_TRUE(o.spectra().empty());
  EXPECT_EQ(o.mutableSpectra().size(), 0u);
  EXPECT_TRUE(o.chromatograms().empty());
  EXPECT_EQ(o.mutableChromatograms().size(), 0u);
  EXPECT_TRUE(o.ionGroups().empty());
  EXPECT_EQ(o.mutableIonGroups().size(), 0u);
  EXPECT_TRUE(o.databaseSearchResults().empty());
  EXPECT_EQ(o.mutableDatabaseSearchResults().size(), 0u);
  EXPECT_TRUE(o.sequences().empty());
  EXPECT_EQ(o.mutableSequences().size(), 0u);
  EXPECT_TRUE(o.chromatogramGroups().empty());
  EXPECT_EQ(o.mutableChromatogramGroups().size(), 0u);
  EXPECT_TRUE(o.normIonGroups().empty());
  EXPECT_EQ(o.mutableNormIonGroups().size(), 0u);
  EXPECT_TRUE(o.markerFragmentGroups().empty());
  EXPECT_EQ(o.mutableMarkerFragmentGroups().size(), 0u);
  EXPECT_TRUE(o.molecularMarkerGroups().empty());
  EXPECT_EQ(o.mutableMolecularMarkerGroups().size(), 0u);
  EXPECT_TRUE(o.molecularReferenceGroups().empty());
  EXPECT_EQ(o.mutableMolecularReferenceGroups().size(), 0u);
  EXPECT_TRUE(o.proteinGroups().empty());
  EXPECT_EQ(o.mutableProteinGroups().size(), 0u);
  EXPECT_TRUE(o.databaseSearchJoins().empty());
  EXPECT_EQ(o.mutableDatabaseSearchJoins().size(), 0u);
  EXPECT_TRUE(o.precursorListGroups().empty());
  EXPECT_EQ(o.mutablePrecursorListGroups().size(), 0u);
  EXPECT_TRUE(o.spectrumViews().empty());
  EXPECT_EQ(o.mutableSpectrumViews().size(), 0u);
  EXPECT_TRUE(o.chromatogramMaps().empty());
  EXPECT_EQ(o.mutableChromatogramMaps().size(), 0u);
  EXPECT_TRUE(o.chromatogramAlignments().empty());
  EXPECT_EQ(o.mutableChromatogramAlignments().size(), 0u);
}

void exerciseSpectrumView(ManagedObject& object) {
  auto& o = dynamic_cast<SpectrumView&>(object);
  o.setSpectrum(o.spectrum());
  o.setDataCollection(o.dataCollection());
  EXPECT_TRUE(o.sequences().empty());
  EXPECT_EQ(o.mutableSequences().size(), 0u);
}

void exerciseDatabaseSearchResult(ManagedObject& object) {
  auto& o = dynamic_cast<DatabaseSearchResult&>(object);
  o.setDatabaseSearchResultName(o.databaseSearchResultName());
  o.setTypeOfSearchEngine(o.typeOfSearchEngine());
  o.setRawFileName(o.rawFileName());
  o.setResultURLString(o.resultURLString());
  o.setNumberOfProteins(o.numberOfProteins());
  o.setNumberOfPeptides(o.numberOfPeptides());
  o.setIdTag(o.idTag());
  o.setDestinedForDeletion(o.destinedForDeletion());
  EXPECT_TRUE(o.proteinID().empty());
  EXPECT_EQ(o.mutableProteinID().size(), 0u);
  EXPECT_TRUE(o.peptideID().empty());
  EXPECT_EQ(o.mutablePeptideID().size(), 0u);
  o.setChromatogram(o.chromatogram());
  o.setChromatogramGroup(o.chromatogramGroup());
  EXPECT_TRUE(o.databaseSearchJoins().empty());
  EXPECT_EQ(o.mutableDatabaseSearchJoins().size(), 0u);
  EXPECT_TRUE(o.dataCollections().empty());
  EXPECT_EQ(o.mutableDataCollections().size(), 0u);
  EXPECT_TRUE(o.ionVolumeGroups().empty());
  EXPECT_EQ(o.mutableIonVolumeGroups().size(), 0u);
}

void exerciseProteinID(ManagedObject& object) {
  auto& o = dynamic_cast<ProteinID&>(object);
  o.setProteinAccession(o.proteinAccession());
  o.setProteinIDName(o.proteinIDName());
  o.setProteinDescription(o.proteinDescription());
  o.setScore(o.score());
  o.setMass(o.mass());
  o.setNumberOfMatches(o.numberOfMatches());
  o.setSequenceCoverage(o.sequenceCoverage());
  o.setSequenceLength(o.sequenceLength());
  o.setTaxonomy(o.taxonomy());
  o.setIdNumber(o.idNumber());
  o.setQuantity(o.quantity());
  o.setDatabaseSearchResult(o.databaseSearchResult());
  EXPECT_TRUE(o.peptideID().empty());
  EXPECT_EQ(o.mutablePeptideID().size(), 0u);
  EXPECT_TRUE(o.normalizedChromatograms().empty());
  EXPECT_EQ(o.mutableNormalizedChromatograms().size(), 0u);
}

void exercisePeptideID(ManagedObject& object) {
  auto& o = dynamic_cast<PeptideID&>(object);
  o.setQueryNumber(o.queryNumber());
  o.setRank(o.rank());
  o.setScore(o.score());
  o.setDeltaScore(o.deltaScore());
  o.setExpectationValue(o.expectationValue());
  o.setIdentityThreshold(o.identityThreshold());
  o.setHomologyThreshold(o.homologyThreshold());
  o.setNumberOfMatches(o.numberOfMatches());
  o.setSequence(o.sequence());
  o.setVariableModification(o.variableModification());
  o.setCalculatedMass(o.calculatedMass());
  o.setMzValue(o.mzValue());
  o.setCharge(o.charge());
  o.setElutionTime(o.elutionTime());
  o.setMzMeasured(o.mzMeasured());
  o.setElutionTimeMeasured(o.elutionTimeMeasured());
  o.setIonData(o.ionData());
  o.setDatabaseSearchResult(o.databaseSearchResult());
  EXPECT_TRUE(o.proteinID().empty());
  EXPECT_EQ(o.mutableProteinID().size(), 0u);
  EXPECT_TRUE(o.fragmentSpectrum().empty());
  EXPECT_EQ(o.mutableFragmentSpectrum().size(), 0u);
  o.setReferencePeptide(o.referencePeptide());
}

void exerciseSequence(ManagedObject& object) {
  auto& o = dynamic_cast<Sequence&>(object);
  o.setSequenceName(o.sequenceName());
  o.setValue(o.value());
  o.setObjectStoreMember(o.objectStoreMember());
  o.setDataCollection(o.dataCollection());
  EXPECT_TRUE(o.spectrumViews().empty());
  EXPECT_EQ(o.mutableSpectrumViews().size(), 0u);
}

void exerciseDatabaseSearchJoin(ManagedObject& object) {
  auto& o = dynamic_cast<DatabaseSearchJoin&>(object);
  o.setName(o.name());
  o.setIdTag(o.idTag());
  o.setNumberOfDatabaseSearches(o.numberOfDatabaseSearches());
  o.setNumberOfProteins(o.numberOfProteins());
  o.setNumberOfPeptides(o.numberOfPeptides());
  o.setObjectStoreMember(o.objectStoreMember());
  o.setDestinedForDeletion(o.destinedForDeletion());
  EXPECT_TRUE(o.databaseSearchResults().empty());
  EXPECT_EQ(o.mutableDatabaseSearchResults().size(), 0u);
  EXPECT_TRUE(o.proteinIDsJoined().empty());
  EXPECT_EQ(o.mutableProteinIDsJoined().size(), 0u);
  EXPECT_TRUE(o.peptideIDsJoined().empty());
  EXPECT_EQ(o.mutablePeptideIDsJoined().size(), 0u);
  EXPECT_TRUE(o.ionVolumeGroups().empty());
  EXPECT_EQ(o.mutableIonVolumeGroups().size(), 0u);
  o.setChromatogramGroup(o.chromatogramGroup());
  EXPECT_TRUE(o.dataCollections().empty());
  EXPECT_EQ(o.mutableDataCollections().size(), 0u);
}

void exerciseProteinIDJoined(ManagedObject& object) {
  auto& o = dynamic_cast<ProteinIDJoined&>(object);
  o.setDatabaseSearchJoin(o.databaseSearchJoin());
  EXPECT_TRUE(o.peptideIDsJoined().empty());
  EXPECT_EQ(o.mutablePeptideIDsJoined().size(), 0u);
}

void exercisePeptideIDJoined(ManagedObject& object) {
  auto& o = dynamic_cast<PeptideIDJoined&>(object);
  o.setRawFileName(o.rawFileName());
  o.setDatabaseSearchJoin(o.databaseSearchJoin());
  o.setProteinIDJoined(o.proteinIDJoined());
}

void exerciseProteinGroup(ManagedObject& object) {
  auto& o = dynamic_cast<ProteinGroup&>(object);
  o.setName(o.name());
  o.setNumberOfProteins(o.numberOfProteins());
  o.setNumberOfPeptides(o.numberOfPeptides());
  o.setO18LabellingDegree(o.o18LabellingDegree());
  o.setObjectStoreMember(o.objectStoreMember());
  EXPECT_TRUE(o.proteins().empty());
  EXPECT_EQ(o.mutableProteins().size(), 0u);
  o.setChromatogram(o.chromatogram());
  o.setChromatogramGroup(o.chromatogramGroup());
  o.setReferenceChromatogram(o.referenceChromatogram());
  o.setDataCollection(o.dataCollection());
  EXPECT_TRUE(o.ionVolumeGroups().empty());
  EXPECT_EQ(o.mutableIonVolumeGroups().size(), 0u);
}

void exerciseProtein(ManagedObject& object) {
  auto& o = dynamic_cast<Protein&>(object);
  o.setName(o.name());
  o.setInfo(o.info());
  o.setIdNumber(o.idNumber());
  o.setObjectStoreMember(o.objectStoreMember());
  o.setQuantity(o.quantity());
  EXPECT_TRUE(o.peptides().empty());
  EXPECT_EQ(o.mutablePeptides().size(), 0u);
  o.setProteinGroup(o.proteinGroup());
  o.setChromatogram(o.chromatogram());
  EXPECT_TRUE(o.normalizedChromatograms().empty());
  EXPECT_EQ(o.mutableNormalizedChromatograms().size(), 0u);
  o.setIonGroup(o.ionGroup());
}

void exercisePeptide(ManagedObject& object) {
  auto& o = dynamic_cast<Peptide&>(object);
  o.setSequence(o.sequence());
  o.setFormattedSequence(o.formattedSequence());
  o.setChargeState(o.chargeState());
  o.setElutionTime(o.elutionTime());
  o.setElutionTimeMeasured(o.elutionTimeMeasured());
  o.setMonoisotopicMass(o.monoisotopicMass());
  o.setAverageMass(o.averageMass());
  o.setInfo(o.info());
  o.setProtein(o.protein());
  EXPECT_TRUE(o.peptideIDs().empty());
  EXPECT_EQ(o.mutablePeptideIDs().size(), 0u);
}

void exerciseIonGroup(ManagedObject& object) {
  auto& o = dynamic_cast<IonGroup&>(object);
  o.setIonGroupName(o.ionGroupName());
  o.setIons(o.ions());
  o.setNumberOfIons(o.numberOfIons());
  o.setObjectStoreMember(o.objectStoreMember());
  o.setChromatogram(o.chromatogram());
  o.setChromatogramGroup(o.chromatogramGroup());
  EXPECT_TRUE(o.ionVolumeGroups().empty());
  EXPECT_EQ(o.mutableIonVolumeGroups().size(), 0u);
  EXPECT_TRUE(o.dataCollections().empty());
  EXPECT_EQ(o.mutableDataCollections().size(), 0u);
  o.setProtein(o.protein());
}

void exerciseNormIonGroup(ManagedObject& object) {
  auto& o = dynamic_cast<NormIonGroup&>(object);
  o.setNormTotalIonCount(o.normTotalIonCount());
  o.setTotalIonCountNormalization(o.totalIonCountNormalization());
  EXPECT_TRUE(o.chromatogramNormalizations().empty());
  EXPECT_EQ(o.mutableChromatogramNormalizations().size(), 0u);
  EXPECT_TRUE(o.myDataCollections().empty());
  EXPECT_EQ(o.mutableMyDataCollections().size(), 0u);
  o.setNormalizedChromatogramGroup(o.normalizedChromatogramGroup());
}

void exerciseIonVolumeGroup(ManagedObject& object) {
  auto& o = dynamic_cast<IonVolumeGroup&>(object);
  o.setIonVolumes(o.ionVolumes());
  o.setChromatogram(o.chromatogram());
  o.setIonGroup(o.ionGroup());
  o.setDatabaseSearchResult(o.databaseSearchResult());
  o.setDatabaseSearchJoin(o.databaseSearchJoin());
  o.setProteinGroup(o.proteinGroup());
  o.setMolecularMarkerGroup(o.molecularMarkerGroup());
  o.setMarkerFragmentGroup(o.markerFragmentGroup());
}

void exerciseMolecularReference(ManagedObject& object) {
  auto& o = dynamic_cast<MolecularReference&>(object);
  o.setName(o.name());
  o.setDeltaMass(o.deltaMass());
  o.setNumberOfNeutrons(o.numberOfNeutrons());
  o.setColor(o.color());
  o.setResidueBasedUpon(o.residueBasedUpon());
  o.setMolecularReferenceGroup(o.molecularReferenceGroup());
}

void exerciseMolecularReferenceGroup(ManagedObject& object) {
  auto& o = dynamic_cast<MolecularReferenceGroup&>(object);
  o.setName(o.name());
  o.setObjectStoreMember(o.objectStoreMember());
  EXPECT_TRUE(o.molecularReferences().empty());
  EXPECT_EQ(o.mutableMolecularReferences().size(), 0u);
  EXPECT_TRUE(o.chromatograms().empty());
  EXPECT_EQ(o.mutableChromatograms().size(), 0u);
  o.setDataCollection(o.dataCollection());
}

void exerciseMolecularMarker(ManagedObject& object) {
  auto& o = dynamic_cast<MolecularMarker&>(object);
  o.setName(o.name());
  o.setInfo(o.info());
  o.setMzValue(o.mzValue());
  o.setCharge(o.charge());
  o.setElutionTime(o.elutionTime());
  o.setElutionTimeMeasured(o.elutionTimeMeasured());
  o.setSequence(o.sequence());
  o.setCorrelationBasedTimeInChromatograms(o.correlationBasedTimeInChromatograms());
  o.setMolecularMarkerGroup(o.molecularMarkerGroup());
  EXPECT_TRUE(o.markerSets().empty());
  EXPECT_EQ(o.mutableMarkerSets().size(), 0u);
  o.setMarkerFragmentGroup(o.markerFragmentGroup());
  EXPECT_TRUE(o.correlationChromSpectra().empty());
  EXPECT_EQ(o.mutableCorrelationChromSpectra().size(), 0u);
  o.setFragmentSpectrum(o.fragmentSpectrum());
  o.setManagedCachedData(o.managedCachedData());
}

void exerciseMolecularMarkerGroup(ManagedObject& object) {
  auto& o = dynamic_cast<MolecularMarkerGroup&>(object);
  o.setName(o.name());
  o.setNumberOfMarkers(o.numberOfMarkers());
  o.setNumberOfMarkerFragments(o.numberOfMarkerFragments());
  o.setNumberOfMarkerSets(o.numberOfMarkerSets());
  o.setObjectStoreMember(o.objectStoreMember());
  EXPECT_TRUE(o.molecularMarkers().empty());
  EXPECT_EQ(o.mutableMolecularMarkers().size(), 0u);
  EXPECT_TRUE(o.markerSets().empty());
  EXPECT_EQ(o.mutableMarkerSets().size(), 0u);
  EXPECT_TRUE(o.chromatograms().empty());
  EXPECT_EQ(o.mutableChromatograms().size(), 0u);
  EXPECT_TRUE(o.ionVolumeGroups().empty());
  EXPECT_EQ(o.mutableIonVolumeGroups().size(), 0u);
  o.setDataCollection(o.dataCollection());
}

void exerciseMarkerSet(ManagedObject& object) {
  auto& o = dynamic_cast<MarkerSet&>(object);
  o.setName(o.name());
  o.setInfo(o.info());
  o.setMolecularMarkerGroup(o.molecularMarkerGroup());
  EXPECT_TRUE(o.molecularMarkers().empty());
  EXPECT_EQ(o.mutableMolecularMarkers().size(), 0u);
}

void exerciseMarkerFragmentGroup(ManagedObject& object) {
  auto& o = dynamic_cast<MarkerFragmentGroup&>(object);
  o.setName(o.name());
  o.setObjectStoreMember(o.objectStoreMember());
  o.setMarkerFragments(o.markerFragments());
  o.setDataCollection(o.dataCollection());
  EXPECT_TRUE(o.managedCachedDatas().empty());
  EXPECT_EQ(o.mutableManagedCachedDatas().size(), 0u);
  o.setMolecularMarker(o.molecularMarker());
  o.setPrecursorListGroup(o.precursorListGroup());
  EXPECT_TRUE(o.ionVolumeGroups().empty());
  EXPECT_EQ(o.mutableIonVolumeGroups().size(), 0u);
}

void exercisePrecursorList(ManagedObject& object) {
  auto& o = dynamic_cast<PrecursorList&>(object);
  o.setRetentionTime(o.retentionTime());
  o.setCorrelatedPrecursors(o.correlatedPrecursors());
  o.setPrecursorListGroup(o.precursorListGroup());
}

void exercisePrecursorListGroup(ManagedObject& object) {
  auto& o = dynamic_cast<PrecursorListGroup&>(object);
  o.setName(o.name());
  o.setObjectStoreMember(o.objectStoreMember());
  o.setChromatogram(o.chromatogram());
  EXPECT_TRUE(o.precursorLists().empty());
  EXPECT_EQ(o.mutablePrecursorLists().size(), 0u);
  EXPECT_TRUE(o.dataCollections().empty());
  EXPECT_EQ(o.mutableDataCollections().size(), 0u);
  EXPECT_TRUE(o.setMarkerFragmentGroup(o.markerFragmentGroup()).has_value());
}

void exerciseManagedCachedData(ManagedObject& object) {
  auto& o = dynamic_cast<ManagedCachedData&>(object);
  o.setAssociatedObjectID(o.associatedObjectID());
  o.setContent(o.content());
  o.setMarkerFragmentGroup(o.markerFragmentGroup());
  o.setMolecularMarker(o.molecularMarker());
}

struct AccessorCase {
  const char* entity;
  void (*exercise)(ManagedObject&);
};

constexpr AccessorCase accessorCases[] = {
    {"SpectrumSingle", exerciseSpectrumSingle},
    {"Spectrum", exerciseSpectrum},
    {"FragmentSpectrum", exerciseFragmentSpectrum},
    {"ChromatogramSpectrum", exerciseChromatogramSpectrum},
    {"Chromatogram", exerciseChromatogram},
    {"PrecursorSelection", exercisePrecursorSelection},
    {"ChromatogramMap", exerciseChromatogramMap},
    {"ChromatogramGroup", exerciseChromatogramGroup},
    {"ChromatogramAlignment", exerciseChromatogramAlignment},
    {"ChromatogramNormalization", exerciseChromatogramNormalization},
    {"DataCollection", exerciseDataCollection},
    {"SpectrumView", exerciseSpectrumView},
    {"DatabaseSearchResult", exerciseDatabaseSearchResult},
    {"ProteinID", exerciseProteinID},
    {"PeptideID", exercisePeptideID},
    {"Sequence", exerciseSequence},
    {"DatabaseSearchJoin", exerciseDatabaseSearchJoin},
    {"ProteinIDJoined", exerciseProteinIDJoined},
    {"PeptideIDJoined", exercisePeptideIDJoined},
    {"ProteinGroup", exerciseProteinGroup},
    {"Protein", exerciseProtein},
    {"Peptide", exercisePeptide},
    {"IonGroup", exerciseIonGroup},
    {"NormIonGroup", exerciseNormIonGroup},
    {"IonVolumeGroup", exerciseIonVolumeGroup},
    {"MolecularReference", exerciseMolecularReference},
    {"MolecularReferenceGroup", exerciseMolecularReferenceGroup},
    {"MolecularMarker", exerciseMolecularMarker},
    {"MolecularMarkerGroup", exerciseMolecularMarkerGroup},
    {"MarkerSet", exerciseMarkerSet},
    {"MarkerFragmentGroup", exerciseMarkerFragmentGroup},
    {"PrecursorList", exercisePrecursorList},
    {"PrecursorListGroup", exercisePrecursorListGroup},
    {"ManagedCachedData", exerciseManagedCachedData},
};

TEST(EntityClasses, EveryTypedAccessorMatchesTheModel) {
  testing::TemporaryFolder folder;
  auto container = testing::openStoredModelContainer(folder.path() / "accessors.tessivane");
  ASSERT_NE(container, nullptr);
  ASSERT_EQ(std::size(accessorCases), tessivaneModel()->entities().size()) << "an entity has no case here";
  for (const AccessorCase& c : accessorCases) {
    SCOPED_TRACE(c.entity);
    Expected<ManagedObject*> object = container->viewContext().insertNewObjectForEntityForName(c.entity);
    ASSERT_TRUE(object.has_value()) << object.error().description();
    c.exercise(**object);
  }
  EXPECT_TRUE(container->viewContext().save().has_value());
}

}  // namespace
}  // namespace tessivane
