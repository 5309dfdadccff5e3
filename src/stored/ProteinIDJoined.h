// ProteinIDJoined - a protein identification inside a database search join.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/store/RelationshipSet.h"
#include "stored/ProteinID.h"

namespace tessivane {

class DatabaseSearchJoin;
class PeptideIDJoined;

class ProteinIDJoined : public ProteinID {
public:
  struct Keys : ProteinID::Keys {
    static constexpr std::string_view databaseSearchJoin = "databaseSearchJoin";
    static constexpr std::string_view peptideIDsJoined = "peptideIDsJoined";
  };
  using ProteinID::ProteinID;

  DatabaseSearchJoin* databaseSearchJoin() const;
  void setDatabaseSearchJoin(DatabaseSearchJoin* value);
  std::vector<PeptideIDJoined*> peptideIDsJoined() const;
  RelationshipSet mutablePeptideIDsJoined();

  // The join answers for the search result: code that asks a joined identification for its result
  // gets the join (the inherited relationship stays empty).
  DatabaseSearchJoin* databaseSearchResult() const { return databaseSearchJoin(); }
  // The count of the joined peptides.
  std::int64_t numberOfPeptides() const override;
  // "ProteinIDJoined" holding the protein identification's element, whose peptides are the
  // joined peptides; and its document type declarations.
  XMLElement xmlDescription() const override;
  static std::vector<std::string> dtdDescription();
  // The inherited relationships that joined objects leave empty are valid as they are.
  [[nodiscard]] Expected<void> validateValue(std::string_view key, const PropertyValue& value) const override;
  // The attribute copy with copies of the joined peptides (PeptideID's copy: attributes only); the
  // copy belongs to no join.
  [[nodiscard]] Expected<ProteinIDJoined*> objectStoreCopy();

protected:
  // The derivations read the joined peptides.
  std::vector<PeptideContribution> peptideContributions(Chromatogram& chromatogram, ManagedObject* referenceGroup,
                                                        IonVolumeGroupNormalizations* groups) override;
};

}  // namespace tessivane
