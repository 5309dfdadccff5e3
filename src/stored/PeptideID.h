// PeptideID - a peptide identification: query, rank, scores, thresholds, masses and fragment ion data.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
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
};

}  // namespace tessivane
