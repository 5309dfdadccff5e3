// PeptideID - a peptide identification: query, rank, scores, thresholds, masses and fragment ion data.
//
// Typed accessors over the model description (TessivaneModel), the m/z and mass arithmetic, the
// editing of the sequence's residue codes, validation and the copy. ionData holds the fragment
// ions as packed records (identifications/FragmentIonData.h). Objects belong to their context and
// are used on its queue. The residue library is the process delegate's, read through its snapshot;
// a process without one knows no residue code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PropertyValue.h"
#include "platform/store/RelationshipSet.h"
#include "stored/StoredObject.h"

namespace tessivane {

class DatabaseSearchResult;
class FragmentSpectrum;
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
  [[nodiscard]] virtual Expected<void> validateValue(std::string_view key, const PropertyValue& value) const;
  // A new peptide identification in the same context with this one's attributes, in no result,
  // protein, fragment spectrum or protein group peptide.
  [[nodiscard]] Expected<PeptideID*> objectStoreCopy();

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

private:
  void setSequenceAndRecalculate(std::string sequence);

  std::optional<double> massDeviation_;
  std::optional<Value::Dictionary> query_;
};

}  // namespace tessivane
