// PeptideIDJoined - a peptide identification inside a database search join.
#include "stored/PeptideIDJoined.h"

#include "stored/DatabaseSearchJoin.h"
#include "stored/ProteinIDJoined.h"

namespace tessivane {

Expected<void> PeptideIDJoined::validateValue(std::string_view key, const PropertyValue& value) const {
  if (key == Keys::databaseSearchResult || key == Keys::proteinID) return {};
  return PeptideID::validateValue(key, value);
}

std::optional<std::string> PeptideIDJoined::rawFileName() const {
  return primitiveValue<std::optional<std::string>>(Keys::rawFileName);
}
void PeptideIDJoined::setRawFileName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::rawFileName, std::move(value));
}

DatabaseSearchJoin* PeptideIDJoined::databaseSearchJoin() const {
  return toOneValue<DatabaseSearchJoin>(Keys::databaseSearchJoin);
}
void PeptideIDJoined::setDatabaseSearchJoin(DatabaseSearchJoin* value) {
  setToOneValue(Keys::databaseSearchJoin, value);
}
ProteinIDJoined* PeptideIDJoined::proteinIDJoined() const {
  return toOneValue<ProteinIDJoined>(Keys::proteinIDJoined);
}
void PeptideIDJoined::setProteinIDJoined(ProteinIDJoined* value) {
  setToOneValue(Keys::proteinIDJoined, value);
}

}  // namespace tessivane
