// ProteinID - a protein identification of a database search result.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/RelationshipSet.h"
#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;
class DatabaseSearchResult;
class PeptideID;

class ProteinID : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view proteinAccession = "proteinAccession";
    static constexpr std::string_view proteinIDName = "proteinIDName";
    static constexpr std::string_view proteinDescription = "proteinDescription";
    static constexpr std::string_view score = "score";
    static constexpr std::string_view mass = "mass";
    static constexpr std::string_view numberOfMatches = "numberOfMatches";
    static constexpr std::string_view sequenceCoverage = "sequenceCoverage";
    static constexpr std::string_view sequenceLength = "sequenceLength";
    static constexpr std::string_view taxonomy = "taxonomy";
    static constexpr std::string_view idNumber = "idNumber";
    static constexpr std::string_view quantity = "quantity";
    static constexpr std::string_view databaseSearchResult = "databaseSearchResult";
    static constexpr std::string_view peptideID = "peptideID";
    static constexpr std::string_view normalizedChromatograms = "normalizedChromatograms";
  };
  using StoredObject::StoredObject;

  std::optional<std::string> proteinAccession() const;
  void setProteinAccession(std::optional<std::string> value);
  std::optional<std::string> proteinIDName() const;
  void setProteinIDName(std::optional<std::string> value);
  std::optional<std::string> proteinDescription() const;
  void setProteinDescription(std::optional<std::string> value);
  std::optional<double> score() const;
  void setScore(std::optional<double> value);
  std::optional<double> mass() const;
  void setMass(std::optional<double> value);
  std::optional<std::int32_t> numberOfMatches() const;
  void setNumberOfMatches(std::optional<std::int32_t> value);
  std::optional<double> sequenceCoverage() const;
  void setSequenceCoverage(std::optional<double> value);
  std::optional<std::int32_t> sequenceLength() const;
  void setSequenceLength(std::optional<std::int32_t> value);
  std::optional<std::string> taxonomy() const;
  void setTaxonomy(std::optional<std::string> value);
  std::optional<std::int64_t> idNumber() const;
  void setIdNumber(std::optional<std::int64_t> value);
  std::optional<ArchivedBytes> quantity() const;
  void setQuantity(std::optional<ArchivedBytes> value);

  DatabaseSearchResult* databaseSearchResult() const;
  void setDatabaseSearchResult(DatabaseSearchResult* value);
  std::vector<PeptideID*> peptideID() const;
  RelationshipSet mutablePeptideID();
  std::vector<Chromatogram*> normalizedChromatograms() const;
  RelationshipSet mutableNormalizedChromatograms();
};

}  // namespace tessivane
