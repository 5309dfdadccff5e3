// MolecularMarker - a target ion of a molecular marker group with the fragment ions that identify it.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
// Per chromatogram a marker keeps the elution time found by correlating it with its fragments (in
// "correlationBasedTimeInChromatograms", keyed by the chromatogram's URI string), at most one
// correlation chromatogram spectrum, cached chromatographic data (in its ManagedCachedData) and
// its quantity (an IonVolume of its group's ion volume group for the chromatogram). Used on its
// context's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/ArchiveValue.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/RelationshipSet.h"
#include "platform/xml/XMLElement.h"
#include "stored/StoredObject.h"
#include "stored/markers/MarkerCorrelationTimes.h"
#include "stored/markers/MarkerFragment.h"

namespace tessivane {

class Chromatogram;
class ChromatogramSpectrum;
class IonVolume;
class MolecularReferenceGroup;
class PrecursorSelection;
class FragmentSpectrum;
class ManagedCachedData;
class MarkerFragmentGroup;
class MarkerSet;
class MolecularMarkerGroup;
class NumberFormatter;

class MolecularMarker : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view name = "name";
    static constexpr std::string_view info = "info";
    static constexpr std::string_view mzValue = "mzValue";
    static constexpr std::string_view charge = "charge";
    static constexpr std::string_view elutionTime = "elutionTime";
    static constexpr std::string_view elutionTimeMeasured = "elutionTimeMeasured";
    static constexpr std::string_view sequence = "sequence";
    static constexpr std::string_view correlationBasedTimeInChromatograms = "correlationBasedTimeInChromatograms";
    static constexpr std::string_view molecularMarkerGroup = "molecularMarkerGroup";
    static constexpr std::string_view markerSets = "markerSets";
    static constexpr std::string_view markerFragmentGroup = "markerFragmentGroup";
    static constexpr std::string_view correlationChromSpectra = "correlationChromSpectra";
    static constexpr std::string_view fragmentSpectrum = "fragmentSpectrum";
    static constexpr std::string_view managedCachedData = "managedCachedData";
  };
  using StoredObject::StoredObject;

  // The setters that setting by key runs (SetterRules): "name" only. The exchange readers link an
  // imported fragment group by key, which must neither rename it nor delete another, so
  // "markerFragmentGroup" is set by key as the store sets it.
  const SetterRules* setterRules() const override;

  // Cached chromatographic data: records by chromatogram URI string (written by the marker
  // characterisation; plain values only).
  using ChromatogramsData = ArchiveValue::Dictionary;
  // The user default that quantifies markers on the marker ion (on) or by their fragments (off).
  static constexpr std::string_view quantificationByMSKey = "molecularMarkerQuantificationByMS";

  std::optional<std::string> name() const;
  // Also names the fragment group: the name followed by " - Fragments", "" for no name.
  void setName(std::optional<std::string> value);
  std::optional<std::string> info() const;
  void setInfo(std::optional<std::string> value);
  std::optional<double> mzValue() const;
  void setMzValue(std::optional<double> value);
  std::optional<std::int32_t> charge() const;
  void setCharge(std::optional<std::int32_t> value);
  std::optional<double> elutionTime() const;
  void setElutionTime(std::optional<double> value);
  std::optional<double> elutionTimeMeasured() const;
  void setElutionTimeMeasured(std::optional<double> value);
  std::optional<std::string> sequence() const;
  void setSequence(std::optional<std::string> value);
  // The correlation-based times by chromatogram; none when none is stored or the stored value
  // cannot be read (logged).
  std::optional<MarkerCorrelationTimes> correlationBasedTimeInChromatograms() const;
  void setCorrelationBasedTimeInChromatograms(std::optional<MarkerCorrelationTimes> value);

  MolecularMarkerGroup* molecularMarkerGroup() const;
  void setMolecularMarkerGroup(MolecularMarkerGroup* value);
  std::vector<MarkerSet*> markerSets() const;
  RelationshipSet mutableMarkerSets();
  MarkerFragmentGroup* markerFragmentGroup() const;
  // Names the new group after the marker and deletes the previous one; nothing for the same group.
  void setMarkerFragmentGroup(MarkerFragmentGroup* value);
  std::vector<ChromatogramSpectrum*> correlationChromSpectra() const;
  RelationshipSet mutableCorrelationChromSpectra();
  FragmentSpectrum* fragmentSpectrum() const;
  void setFragmentSpectrum(FragmentSpectrum* value);
  ManagedCachedData* managedCachedData() const;
  void setManagedCachedData(ManagedCachedData* value);

  // The default cascade without progress steps: a marker's deletion is a step of its group's.
  BatchDeletionResult batchDeleteCascadingRelationshipObjects(ProgressManager* progress) override;

  // A new marker with the attributes (correlation times included), a copy of the fragment group
  // and the same fragment spectrum; no group, sets, correlation spectra or cache.
  [[nodiscard]] Expected<MolecularMarker*> objectStoreCopy();

  double mz() const { return mzValue().value_or(0.0); }
  void setMz(double value) { setMzValue(value); }
  // The measured elution time when above 0, else the given one (0 without).
  double retentionTime() const;
  // Writes the given elution time while it is 0 or absent, else the measured one.
  void setRetentionTime(double time);

  // ---- fragments (none without a fragment group)
  std::vector<double> fragmentIonMZValues() const;
  std::int64_t numberOfFragmentIons() const;
  // By m/z, then by id: the same order for an unchanged set.
  MarkerFragmentSet sortedMarkerFragments() const;
  std::int64_t numberOfFragmentCorrelationTimes() const;
  std::int64_t numberOfFragmentAssociatedDataCaches() const;

  // ---- per chromatogram
  ChromatogramSpectrum* correlationSpectrumForChromatogram(const Chromatogram* chromatogram) const;
  // Drops the chromatogram's spectra from the relationship (they are not deleted), then adds
  // spectrum unless it is nullptr.
  void setCorrelationSpectrumForChromatogram(ChromatogramSpectrum* spectrum, const Chromatogram* chromatogram);
  std::optional<double> correlationBasedTimeInChromatogram(const Chromatogram* chromatogram) const;
  // Adds, replaces or (none) removes the chromatogram's entry; a new array is stored on a change.
  void setCorrelationBasedTimeInChromatogram(std::optional<double> time, const Chromatogram* chromatogram);
  // The cached data, read from the ManagedCachedData while none is in memory; none when nothing is
  // cached or the cache cannot be read (logged: a damaged cache is not trusted).
  const std::optional<ChromatogramsData>& chromatogramsData() const;
  // Keeps the dictionary and stores its archive in the marker's ManagedCachedData (made when
  // needed); none or an empty one deletes the cache. Nothing when it equals the current one. An
  // error when the cache object cannot be inserted.
  [[nodiscard]] Expected<void> setChromatogramsData(std::optional<ChromatogramsData> data);
  std::int64_t numberOfCorrelatedFragmentsIn(const Chromatogram* chromatogram) const;
  // Correlated fragments in percent of all; 0 without chromatogram or fragments.
  double detectionScoreInChromatogram(const Chromatogram* chromatogram) const;
  // 0 all fragments correlated, 1 some (at least three), 2 one or two, 3 none.
  int detectionTypeInChromatogram(const Chromatogram* chromatogram) const;

  // ---- quantities
  // By the user default "molecularMarkerQuantificationByMS": the marker ion's quantity (0 unless of
  // acceptable quality), else the mean of the fragments' positive acceptable quantities (0 with a
  // reference). None without chromatogram.
  std::optional<double> quantityForChromatogram(const Chromatogram* chromatogram,
                                                const std::optional<ManagedObjectID>& referenceObjectID = {}) const;
  // The marker's volume in its group's ion volume group of the chromatogram, or its related volume
  // for the reference.
  std::shared_ptr<IonVolume> ionVolumeFor(const Chromatogram* chromatogram,
                                          const std::optional<ManagedObjectID>& referenceObjectID = {}) const;
  // Stores a quantity (none counts as 0; type 3 multiplies by the norm volume's value), making the
  // group's ion volume group for the chromatogram when needed. An error without a marker group or
  // when the group cannot be made.
  [[nodiscard]] Expected<std::shared_ptr<IonVolume>> setIonVolumeValueWithTypeOfQuantificationInChromatogram(
      std::optional<double> value, std::uint64_t typeOfQuantification, Chromatogram& chromatogram,
      const std::optional<ManagedObjectID>& referenceObjectID = {});
  // One ratio per isotope relative to the most intense; empty without time or chromatogram. A
  // reference group shifts the m/z by its delta for the marker's sequence and charge.
  std::vector<double> isotopeRatiosAtTimeInChromatogram(std::optional<double> time, Chromatogram* chromatogram,
                                                        const MolecularReferenceGroup* referenceGroup = nullptr) const;
  // Of a parallel-fragmentation chromatogram, the precursor selection covering most fragments
  // (the first met of equals), else the one closest to the marker's m/z; none otherwise.
  PrecursorSelection* precursorSelectionWithOptimalFragmentCoverageIn(const Chromatogram& chromatogram) const;

  // "MolecularMarker" in the process's XML namespace with "name", "info", "mzValue",
  // "elutionTime", "elutionTimeMeasured", "numberOfFragmentIons" and one "fragmentIonMZ" per
  // fragment ion.
  XMLElement xmlDescription() const;
  // The declarations of the element's document type.
  static std::vector<std::string> dtdDescription();
  // The marker's part of a line of its group's text export (markers/MarkerTextRows.cpp): tab-led
  // fields for name, m/z, retention time, info, number of fragment ions, the positions (counted
  // from 1 in sortedMarkerSets) and the names of its sets, sorted by name; then for each
  // chromatogram its quantity, its quantity for the chromatogram's molecular reference group when
  // it has one, its correlation-based time and its detection word. A missing value leaves its
  // field empty.
  std::string descriptionAsTextWithSortedChromatograms(const std::vector<Chromatogram*>& chromatograms,
                                                       const std::vector<MarkerSet*>& sortedMarkerSets,
                                                       const NumberFormatter& mzFormatter,
                                                       const NumberFormatter& timeFormatter,
                                                       const NumberFormatter& quantityFormatter) const;

  static FetchRequest fetchRequest() { return FetchRequest{.entityName = "MolecularMarker"}; }

protected:
  void didTurnIntoFault() override;

private:
  std::int64_t chargeForIsotopes() const;

  mutable std::optional<ChromatogramsData> chromatogramsData_;
  // The correlation times decoded from the stored bytes they were read from: a read whose stored
  // bytes equal these answers from the list without decoding again, whatever changed the value in
  // between (a setter, an undo, a merge or a fault).
  struct DecodedCorrelationTimes {
    Data bytes;
    MarkerCorrelationTimes times;
  };
  mutable std::optional<DecodedCorrelationTimes> decodedCorrelationTimes_;
};

}  // namespace tessivane
