// ProteinIDJoined - a protein identification inside a database search join.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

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

protected:
  // The derivations read the joined peptides.
  std::vector<PeptideContribution> peptideContributions(Chromatogram& chromatogram,
                                                        ManagedObject* referenceGroup) override;
};

}  // namespace tessivane
