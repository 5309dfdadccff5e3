// Chromatogram - one acquired LC-MS run with its spectra, precursor selections, data folder and spectrum models.
//
// Typed accessors over the model description (TessivaneModel), the two spectrum models kept as
// archives, the run's data folder, time span, polarity and the normalisation in force.
//
// Deleting a chromatogram removes its data folder, which holds the data points files of its
// acquired and derived spectra, once the deleting save has reached the store; a deletion that is
// rolled back removes nothing.
//
// An instance belongs to its context and is used on that context's queue only. Its in-memory
// values (decoded spectrum models, data folder location, peak model, date, lookup hints) are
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
#include "numerics/XYPoint.h"
#include "platform/core/Error.h"
#include "platform/core/Url.h"
#include "platform/core/Uuid.h"
#include "platform/core/Value.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PropertyValue.h"
#include "platform/store/RelationshipSet.h"
#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"
#include "stored/extraction/ChromatographicDataPoints.h"
#include "stored/extraction/ExtractionDisplayBlocks.h"
#include "stored/quantification/ChromatographicQuantity.h"
#include "stored/runs/ChromatogramMapData.h"

namespace tessivane {

class BlockOperation;
class ChromatogramReconstructionOperation;
class SpectrumAddingOperation;
class ChromatographicDataPoint;
struct MarquardtFit;
class Operation;
class ChromatogramAlignment;
class ChromatogramGroup;
class ChromatogramMap;
class ChromatogramNormalization;
class ChromatogramSpectrum;
class ChromatogramPeakModel;
class DataCollection;
class DatabaseSearchResult;
class FragmentSpectrum;
class IonGroup;
class IonVolumeGroup;
class MolecularMarkerGroup;
class MolecularReferenceGroup;
class PrecursorListGroup;
class PrecursorSelection;
class ProgressManager;
class Protein;
class ProteinGroup;
class ProteinID;
class Spectrum;
class SpectrumModel;
class SpectrumSingle;
struct SpectrumTimeIndex;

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
  ~Chromatogram() override;

  static constexpr std::string_view entityName = "Chromatogram";
  static constexpr std::string_view logCategory = "Chromatogram";
  static constexpr std::string_view defaultName = "Chromatogram";
  static constexpr std::string_view infoHeading = "Chromatogram Info";

  static FetchRequest fetchRequest();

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
  std::optional<ArchivedBytes> mapData() const;
  void setMapData(std::optional<ArchivedBytes> value);
  // The model of the MS1 spectra: the one held, else decoded from spectrumModelData and held from
  // then on; null without archived data (or with data that cannot be read, logged). The same
  // object is answered until another is set or the object is refreshed.
  std::shared_ptr<SpectrumModel> spectrumModel() const;
  // Holds the model and stores its archive (nil for a null model).
  void setSpectrumModel(std::shared_ptr<SpectrumModel> value);
  std::optional<Data> spectrumModelData() const;
  void setSpectrumModelData(std::optional<Data> value);
  // The same for the model of the fragment spectra.
  std::shared_ptr<SpectrumModel> fragmentSpectrumModel() const;
  void setFragmentSpectrumModel(std::shared_ptr<SpectrumModel> value);
  std::optional<Data> fragmentSpectrumModelData() const;
  void setFragmentSpectrumModelData(std::optional<Data> value);
  bool destinedForDeletion() const;
  void setDestinedForDeletion(bool value);

  // Archives model again when it is the very object held as the MS1 or the fragment model (an
  // equal copy does nothing); the context is not saved.
  void saveChangedSpectrumModel(const SpectrumModel& model);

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

  // Checks a value for a property before it is set. Everything is accepted while the context is
  // importing; otherwise the value must suit the attribute (kind, required). A refused value is
  // logged ("Validation error in chromatogram, ...") and answered as the error.
  [[nodiscard]] Expected<void> validateValue(std::string_view key, const PropertyValue& value) const;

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
  // Deletes the run's normalisations when given a group (see "Precursor lookups and normalisation
  // links" below).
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
  // ---- Runs in time: serial links, time indexes and lookups (ChromatogramSerialSpectra.cpp) -----
  // All of these run on the context's queue; the indexes and last positions are per instance.

  // Links the MS1 spectra in ascending start time (formerSpectrum / nextSpectrum) and sets
  // integratedIonCount, numberOfSpectra and duration. importManager (may be null) gets the number of
  // spectra as its maximum and an increment after every 50 spectra and for the remainder.
  void generateSerialSpectrumRelationshipWithImportManager(ProgressManager* importManager);
  // The same links among the fragment spectra; sets nothing else.
  void generateSerialFragmentSpectrumRelationshipWithImportManager(ProgressManager* importManager);
  // Sets deltaTimeMin: the smallest positive start time step along the linked MS1 spectra, 0.001
  // when there is none.
  void analyzeForDeltaTimeMin();

  // The IDs and start times of the MS1 (fragment) spectra, fetched on first use and then kept for
  // the life of this instance; empty when the fetch fails. Valid as long as this object.
  const SpectrumTimeIndex& spectrumIndex() const;
  const SpectrumTimeIndex& fragmentSpectrumIndex() const;
  Spectrum* firstSpectrum() const;
  FragmentSpectrum* firstFragmentSpectrum() const;
  std::int64_t lastAccessedSpectrumIndex() const { return lastAccessedSpectrumIndex_; }
  std::int64_t lastAccessedFragmentSpectrumIndex() const { return lastAccessedFragmentSpectrumIndex_; }

  // The first spectrum starting at or after t (the last of several starting at t; the first
  // spectrum for t at or before the run's first start; the last beyond the last start); null
  // without spectra. Starts its search at the previous lookup's position.
  Spectrum* spectrumAtTimePoint(double t);
  // The same among the fragment spectra; unlinked fragment spectra always answer the first one.
  FragmentSpectrum* fragmentSpectrumAtTimePoint(double t);
  // The fragment spectrum closest to t of those linked to every given selection (ties: the earlier);
  // with no selections the fragment spectrum at t.
  FragmentSpectrum* fragmentSpectrumAtTimePointForPrecursors(double t,
                                                             const std::vector<PrecursorSelection*>& precursors);

  // (start time, largest intensity) of each MS1 spectrum in time order; as many pairs as MS1 spectra.
  std::vector<XYPoint> basePeakChromatogramData();
  // Characterises the MS1 peak shape from the two most intense spectra of each sixth of the linked
  // run (of all its spectra when it has fewer than 6) and stores the changed model.
  void analyzeSpectrumPeaks();
  // The same for the fragment spectra: the 10 most intense of at most 1000.
  void analyzeFragmentSpectrumPeaks();
  // (start time, summed intensity between x1 and x2) of every steps-th MS1 spectrum from the one at
  // the earlier time to the last one starting at or before the later time (bounds in either
  // order; steps 0 counts as 1).
  std::vector<XYPoint> chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(double x1, double x2, double t1,
                                                                                     double t2, std::uint64_t steps);
  // The elution start time of the run's chromatographic peak model; 0 when it cannot be told.
  double determineElutionStartPoint();

  // Saves the context, then fills the run's first map (mapData) on the default operation queue in
  // a private child of the process's main context, which it saves; answers the started operation
  // (null without a process delegate). Progress goes to importManager (may be null), which must
  // outlive the operation.
  std::shared_ptr<BlockOperation> generateFirstMapWithImportManager(ProgressManager* importManager,
                                                                    MapSize mapSize = defaultFirstMapSize);

  // ---- Derived traces and placeholders (ChromatogramDerivedTraces.cpp) ----------------------
  // Four (time, intensity) pairs of a flat trace over the run's time span (length 1 for a run of
  // duration 0): (s, 1e-10), (s + 0.001 L, 0), (s + 0.999 L, 0), (s + L, 1e-10).
  std::vector<XYPoint> nullChromatogramData() const;
  struct NullChromatogramDataPoints {
    std::vector<double> xValues;
    std::vector<double> yValues;
    double yMax = 0.0;
  };
  NullChromatogramDataPoints nullChromatogramDataPoints() const;
  // Four points of a flat spectrum from grid position 0 of the MS1 (fragment) spectrum model to
  // the end of the run's MS1 (fragment) spectra, 100 when that lies below 1.
  std::vector<XYPoint> nullSpectrumDataPoints() const;
  std::vector<XYPoint> nullFragmentSpectrumDataPoints() const;
  // Sets numberOfSpectra and numberOfFragmentSpectra from the relationships.
  void refreshMembersCount();

  // New traces and placeholder spectra attached to the run (chromatogramDerived), each with a new
  // data points file of its own in the run's "derived" folder; inserted, not saved. A failed file
  // write is logged and the object answered all the same; null only when no object can be made.
  ChromatogramSpectrum* basePeakChromatogram();
  ChromatogramSpectrum* totalIonChromatogram();
  // Null (and nothing made) unless the run has parallel fragmentation.
  ChromatogramSpectrum* basePeakFragmentChromatogram();
  ChromatogramSpectrum* totalFragmentIonChromatogram();
  ChromatogramSpectrum* nullChromatogram();
  ChromatogramSpectrum* nullFragmentChromatogram();
  Spectrum* nullSpectrum();
  FragmentSpectrum* nullFragmentSpectrumForPrecursors(const std::vector<PrecursorSelection*>& precursors);

  // ---- Extracted chromatograms (ChromatogramExtraction.cpp) --------------------------------------
  // The spectra of a time window (bounds in either order), in time order: from the spectrum at the
  // earlier time to the one at the later time, stepping back once when that starts after the later
  // time. Never empty while the run has spectra; empty without.
  std::vector<Spectrum*> spectrumWindowFromTimeToTime(double t1, double t2);
  // The same among the fragment spectra (FragmentSpectrum objects).
  std::vector<Spectrum*> fragmentSpectrumWindowFromTimeToTime(double t1, double t2);
  // The extracted ion chromatogram of a range list over every steps-th spectrum of a time window
  // (steps 0 counts as 1; negative times count as 0). Windows expected to hold 2001 spectra or more
  // (by deltaTimeMin, 0.01 without one) are read in chunks of 1000 in a private child of the
  // process's main context, so memory stays bounded; shorter ones walk the serial links (see
  // RangeListExtraction). nullopt for an empty range list or a time that is not a number; empty
  // points (with xRanges) for a run without spectra.
  std::optional<ChromatographicDataPoints> chromatographicDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(
      std::span<const IsotopePeakExtension> ranges, double t1, double t2, std::uint64_t steps);
  // The chromatogram of the isotope peaks the peptide model predicts for mass at charge (degree of
  // 18O labelling 0 for none); nullopt for a mass or charge not above 0, a mass that is not a
  // number, without a spectrum model, or when the model makes no isotope peaks (for an unlabelled
  // peptide logged as error 102 "Error when generating a peptide chromatogram.").
  std::optional<ChromatographicDataPoints> peptideChromatogramDataPointsForMassChargeStateDegreeOf18OLabelFromTimeToTimeWithSamplingSteps(
      double mass, std::int64_t charge, double degreeOf18OLabel, double t1, double t2, std::uint64_t steps);
  std::optional<ChromatographicDataPoints> peptideChromatogramDataPointsForMassChargeStateFromTimeToTimeWithSamplingSteps(
      double mass, std::int64_t charge, double t1, double t2, std::uint64_t steps);
  // Runs with parallel fragmentation: the geometric mean of the precursor range's sum and each
  // fragment range's sum in the fragment spectrum at the same time (xValues, yValues, yMax only),
  // 0 where any sum is 0, over the MS1 spectra starting in the window at positions 0, steps - 1,
  // 2 steps - 1, ... Used spectra are turned back into faults unless they have unsaved changes.
  // nullopt without parallel fragmentation or without fragment spectra in the window.
  std::optional<ChromatographicDataPoints> chromatographicDataPointsFromXToXAndFragmentXRangesFromTimeToTimeWithSamplingSteps(
      double x1, double x2, std::span<const Interval> fragmentRanges, double t1, double t2, std::uint64_t steps);
  // Runs with parallel fragmentation: (start time, summed intensity between x1 and x2) of every
  // steps-th fragment spectrum of the window; empty otherwise.
  std::vector<XYPoint> fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
      double x1, double x2, double t1, double t2, std::uint64_t steps);

  // ---- Window queries and summed spectra (ChromatogramWindowQueries.cpp) ------------------------
  // Each works on the spectrum window of the two times and the m/z window of the two m/z (bounds in
  // either order).
  // The most intense point of the rectangle with its spectrum's time; (0, 0, 0) without one.
  ChromatographicDataPoint intensityMaxfromXToXBetweenTimeAndTime(double x1, double x2, double t1, double t2);
  double yMaxFromXToXBetweenTimeAndTime(double x1, double x2, double t1, double t2);
  // The summed intensity; operation (may be null) is polled for cancellation.
  double ySumFromXToXBetweenTimeAndTimeForOperation(double x1, double x2, double t1, double t2,
                                                    const Operation* operation);
  // The window summed on the run's m/z grid: the cells that received intensity. Empty for an empty
  // window; an error when the grid would exceed its cap.
  struct SummedSpectrumData {
    std::vector<double> xValues;
    std::vector<double> yValues;
  };
  [[nodiscard]] Expected<SummedSpectrumData> dataPointsFromTimeFromTimeToTimeBetweenXAndX(double t1, double t2,
                                                                                         double x1, double x2);
  [[nodiscard]] Expected<std::vector<XYPoint>> spectrumDataFromTimeFromTimeToTimeBetweenXAndX(double t1, double t2,
                                                                                             double x1, double x2);
  // A new derived spectrum (inserted, not saved) holding the summed window, else the null spectrum.
  Spectrum* newSpectrumFromTimeToTimeBetweenXAndX(double t1, double t2, double x1, double x2);
  // A new derived spectrum holding data; the null spectrum for empty data. A failed write deletes
  // the new object and answers the error.
  [[nodiscard]] Expected<Spectrum*> newSpectrumWithStartTimeAndEndTimeUsingDataIsCentroided(
      double t1, double t2, std::span<const XYPoint> data, bool centroided);

  // ---- Isotope ratios (ChromatogramIsotopeRatios.cpp) ------------------------------------------
  // The isotope pattern of an ion whose first isotope lies at mz, at charge (below 1 counts as 1),
  // summed over the spectrum at time and its two neighbours: the most intense isotope found in each
  // isotope's m/z window, relative to the most intense of them (all 0.0 when none is found).
  // Empty for an mz not above 0, no time, or a mass that expects no isotope.
  std::vector<double> isotopeRatiosWithFirstIsotopeAtWithChargeStateAtTime(double mz, std::int64_t charge,
                                                                           std::optional<double> time);

  // ---- Retention times (ChromatogramRetentionTimes.cpp) ---------------------------------------
  // Maxima of extracted chromatograms over windows measured in the peak model's width w at the
  // given time; the bounded searches take 0.5 for a w not above 0.01, the precise ones w as it is.
  // Nothing is reported: missing data gives the expected time, the given m/z, 0.0 or nullopt
  // ("the number 0"). Ties go to the earlier time. An m/z or time that is not a usable number
  // falls back in the same way.
  // Near time (8 bounded widths either side, binned): 0.0 for a mass or charge not above 0, else
  // the time, with measuredMZ (may be null) set to the peptide's m/z and moved to the most intense
  // summed point near it.
  double determineRetentionTimeOfPeptideMassAtChargeStateNearX2MeasuredMZ(double mass, std::int64_t charge,
                                                                          double time, double* measuredMZ);
  // Within peakWidths raw widths around time (below 1 counts as 1); time when nothing is found.
  std::optional<double> preciseRetentionTimeOfPeptideMassAtChargeStateLocalToTimeWithinPeakWidthIntervals(
      double mass, std::int64_t charge, double time, std::int64_t peakWidths);
  std::optional<double> preciseRetentionTimeOfPeptideMassAtChargeStateDegreeOf18OLabelLocalToTimeWithinPeakWidthIntervals(
      double mass, std::int64_t charge, double degreeOf18OLabel, double time, std::int64_t peakWidths);
  // The largest peak over the run's time span, made precise within 6 widths; nullopt for a mass
  // not above 0, a charge below 1 or no time point.
  std::optional<double> retentionTimeForMaxPeakOfPeptideMassAtChargeStateDegreeOf18OLabel(double mass,
                                                                                         std::int64_t charge,
                                                                                         double degreeOf18OLabel);
  // Within peakWidths raw widths around time over one m/z peak width; nullopt without a time point.
  std::optional<double> preciseRetentionTimeOfMZLocalToTimeWithinPeakWidthIntervals(double mz, double time,
                                                                                  std::int64_t peakWidths);
  // The centroid (by integration) of the peak at mz in the spectra summed over 0.4 raw widths.
  double preciseMZValueOfPeakAtLocalToTime(double mz, double time);
  // Within 4 bounded widths, binned; maximumX (may be null) receives mz, moved to the most intense
  // summed point within one m/z peak width when mzMayMove.
  double estimateRetentionTimeOfXNearX2VariXMaximumX(double mz, double time, bool mzMayMove, double* maximumX);

  // ---- Quantification (ChromatogramQuantification.cpp) ---------------------------------------
  // The quantity of mz at time as type asks (QuantificationType.h): the peak model is fitted to
  // chromatographicData, or, when null, to the chromatogram of mz extracted over 10 peak widths on
  // either side. referenceMZ 0 stands for none; workObjects (may be null) are the peak model's, for
  // this thread only. Without data or fit the result keeps its initial values (peakMeasured false).
  ChromatographicQuantity quantifyXAtX2RelativeToXQuantificationTypePeakFittingWorkObjectsUsingChromatographicData(
      double mz, double time, double referenceMZ, std::int64_t type, MarquardtFit* workObjects,
      const ChromatographicDataPoints* chromatographicData);
  // The same at the retention time estimated near time, with mz moved to the measured m/z (and a
  // reference moved along).
  ChromatographicQuantity quantifyXNearX2RelativeToXQuantificationTypePeakFittingWorkObjects(
      double mz, double time, double referenceMZ, std::int64_t type, MarquardtFit* workObjects);
  ChromatographicQuantity quantifyXNearX2(double mz, double time);
  // nullopt for a mass not above 0 or a charge below 1.
  std::optional<ChromatographicQuantity>
  quantifyFirstIsotopeOfPeptideMassAtChargeStateNearX2RelativeToPeptideMassShiftToNormPeptideQuantificationTypePeakFittingWorkObjects(
      double mass, std::int64_t charge, double time, double massShift, std::int64_t type, MarquardtFit* workObjects);
  // nullopt for a mass not above 0, a charge below 1 or a time not above 0.
  std::optional<ChromatographicQuantity>
  quantifyPeptideMassAtChargeStateAtX2RelativeToPeptideMassShiftToNormPeptideQuantificationTypePeakFittingWorkObjects(
      double mass, std::int64_t charge, double time, double massShift, std::int64_t type, MarquardtFit* workObjects);
  // The median ratio of the peak heights of mz and referenceMZ over the run's own spectra of
  // timeRange, taking those whose reference height is above 0 (0 when none is); nullopt for a
  // negative m/z, an m/z without peak extension in the spectrum model or no spectrum at the start.
  std::optional<double> relativePeakHeightOfMZToMZWithinTimeRange(double mz, double referenceMZ, Interval timeRange);
  // The trapezoid integral of data over the peak around timeRange, rounded (see PeakIntegral.h;
  // deltaTimeMin for a one-point peak); integratedRange receives the time range integrated.
  // nullopt (integratedRange untouched) for data without points.
  std::optional<double> integratePeakFromDataIntegratedRange(Interval timeRange, const ChromatographicDataPoints& data,
                                                             Interval* integratedRange);
  // (start time, summed centroid intensity within one peak width of the centroided m/z) of the
  // spectra of a time window of width around time (limited to the run). The m/z first moves to the
  // most intense centroid within 1.5 peak widths in the spectra just after time. Empty without
  // spectra. Errors ("Tessivane_Error" 103): an m/z not above 0, a negative or non-finite width, no
  // peak extension at mz; the centroiding's errors.
  [[nodiscard]] Expected<std::vector<XYPoint>> chromatogramDataPointsForCentroidedXNearXAtX2WithX2WidthCentroidedXIntegrationInterval(
      double mz, double time, double width, double* centroidedX, Interval* integrationInterval);
  // A new trace (inserted, not saved) of the centroided m/z in the derived data file
  // "massChromatogram-<m/z x 100>", else (logged) the null chromatogram.
  ChromatogramSpectrum* newChromatogramForCentroidedXNearXAtX2WithX2Width(double mz, double time, double width);

  // ---- Asynchronous extraction (ChromatogramAsyncExtraction.cpp) -----------------------------
  // Called on the main thread by the displays. The operations run on the process's default queue;
  // until each has finished, termination stays disabled and a start made while a script command
  // runs counts in the script-operation counter. completion (may be null) runs on the main queue
  // after the work in every case. Nothing is started (null) without a process delegate.
  //
  // The chromatogram of the range [smaller, larger m/z] (of a range list) over timeRange, by
  // default (0, duration + 0.5). displayBlock is called from the operation's thread; the errors
  // the operation met are reported to the user at once, combined (code 122).
  std::shared_ptr<ChromatogramReconstructionOperation> chromatogramFromXToXTimeRangeWithDisplayBlockAndCompletionBlockOperation(
      double x1, double x2, std::optional<Interval> timeRange, ChromatogramDisplayBlock displayBlock,
      std::shared_ptr<Operation> completion);
  // Over the fragment spectra of selection; null, with nothing started, without a selection.
  std::shared_ptr<ChromatogramReconstructionOperation>
  fragmentChromatogramFromXToXTimeRangeForPrecursorSelectionWithDisplayBlockAndCompletionBlockOperation(
      double x1, double x2, std::optional<Interval> timeRange, PrecursorSelection* selection,
      ChromatogramDisplayBlock displayBlock, std::shared_ptr<Operation> completion);
  std::shared_ptr<ChromatogramReconstructionOperation> chromatogramFromXRangesTimeRangeWithDisplayBlockAndCompletionBlockOperation(
      MzRangeList ranges, std::optional<Interval> timeRange, ChromatogramDisplayBlock displayBlock,
      std::shared_ptr<Operation> completion);
  // Over the run's fragment spectra (runs with parallel fragmentation).
  std::shared_ptr<ChromatogramReconstructionOperation>
  fragmentChromatogramFromXRangesTimeRangeWithDisplayBlockAndCompletionBlockOperation(
      MzRangeList ranges, std::optional<Interval> timeRange, ChromatogramDisplayBlock displayBlock,
      std::shared_ptr<Operation> completion);
  // The spectra of the window of two times summed: a window of at most 10 at once (null), a larger
  // one by an operation (answered). displayBlock runs on the main queue.
  std::shared_ptr<SpectrumAddingOperation> spectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
      double t1, double t2, SpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion);
  std::shared_ptr<SpectrumAddingOperation> fragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
      double t1, double t2, SpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion);
  // Sums at once on this thread; the display block (when something was summed), then completion,
  // run on the main queue. A grid too large to sum is reported and nothing shown.
  void singleSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(double t1, double t2,
                                                                             SpectrumDisplayBlock displayBlock,
                                                                             std::shared_ptr<Operation> completion);
  void singleFragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
      double t1, double t2, SpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion);
  std::shared_ptr<SpectrumAddingOperation> threadedSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
      double t1, double t2, SpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion);
  std::shared_ptr<SpectrumAddingOperation> threadedFragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
      double t1, double t2, SpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion);

  // ---- Precursor lookups and normalisation links (ChromatogramPrecursorLookup.cpp) -------------
  // Ties go to the first selection met in precursorSelections(); a candidate replaces the best so
  // far only when strictly better. Nothing is changed; null or empty when nothing is found.

  // The selection whose mz lies nearest to mz.
  PrecursorSelection* closestPrecursorTo(double mz) const;
  // The same among the selections with a fragment spectrum covering fragmentMZ (startX <= fragmentMZ
  // < endX).
  PrecursorSelection* closestPrecursorToCoveringFragment(double mz, double fragmentMZ) const;
  // The selection whose isolation window (mz - lower offset <= m/z < mz + upper offset) holds mz;
  // of several, the one with the fragment spectrum reaching highest (preferringLargeFragments) or
  // starting lowest; the closest precursor when no window, or no candidate's spectrum, decides.
  PrecursorSelection* precursorSelectionCoveringPreferringLargeFragments(double mz,
                                                                         bool preferringLargeFragments) const;
  // The selections with exactly this mz and, when given, these offsets; empty without mz or when
  // the fetch fails.
  std::vector<PrecursorSelection*> precursorsWithMZUpperOffsetLowerOffset(std::optional<double> mz,
                                                                          std::optional<double> upperOffset,
                                                                          std::optional<double> lowerOffset);
  // Parallel fragmentation: of the precursor selections sharing fragmentSpectrum, the one whose
  // neighbouring fragment spectra show the most intense peak of xRange (start, length) with the
  // most similar intensity. One selection answers itself; null without a fragment spectrum, when
  // the spectrum at its time has no point in xRange, or when no neighbour can be compared.
  PrecursorSelection* precursorForMaxFragmentInXRangeForFragmentSpectrumOrAtTimePoint(
      Interval xRange, FragmentSpectrum* fragmentSpectrum, double timePoint);
  // The IDs of the precursor's fragment spectra between the times; without a precursor those of
  // the run's only selection (empty when it has none or several).
  std::vector<ManagedObjectID> fragmentSpectrumIDsFromTimeToTimeForPrecursor(double t1, double t2,
                                                                             PrecursorSelection* precursor);
  // A run is normalised through a molecular reference group or through chromatogram
  // normalisations, never both: setMolecularReferenceGroup with a group deletes the normalisations
  // from the context (null only clears the group); giving normalisations clears the group. Code
  // that must not trigger this (imports, undo) uses setValueForKey or
  // mutableChromatogramNormalizations().
  void setChromatogramNormalizations(const std::vector<ChromatogramNormalization*>& normalizations);
  void addChromatogramNormalizationsObject(ChromatogramNormalization* normalization);

private:
  mutable std::shared_ptr<const SpectrumTimeIndex> spectrumIndex_;
  mutable std::shared_ptr<const SpectrumTimeIndex> fragmentSpectrumIndex_;
  std::int64_t lastAccessedSpectrumIndex_ = 0;
  std::int64_t lastAccessedFragmentSpectrumIndex_ = 0;

public:
  // ---- end of runs in time -------------------------------------------------------------------

protected:
  void awakeFromInsert() override;
  void awakeFromFetch() override;
  void didTurnIntoFault() override;
  void prepareForDeletion() override;
  void didSave() override;
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override;

private:
  // A spectrum model held in memory beside its archive attribute.
  struct HeldModel {
    std::shared_ptr<SpectrumModel> model;
    bool decodeAgain = true;  // read the archive at the next access (new or refreshed object)
  };
  std::shared_ptr<SpectrumModel> heldModel(HeldModel& held, std::string_view dataKey) const;
  void holdAndArchiveModel(HeldModel& held, std::string_view modelKey, std::string_view dataKey,
                           std::shared_ptr<SpectrumModel> model);
  void archiveModel(std::string_view dataKey, const SpectrumModel* model);

  mutable HeldModel spectrumModel_;
  mutable HeldModel fragmentSpectrumModel_;
  mutable std::optional<std::filesystem::path> dataFolderURL_;
  std::shared_ptr<ChromatogramPeakModel> chromatographicPeakModel_;
  std::optional<Date> date_;
  // The data folder to remove once the deletion is saved (library-relative).
  std::optional<std::string> pendingFolderRemoval_;
};

}  // namespace tessivane
