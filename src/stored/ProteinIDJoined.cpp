// ProteinIDJoined - a protein identification inside a database search join.
#include "stored/ProteinIDJoined.h"

#include "stored/DatabaseSearchJoin.h"
#include "stored/PeptideIDJoined.h"

namespace tessivane {

DatabaseSearchJoin* ProteinIDJoined::databaseSearchJoin() const {
  return toOneValue<DatabaseSearchJoin>(Keys::databaseSearchJoin);
}
void ProteinIDJoined::setDatabaseSearchJoin(DatabaseSearchJoin* value) {
  setToOneValue(Keys::databaseSearchJoin, value);
}
std::vector<PeptideIDJoined*> ProteinIDJoined::peptideIDsJoined() const {
  return toManyValue<PeptideIDJoined>(Keys::peptideIDsJoined);
}
RelationshipSet ProteinIDJoined::mutablePeptideIDsJoined() {
  return mutableSetValue(Keys::peptideIDsJoined);
}

}  // namespace tessivane
