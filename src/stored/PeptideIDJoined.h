// PeptideIDJoined - a peptide identification inside a database search join.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "stored/PeptideID.h"

namespace tessivane {

class DatabaseSearchJoin;
class ProteinIDJoined;

class PeptideIDJoined : public PeptideID {
public:
  struct Keys : PeptideID::Keys {
    static constexpr std::string_view rawFileName = "rawFileName";
    static constexpr std::string_view databaseSearchJoin = "databaseSearchJoin";
    static constexpr std::string_view proteinIDJoined = "proteinIDJoined";
  };
  using PeptideID::PeptideID;

  std::optional<std::string> rawFileName() const;
  void setRawFileName(std::optional<std::string> value);

  DatabaseSearchJoin* databaseSearchJoin() const;
  void setDatabaseSearchJoin(DatabaseSearchJoin* value);
  ProteinIDJoined* proteinIDJoined() const;
  void setProteinIDJoined(ProteinIDJoined* value);

  // The identification's row followed by "rawFileName".
  QuantificationRow quantificationDescription() const override;
  // "PeptideIDJoined" holding "rawFileName" and the identification's element; its declarations.
  XMLElement xmlDescription() const override;
  static std::vector<std::string> dtdDescription();

  // The join answers for the search result (the inherited relationship stays empty).
  DatabaseSearchJoin* databaseSearchResult() const { return databaseSearchJoin(); }
  // The inherited relationships that joined objects leave empty are valid as they are.
  [[nodiscard]] Expected<void> validateValue(std::string_view key, const PropertyValue& value) const override;

  // The join's chromatogram group; a join has no chromatogram of its own.
  Chromatogram* ownChromatogram() const override { return nullptr; }
  ChromatogramGroup* ownChromatogramGroup() const override;
  // The retention time, carried into another chromatogram through the join's group and refined
  // there on the peptide's mass and charge within 14 peak widths.
  using PeptideID::retentionTimeInChromatogram;
  double retentionTimeInChromatogram(Chromatogram* chromatogram);

protected:
  // Quantities belong to the join.
  IonVolumeGroup* quantityContainerGroup(const Chromatogram* chromatogram) const override;
  std::function<void(IonVolumeGroup&)> quantityContainerJoiner() override;
};

}  // namespace tessivane
