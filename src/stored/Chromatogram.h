// Chromatogram - one acquired LC-MS run with its spectra, precursor selections, data folder and spectrum models.
//
// Typed accessors over the model description (TessivaneModel), the two spectrum models kept as
// archives, the run's data folder, time span, polarity and the normalisation in force.
//
// Deleting a chromatogram removes its data folder, which holds the data points files of its
// acquired and derived spectra, once the deleting save has reached the store; a deletion that is
// rolled back removes nothing.
//
// What the system does with a run lies in free functions taking it, one header per role beside
// its implementation: runs/ (ChromatogramTimeLookups, ChromatogramSerialSpectra,
// ChromatogramDerivedTraces, ChromatogramFirstMap), extraction/ (ChromatogramExtraction,
// ChromatogramWindowQueries, ChromatogramAsyncExtraction, ChromatogramIsotopeRatios) and
// quantification/ (ChromatogramRetentionTimes, ChromatogramQuantification,
// ChromatogramCentroidedTraces, ChromatogramPrecursorLookup).
//
// An instance belongs to its context and is used on that context's queue only. Its in-memory
// values (decoded spectrum models, data folder location, peak model, date, the roles' caches) are
// per instance and unsynchronised; they are never stored and never mark the object changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/Interval.h"
#include "platform/core/Error.h"
#include "platform/core/Uuid.h"
#include "platform/core/Value.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PropertyValue.h"
#include "platform/store/RelationshipSet.h"
#include "foundations/ChromatogramMapDataTransformer.h"
#include "stored/ArchivedBytes.h"
#include "stored/RunCaches.h"
#include "stored/StoredObject.h"

namespace tessivane {

class ManagedObjectContext;

class ChromatogramAlignment;
class ChromatogramGroup;
class ChromatogramMap;
class ChromatogramNormalization;
class ChromatogramPeakModel;
class DataCollection;
class DatabaseSearchResult;
class IonGroup;
class IonVolumeGroup;
class MarkerFragmentGroup;
class MolecularMarkerGroup;
class MolecularReferenceGroup;
class PrecursorListGroup;
class PrecursorSelection;
class Protein;
class ProteinGroup;
class ProteinID;
class SpectrumModel;
class SpectrumSingle;

class Chromatogram : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view chromatogramName = "chromatogramName";
    static constexpr std::string_view rawFileName = "rawFileName";
    static constexpr std::string_view dataFolderRelativePath = "dataFolderRelativePath";
    static constexpr std::string_view dataFolderURL = "dataFolderURL";
    static constexpr std::string_view numberOfSpectra = "numberOfSpectra";
    static constexpr std::string_view numberOfFragmentSpectra = "numberOfFragmentSpectra";
    static constexpr std::string_view duration = "duration";
    static constexpr std::string_view deltaTimeMin = "deltaTimeMin";
    static constexpr std::string_view integratedIonCount = "integratedIonCount";
    static constexpr std::string_view parallelFragmentation = "parallelFragmentation";
    static constexpr std::string_view time = "time";
    static constexpr std::string_view idTag = "idTag";
    static constexpr std::string_view info = "info";
    static constexpr std::string_view mapData = "mapData";
    static constexpr std::string_view spectrumModel = "spectrumModel";
    static constexpr std::string_view spectrumModelData = "spectrumModelData";
    static constexpr std::string_view fragmentSpectrumModel = "fragmentSpectrumModel";
    static constexpr std::string_view fragmentSpectrumModelData = "fragmentSpectrumModelData";
    static constexpr std::string_view destinedForDeletion = "destinedForDeletion";
    static constexpr std::string_view spectrum = "spectrum";
    static constexpr std::string_view fragmentSpectrum = "fragmentSpectrum";
    static constexpr std::string_view spectrumDerived = "spectrumDerived";
    static constexpr std::string_view precursorSelections = "precursorSelections";
    static constexpr std::string_view chromatogramGroup = "chromatogramGroup";
    static constexpr std::string_view myChromatogramAlignments = "myChromatogramAlignments";
    static constexpr std::string_view referenceChromatogramAlignments = "referenceChromatogramAlignments";
    static constexpr std::string_view chromatogramNormalizations = "chromatogramNormalizations";
    static constexpr std::string_view chromatogramMaps = "chromatogramMaps";
    static constexpr std::string_view databaseSearchResult = "databaseSearchResult";
    static constexpr std::string_view dataCollections = "dataCollections";
    static constexpr std::string_view ionGroup = "ionGroup";
    static constexpr std::string_view ionVolumeGroups = "ionVolumeGroups";
    static constexpr std::string_view molecularMarkerGroups = "molecularMarkerGroups";
    static constexpr std::string_view molecularReferenceGroup = "molecularReferenceGroup";
    static constexpr std::string_view normProtein = "normProtein";
    static constexpr std::string_view normProteinID = "normProteinID";
    static constexpr std::string_view referenceProteinGroup = "referenceProteinGroup";
    static constexpr std::string_view proteinGroups = "proteinGroups";
    static constexpr std::string_view proteins = "proteins";
    static constexpr std::string_view precursorListGroups = "precursorListGroups";
  };
  using StoredObject::StoredObject;

  // The setters that setting by key runs (SetterRules).
  const SetterRules* setterRules() const override;
  ~Chromatogram() override;

  static constexpr std::string_view entityName = "Chromatogram";
  static constexpr std::string_view defaultName = "Chromatogram";
  static constexpr std::string_view infoHeading = "Chromatogram Info";

  static FetchRequest fetchRequest();

  // ---- texts of the library, the lists and the properties pane
  std::string kindOfObject() const override { return "Chromatogram"; }
  std::string objectName() const override { return chromatogramName().value_or(std::string()); }
  void setObjectName(std::string name) override { setChromatogramName(std::move(name)); }
  // "Number of spectra: <s>, fragment spectra: <f>, duration: <d> min", leaving out what is 0 or unset.
  std::string objectDescription() const override;
  // "(<spectra> - <fragment spectra>)".
  std::string shortObjectDescription() const override;
  // Name (editable), counts, duration, parallel fragmentation, raw file and arbitrary time
  // (editable), then the search result, reference groups, norm protein and groups the run has.
  std::vector<PropertyDescriptor> propertiesDescription() override;
  // The norm protein identification's name (its description when the name is empty), else the
  // norm protein's name (its info when the name is empty); none without either.
  std::optional<std::string> normProteinName() const;

  // ---- the drag pasteboard: the chromatogram travels as the archived URI of its object ID
  // The library data objects type and the chromatogram type on the drag pasteboard; none elsewhere.
  std::vector<std::string> writableTypesForPasteboard(std::string_view pasteboardName) const;
  static std::vector<std::string> readableTypesForPasteboard(std::string_view pasteboardName);
  // The archived URI for either type; empty data for any other type.
  Data pasteboardPropertyListForType(std::string_view type) const;
  // The data a drag pasteboard item asks for the chromatogram type; none for another pasteboard or type.
  std::optional<Data> provideDataForType(std::string_view pasteboardName, std::string_view type) const;
  // The existing chromatogram of context whose archived URI propertyList holds, for the library
  // data objects type; nullptr, logged, for another type, damaged or oversized data, a URI of
  // another store, a deleted object or an object that is not exactly a chromatogram.
  static Chromatogram* initWithPasteboardPropertyListOfType(const Data& propertyList, std::string_view type,
                                                            ManagedObjectContext& context);

  std::optional<std::string> chromatogramName() const;
  void setChromatogramName(std::optional<std::string> value);
  std::optional<std::string> rawFileName() const;
  void setRawFileName(std::optional<std::string> value);
  std::optional<std::string> dataFolderRelativePath() const;
  void setDataFolderRelativePath(std::optional<std::string> value);
  // The data folder in the store's directory; held once made from dataFolderRelativePath (nullopt
  // while that is missing or empty, or when it leaves the library).
  std::optional<std::filesystem::path> dataFolderURL() const;
  // Replaces the held location (observers of "dataFolderURL" hear it); nothing is stored.
  void setDataFolderURL(std::optional<std::filesystem::path> value);
  std::optional<std::int64_t> numberOfSpectra() const;
  void setNumberOfSpectra(std::optional<std::int64_t> value);
  std::optional<std::int64_t> numberOfFragmentSpectra() const;
  void setNumberOfFragmentSpectra(std::optional<std::int64_t> value);
  std::optional<double> duration() const;
  void setDuration(std::optional<double> value);
  std::optional<double> deltaTimeMin() const;
  void setDeltaTimeMin(std::optional<double> value);
  std::optional<double> integratedIonCount() const;
  void setIntegratedIonCount(std::optional<double> value);
  std::optional<bool> parallelFragmentation() const;
  void setParallelFragmentation(std::optional<bool> value);
  std::optional<double> time() const;
  void setTime(std::optional<double> value);
  std::optional<Uuid> idTag() const;
  void setIdTag(std::optional<Uuid> value);
  std::optional<ArchivedBytes> info() const;
  void setInfo(std::optional<ArchivedBytes> value);
  std::optional<ChromatogramMapDataDictionary> mapData() const;
  void setMapData(std::optional<ChromatogramMapDataDictionary> value);
  // The model of the MS1 spectra: the one held, else decoded from spectrumModelData and held from
  // then on; null without archived data (or with data that cannot be read, logged). The same
  // object is answered until another is set or the object is refreshed. Models are never changed
  // once held, so a model handed out stays valid and unchanged on any thread: a change is made on
  // a copy, which the setter then holds and archives.
  std::shared_ptr<const SpectrumModel> spectrumModel() const;
  // Holds the model and stores its archive (nil for a null model).
  void setSpectrumModel(std::shared_ptr<const SpectrumModel> value);
  std::optional<Data> spectrumModelData() const;
  void setSpectrumModelData(std::optional<Data> value);
  // The same for the model of the fragment spectra.
  std::shared_ptr<const SpectrumModel> fragmentSpectrumModel() const;
  void setFragmentSpectrumModel(std::shared_ptr<const SpectrumModel> value);
  std::optional<Data> fragmentSpectrumModelData() const;
  void setFragmentSpectrumModelData(std::optional<Data> value);
  // Holds models already decoded from the saved archives of this run (by its object in another
  // context), so that reading them does not load this object's row with its large map; on a fault
  // only, since a loaded object holds its own. For work that reads a run's spectra in contexts of
  // its own and needs nothing else of the run. A refresh drops them like any held model.
  void holdSavedModels(std::shared_ptr<const SpectrumModel> spectrumModel,
                       std::shared_ptr<const SpectrumModel> fragmentSpectrumModel);
  bool destinedForDeletion() const;
  void setDestinedForDeletion(bool value);

  // The run's chromatographic peak model, made on first use with this object's context and ID
  // and the peak width table of the MS1 spectrum model; null without a context.
  std::shared_ptr<ChromatogramPeakModel> chromatographicPeakModel();

  // (0, duration); duration 0 when unset.
  Interval timeSpan() const;
  // "0.0 - 12.5": start and end of the time span in the x value format (2 fraction digits at
  // most); the start alone when both read alike.
  std::string timeRange() const;
  // The polarity of any one of the MS1 spectra (nullopt when it has none); true (positive) for a
  // run without MS1 spectra.
  std::optional<bool> spectrumPolarity() const;
  // chromatogramName, or "Chromatogram" without one.
  std::string name() const;

  // An in-memory date (never stored), cleared on insert and fetch.
  std::optional<Date> date() const;
  void setDate(std::optional<Date> value);

  // The alignments of this run (myChromatogramAlignments) made within group.
  std::vector<ChromatogramAlignment*> alignmentsWithinGroup(const ChromatogramGroup* group) const;
  // The normalisation in force: the only one; with several, the one the run's only group gives
  // for it (nullptr when the run is in no group or in two or more).
  ChromatogramNormalization* chromatogramNormalization() const;
  bool isNormalized() const { return chromatogramNormalization() != nullptr; }
  // The run's normalisation within group: the only one; with several, the one group gives for
  // the run when the run belongs to it, else nullptr.
  ChromatogramNormalization* chromatogramNormalizationInGroup(const ChromatogramGroup* group) const;
  bool dataDependentSelectorIsVisible() const { return true; }

  // The check the context's save runs for each property. Everything is accepted while the context
  // is importing; otherwise the value must suit the attribute (kind, required). A refused value is
  // logged ("Validation error in chromatogram, ...") and answered as the error, failing the save.
  [[nodiscard]] Expected<void> validateValue(std::string_view key, const PropertyValue& value) const override;

  std::vector<SpectrumSingle*> spectrum() const;
  RelationshipSet mutableSpectrum();
  std::vector<SpectrumSingle*> fragmentSpectrum() const;
  RelationshipSet mutableFragmentSpectrum();
  std::vector<SpectrumSingle*> spectrumDerived() const;
  RelationshipSet mutableSpectrumDerived();
  std::vector<PrecursorSelection*> precursorSelections() const;
  RelationshipSet mutablePrecursorSelections();
  std::vector<ChromatogramGroup*> chromatogramGroup() const;
  RelationshipSet mutableChromatogramGroup();
  std::vector<ChromatogramAlignment*> myChromatogramAlignments() const;
  RelationshipSet mutableMyChromatogramAlignments();
  std::vector<ChromatogramAlignment*> referenceChromatogramAlignments() const;
  RelationshipSet mutableReferenceChromatogramAlignments();
  std::vector<ChromatogramNormalization*> chromatogramNormalizations() const;
  RelationshipSet mutableChromatogramNormalizations();
  std::vector<ChromatogramMap*> chromatogramMaps() const;
  RelationshipSet mutableChromatogramMaps();
  DatabaseSearchResult* databaseSearchResult() const;
  void setDatabaseSearchResult(DatabaseSearchResult* value);
  std::vector<DataCollection*> dataCollections() const;
  RelationshipSet mutableDataCollections();
  std::vector<IonGroup*> ionGroup() const;
  RelationshipSet mutableIonGroup();
  std::vector<IonVolumeGroup*> ionVolumeGroups() const;
  RelationshipSet mutableIonVolumeGroups();
  std::vector<MolecularMarkerGroup*> molecularMarkerGroups() const;
  RelationshipSet mutableMolecularMarkerGroups();
  MolecularReferenceGroup* molecularReferenceGroup() const;
  // Deletes the run's normalisations when given a group (see setChromatogramNormalizations below).
  void setMolecularReferenceGroup(MolecularReferenceGroup* value);
  Protein* normProtein() const;
  void setNormProtein(Protein* value);
  ProteinID* normProteinID() const;
  void setNormProteinID(ProteinID* value);
  ProteinGroup* referenceProteinGroup() const;
  void setReferenceProteinGroup(ProteinGroup* value);
  std::vector<ProteinGroup*> proteinGroups() const;
  RelationshipSet mutableProteinGroups();
  std::vector<Protein*> proteins() const;
  RelationshipSet mutableProteins();
  std::vector<PrecursorListGroup*> precursorListGroups() const;
  RelationshipSet mutablePrecursorListGroups();
  // A run is normalised through a molecular reference group or through chromatogram
  // normalisations, never both: setMolecularReferenceGroup with a group deletes the normalisations
  // from the context (null only clears the group); giving normalisations clears the group. Setting
  // either by key runs these setters too; code that must not trigger this uses
  // setModeledValueForKey or mutableChromatogramNormalizations().
  void setChromatogramNormalizations(const std::vector<ChromatogramNormalization*>& normalizations);
  void addChromatogramNormalizationsObject(ChromatogramNormalization* normalization);

  // The in-memory state of the roles that work on the run (time indexes, lookup positions).
  RunCaches& caches() const { return caches_; }

  // Starts the correlation of fragmentGroup's fragments with precursors in this run (main thread,
  // objects of the main context): saves the run's context (a failure is ignored) and queues the
  // correlation, reporting numberOfReportedPrecursors candidates per time point (30 for 0 or
  // less), with a completion on the main queue that tells the user the outcome and opens the
  // stored precursor list group in collection (when one is given). A group without context or
  // deleted is refused with a warning, and nothing is queued.
  void findPrecursorsGeneratingWithFragmentGroup(MarkerFragmentGroup* fragmentGroup,
                                                 std::int64_t numberOfReportedPrecursors, DataCollection* collection);

  // Deletion: batch-deletes the run's spectra, precursor selections, maps, alignments,
  // normalisations and ion volumes (progress: "Deleting a chromatogram: removing store entries"),
  // then, once they are gone, removes the run's data folder ("... removing data files", the
  // indicator indeterminate meanwhile and then as it was). A folder that cannot be removed, or a
  // stored path that is no data folder of the library, is error 106, shown through the report
  // sink; the deletion goes on without it. When the store entries could not all be deleted the
  // folder stays and the answer holds the error.
  BatchDeletionResult willBeDeleted(ProgressManager* progress) override;

protected:
  void awakeFromInsert() override;
  void awakeFromFetch() override;
  void didTurnIntoFault() override;
  void prepareForDeletion() override;
  void didSave() override;
  void didChangeRelationship(std::string_view key) override;
  void didMergeChanges(const ObjectIDChanges& changes) override;
  bool hearsMergedChanges() const override { return true; }
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override;
  void logCascadeFailure(const RelationshipDescription& relationship, const Error& error) const override;
  std::optional<std::string> dataFolderRemovedWithObject() const override;

private:
  // A spectrum model held in memory beside its archive attribute.
  struct HeldModel {
    std::shared_ptr<const SpectrumModel> model;
    bool decodeAgain = true;  // read the archive at the next access (new or refreshed object)
  };
  std::shared_ptr<const SpectrumModel> heldModel(HeldModel& held, std::string_view dataKey) const;
  void holdAndArchiveModel(HeldModel& held, std::string_view modelKey, std::string_view dataKey,
                           std::shared_ptr<const SpectrumModel> model);
  void archiveModel(std::string_view dataKey, const SpectrumModel* model);
  // Removes the data folder, reporting a failure as error 106.
  void removeDataFolderOnDeletion();

  mutable HeldModel spectrumModel_;
  mutable HeldModel fragmentSpectrumModel_;
  mutable std::optional<std::filesystem::path> dataFolderURL_;
  std::shared_ptr<ChromatogramPeakModel> chromatographicPeakModel_;
  std::optional<Date> date_;
  // The data folder to remove once the deletion is saved (library-relative).
  std::optional<std::string> pendingFolderRemoval_;
  // willBeDeleted has dealt with the data folder; the deletion's save leaves it alone.
  bool dataFolderRemovalDone_ = false;
  mutable RunCaches caches_;
};

}  // namespace tessivane
