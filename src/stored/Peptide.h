// Peptide - a peptide of a protein of a protein group.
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

class PeptideID;
class Protein;

class Peptide : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view sequence = "sequence";
    static constexpr std::string_view formattedSequence = "formattedSequence";
    static constexpr std::string_view chargeState = "chargeState";
    static constexpr std::string_view elutionTime = "elutionTime";
    static constexpr std::string_view elutionTimeMeasured = "elutionTimeMeasured";
    static constexpr std::string_view monoisotopicMass = "monoisotopicMass";
    static constexpr std::string_view averageMass = "averageMass";
    static constexpr std::string_view info = "info";
    static constexpr std::string_view protein = "protein";
    static constexpr std::string_view peptideIDs = "peptideIDs";
  };
  using StoredObject::StoredObject;

  std::optional<std::string> sequence() const;
  void setSequence(std::optional<std::string> value);
  std::optional<ArchivedBytes> formattedSequence() const;
  void setFormattedSequence(std::optional<ArchivedBytes> value);
  std::optional<std::int32_t> chargeState() const;
  void setChargeState(std::optional<std::int32_t> value);
  std::optional<double> elutionTime() const;
  void setElutionTime(std::optional<double> value);
  std::optional<double> elutionTimeMeasured() const;
  void setElutionTimeMeasured(std::optional<double> value);
  std::optional<double> monoisotopicMass() const;
  void setMonoisotopicMass(std::optional<double> value);
  std::optional<double> averageMass() const;
  void setAverageMass(std::optional<double> value);
  std::optional<std::string> info() const;
  void setInfo(std::optional<std::string> value);

  Protein* protein() const;
  void setProtein(Protein* value);
  std::vector<PeptideID*> peptideIDs() const;
  RelationshipSet mutablePeptideIDs();
};

}  // namespace tessivane
