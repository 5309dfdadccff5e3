// ProteinIDJoined - a protein identification inside a database search join.
#include "stored/ProteinIDJoined.h"

#include "stored/DatabaseSearchJoin.h"
#include "stored/PeptideIDJoined.h"
#include "stored/identifications/StoredCopies.h"

namespace tessivane {

// Keeps a protein identification tied to the peptides of one search join. The joined peptides,
// reached through peptideIDsJoined, supply the peptide count and drive the deep copy. Validation
// waves two inherited relationships through because joined objects leave them empty. The copy
// starts from the attributes, then adds one linked peptide copy at a time, and is undone as a
// whole when one fails.
std::int64_t ProteinIDJoined::numberOfPeptides() const { return static_cast<std::int64_t>(peptideIDsJoined().size()); }

Expected<void> ProteinIDJoined::validateValue(std::string_view key, const PropertyValue& value) const {
  // These two keys skip the inherited check, which would otherwise judge relationships that stay
  // empty here.
  if (key == Keys::databaseSearchResult || key == Keys::peptideID) return {};
  return ProteinID::validateValue(key, value);
}

Expected<ProteinIDJoined*> ProteinIDJoined::objectStoreCopy() {
  Expected<ProteinIDJoined*> copy = attributesCopyOf(*this);
  if (!copy) return copy;
  for (PeptideIDJoined* peptide : peptideIDsJoined()) {
    Expected<PeptideID*> peptideCopy = peptide->objectStoreCopy();
    auto* joinedCopy = peptideCopy ? dynamic_cast<PeptideIDJoined*>(*peptideCopy) : nullptr;
    if (joinedCopy == nullptr) {
      // This peptide copy is not linked to the protein copy yet, so discarding the protein copy
      // would not reach it.
      if (peptideCopy) discardUnsavedCopy(**peptideCopy);
      discardUnsavedCopy(**copy);  // takes the joined peptides copied so far along
      return unexpected(peptideCopy ? Error::internal("the copy of a joined peptide is of another class")
                                    : peptideCopy.error());
    }
    // Linking at once lets a later failure discard this peptide together with the protein copy.
    joinedCopy->setProteinIDJoined(*copy);
  }
  return copy;
}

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
