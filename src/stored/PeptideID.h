// PeptideID - a peptide identification: query, rank, scores, thresholds, masses and fragment ion data.
//
// Typed accessors over the model description (TessivaneModel), the m/z and mass arithmetic, the
// editing of the sequence's residue codes, validation and the copy. ionData holds the fragment
// ions as packed records (identifications/FragmentIonData.h). Objects belong to their context and
// are used on its queue. The residue library is the process delegate's, read through its snapshot;
// a process without one knows no residue code.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/Predicate.h"
#include "platform/store/PropertyValue.h"
#include "platform/store/RelationshipSet.h"
#include "platform/xml/XMLElement.h"
#include "stored/StoredObject.h"
#include "stored/identifications/QuantificationRow.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
struct CentroidingWorkObjects;
class DatabaseSearchResult;
class FragmentSpectrum;
class IonVolume;
class IonVolumeGroup;
class Peptide;
class ProteinID;

class PeptideID : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view queryNumber = "queryNumber";
    static constexpr std::string_view rank = "rank";
    static constexpr std::string_view score = "score";
    static constexpr std::string_view deltaScore = "deltaScore";
    static constexpr std::string_view expectationValue = "expectationValue";
    static constexpr std::string_view identityThreshold = "identityThreshold";
    static constexpr std::string_view homologyThreshold = "homologyThreshold";
    static constexpr std::string_view numberOfMatches = "numberOfMatches";
    static constexpr std::string_view sequence = "sequence";
    static constexpr std::string_view variableModification = "variableModification";
    static constexpr std::string_view calculatedMass = "calculatedMass";
    static constexpr std::string_view mzValue = "mzValue";
    static constexpr std::string_view charge = "charge";
    static constexpr std::string_view elutionTime = "elutionTime";
    static constexpr std::string_view mzMeasured = "mzMeasured";
    static constexpr std::string_view elutionTimeMeasured = "elutionTimeMeasured";
    static constexpr std::string_view ionData = "ionData";
    static constexpr std::string_view databaseSearchResult = "databaseSearchResult";
    static constexpr std::string_view proteinID = "proteinID";
    static constexpr std::string_view fragmentSpectrum = "fragmentSpectrum";
    static constexpr std::string_view referencePeptide = "referencePeptide";
  };
  using StoredObject::StoredObject;

  static constexpr std::string_view entityName = "PeptideID";
  static FetchRequest fetchRequest();

  // mzMeasured once the peptide is linked (a value other than 0), else mzValue.
  std::optional<double> mz() const;
  // How far the neutral mass measured at mz lies from calculatedMass: (mz - proton mass) x charge
  // - calculatedMass, in double precision. None for a charge of 0 or less and without mz or
  // calculatedMass. A value given with setMassDeviation is answered instead until none is set.
  std::optional<double> massDeviation() const;
  void setMassDeviation(std::optional<double> value);
  // The search result importer's record of the query while it reads a file (in memory only).
  const std::optional<Value::Dictionary>& query() const { return query_; }
  void setQuery(std::optional<Value::Dictionary> value) { query_ = std::move(value); }
  // Reverses the bytes of each whole 8-byte word of ionData (a shorter rest is dropped): for data
  // written in the other byte order. Nothing without ion data.
  void swapBytesOfIonData();

  // As ProteinID::validateValue; a refused value is logged as "Validation error in PeptideID, ...".
  [[nodiscard]] Expected<void> validateValue(std::string_view key, const PropertyValue& value) const override;
  // A new peptide identification in the same context with this one's attributes, in no result,
  // protein, fragment spectrum or protein group peptide.
  [[nodiscard]] Expected<PeptideID*> objectStoreCopy();

  // The Mascot search results XML elements of the identification (identifications/
  // MascotXMLElements.cpp). peptide query=".." rank="..": pep_exp_mz, pep_exp_mr (|charge| x (m/z -
  // proton mass)), pep_exp_z, pep_calc_mr, pep_delta, pep_score, pep_homol, pep_ident, pep_expect,
  // pep_seq (without modification marks), pep_var_mod, pep_scan_title ("+MSn(m/z), time min").
  // query number="..": query_moverz, query_charge ("<charge>+"), TotalIonsIntensity, NumVals and
  // StringIons1 ("m/z:intensity" of each fragment ion, intensities rounded and in "%.0e", comma
  // separated). Absent numbers are 0, absent texts empty. queryNumber, when given, is written in
  // place of the stored query number.
  XMLElement mascotPeptideXMLElement(std::optional<std::int64_t> queryNumber = std::nullopt) const;
  XMLElement mascotQueryXMLElement(std::optional<std::int64_t> queryNumber = std::nullopt) const;

  // The row of the peptide quantitation table (identifications/QuantificationTextRows.cpp):
  // "Sequence" (without modification marks), for each chromatogram of the container its
  // normalised quantity (plain, for the molecular reference group, for the reference peptide when
  // that lies in the reference protein group), then m/z, retention time, charge, modification,
  // scores, rank, mass deviation and expectation value.
  virtual QuantificationRow quantificationDescription() const;
  // The element of the protein quantitation XML with the peptide's values and quantities, and its
  // declarations (identifications/IdentificationXMLDescriptions.cpp).
  virtual XMLElement xmlDescription() const;
  static std::vector<std::string> dtdDescription();

  // Sequence editing; each rewrites calculatedMass from the new sequence and clears massDeviation.
  // Replaces every residue of code by the residue of replacement (nothing for an empty code or
  // replacement, or a sequence without the code). Error 84 when the sequence holds a code the
  // residue library does not know, 85 when no residue has the replacement code; the sequence is
  // unchanged then.
  [[nodiscard]] Expected<void> replaceCodeInSequencesByCode(std::string_view code, std::string_view replacement);
  // Puts code (in parentheses when longer than one character) before or after the sequence;
  // nothing for an empty code. The code is not looked up.
  void addCodeToNTerminiOfSequences(std::string_view code);
  void addCodeToCTerminiOfSequences(std::string_view code);
  // The sequence with each modified residue written as the residue it modifies and without the
  // terminal groups.
  std::string sequenceWithoutModifiedAA() const;

  // The monoisotopic mass of the sequence's known residues plus water (0 without residues).
  double monoIsotopicMassFromSequence() const;
  // charge x (mzValue - proton mass); 0 for a charge below 1.
  double monoIsotopicMassFromMZValue() const;
  // (mz - proton mass) x charge, whatever the charge.
  double massFromMZAndCharge() const;

  // Quantities (identifications/PeptideQuantities.cpp). The ion volume of the peptide in the
  // chromatogram, plain (no reference) or for a reference object; nullptr for none or no
  // chromatogram. Nothing is fetched.
  std::shared_ptr<IonVolume> ionVolumeFor(const Chromatogram* chromatogram,
                                          const std::optional<ManagedObjectID>& referenceObjectID = std::nullopt) const;
  // Stores a quantity in the chromatogram (PeptideIonVolumes has the rules) and answers its volume;
  // the container's group for the chromatogram is made when there is none. Not saved.
  [[nodiscard]] Expected<std::shared_ptr<IonVolume>> setIonVolumeValue(
      std::optional<double> value, std::uint64_t typeOfQuantification, Chromatogram& chromatogram,
      const std::optional<ManagedObjectID>& referenceObjectID = std::nullopt);
  // Retention times (identifications/PeptideRetentionTimes.cpp), in the time of the chromatogram
  // concerned; 0 is no time. retentionTime: elutionTimeMeasured above 0, else elutionTime above 0,
  // else the mean time of the fragment spectra, else 0.
  double retentionTime() const;
  // Near the stated elution time (elutionTimeMeasured when that is 0), refined within one peak
  // width in the own chromatogram; an elutionTime of 0 takes the refined time. None without times.
  std::optional<double> staticRetentionTime();
  // In chromatogram (none: the own one): another chromatogram refines the time carried over through
  // the own group within 4 (keepStatic) or 14 peak widths; the own one answers the static time
  // (keepStatic), else the stored elutionTimeMeasured, else measures it (4 widths) and stores it.
  double retentionTimeInChromatogram(Chromatogram* chromatogram, bool keepStatic);
  // The intensities of the peptide's isotope peaks (at its mz and charge) around time in the
  // chromatogram, relative to the most intense; empty without time, chromatogram or isotopes.
  std::vector<double> isotopeRatiosAtTime(std::optional<double> time, Chromatogram* chromatogram) const;
  // The chromatogram the peptide was identified in, and its group (none when not linked).
  virtual Chromatogram* ownChromatogram() const;
  virtual ChromatogramGroup* ownChromatogramGroup() const;

  // Which of candidate fragment spectra was the one identified, judged by the fragment ions of
  // ionData (identifications/PeptideFragmentSpectrumMatching.cpp); read only, on the context's
  // queue. By score: the candidate whose integrals at the ions' m/z give the highest geometric-mean
  // score above 1.0 (the first on ties); score receives that score (1.0 when none scored above
  // it, 0 without candidates or ions). By distance: the candidate whose centroids lie closest to
  // the ions in m/z, then in intensity (a single candidate without test). By count: the candidate
  // with most of the (at most 50 most intense) ions among its most intense centroids, when more
  // than enough are found. Candidates that cannot be centroided, or report no peak extension where
  // one is needed, are left out; none left: nullptr.
  FragmentSpectrum* bestMatchingFragmentSpectrumFrom(const std::vector<FragmentSpectrum*>& candidates,
                                                     double* score) const;
  FragmentSpectrum* bestMatchingFragmentSpectrumFrom(const std::vector<FragmentSpectrum*>& candidates,
                                                     CentroidingWorkObjects& workObjects) const;
  FragmentSpectrum* matchingFragmentSpectrumFrom(const std::vector<FragmentSpectrum*>& candidates,
                                                 CentroidingWorkObjects& workObjects) const;
  // The fragment spectra of the identification acquired in chromatogram, by object ID order.
  std::vector<FragmentSpectrum*> fragmentSpectraFromChromatogram(const Chromatogram* chromatogram) const;

  // "chromatogram == $chromatogram AND referenceObjectID == $referenceObjectID", built once while
  // the object is in memory and not a fault.
  std::shared_ptr<const Predicate> ionVolumeSearchPredicate();

  std::optional<std::int32_t> queryNumber() const;
  void setQueryNumber(std::optional<std::int32_t> value);
  std::optional<std::int32_t> rank() const;
  void setRank(std::optional<std::int32_t> value);
  std::optional<double> score() const;
  void setScore(std::optional<double> value);
  std::optional<double> deltaScore() const;
  void setDeltaScore(std::optional<double> value);
  std::optional<double> expectationValue() const;
  void setExpectationValue(std::optional<double> value);
  std::optional<double> identityThreshold() const;
  void setIdentityThreshold(std::optional<double> value);
  std::optional<double> homologyThreshold() const;
  void setHomologyThreshold(std::optional<double> value);
  std::optional<std::int32_t> numberOfMatches() const;
  void setNumberOfMatches(std::optional<std::int32_t> value);
  std::optional<std::string> sequence() const;
  void setSequence(std::optional<std::string> value);
  std::optional<std::string> variableModification() const;
  void setVariableModification(std::optional<std::string> value);
  std::optional<double> calculatedMass() const;
  void setCalculatedMass(std::optional<double> value);
  std::optional<double> mzValue() const;
  void setMzValue(std::optional<double> value);
  std::optional<std::int32_t> charge() const;
  void setCharge(std::optional<std::int32_t> value);
  std::optional<double> elutionTime() const;
  void setElutionTime(std::optional<double> value);
  std::optional<double> mzMeasured() const;
  void setMzMeasured(std::optional<double> value);
  std::optional<double> elutionTimeMeasured() const;
  void setElutionTimeMeasured(std::optional<double> value);
  std::optional<Data> ionData() const;
  void setIonData(std::optional<Data> value);

  DatabaseSearchResult* databaseSearchResult() const;
  void setDatabaseSearchResult(DatabaseSearchResult* value);
  std::vector<ProteinID*> proteinID() const;
  RelationshipSet mutableProteinID();
  std::vector<FragmentSpectrum*> fragmentSpectrum() const;
  RelationshipSet mutableFragmentSpectrum();
  Peptide* referencePeptide() const;
  void setReferencePeptide(Peptide* value);

protected:
  void awakeFromInsert() override;
  void awakeFromFetch() override;
  // The quantified container: its ion volume group for the chromatogram (nullptr for none), and
  // how a new group is related to it (empty without container).
  virtual IonVolumeGroup* quantityContainerGroup(const Chromatogram* chromatogram) const;
  virtual std::function<void(IonVolumeGroup&)> quantityContainerJoiner();

private:
  void setSequenceAndRecalculate(std::string sequence);

  std::optional<double> massDeviation_;
  std::optional<Value::Dictionary> query_;
  std::shared_ptr<const Predicate> ionVolumeSearchPredicate_;
};

}  // namespace tessivane
