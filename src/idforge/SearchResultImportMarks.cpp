// SearchResultImportMarks - the marks of the search results of one import.
#include "idforge/SearchResultImportMarks.h"

#include "foundations/DataLibrary.h"
#include "foundations/SearchResultImportMark.h"
#include "idforge/LogCategory.h"
#include "platform/core/Log.h"
#include "stored/DatabaseSearchResult.h"

namespace tessivane {

// Without a library, or when the mark cannot be placed, nothing is recorded here, and witness,
// complete and removed then do nothing for this result.
Expected<void> SearchResultImportMarks::mark(const ManagedObjectID& result) {
  if (!library_) return unexpected(Error::unsupported("No data library is open to hold the import's mark"));
  Expected<ImportMark> placed = SearchResultImportMark::place(*library_, result);
  if (!placed) return unexpected(placed.error());
  marks_.insert_or_assign(result, std::move(*placed));
  return {};
}

// Leaves the result untouched when it has no mark here.
void SearchResultImportMarks::witness(DatabaseSearchResult& result) const {
  if (auto mark = marks_.find(result.objectID()); mark != marks_.end()) result.setIdTag(mark->second.witness());
}

// Only forgets the mark, without calling its remove.
void SearchResultImportMarks::complete(const ManagedObjectID& result) { marks_.erase(result); }

void SearchResultImportMarks::removed(const ManagedObjectID& result, bool removed) {
  auto mark = marks_.find(result);
  if (mark == marks_.end()) return;
  // A mark that cannot be removed is only logged, as the result itself is already gone; the entry
  // is dropped either way.
  if (removed)
    if (Expected<void> gone = mark->second.remove(); !gone) logWarning(idforgeLogCategory, gone.error().description());
  marks_.erase(mark);
}

}  // namespace tessivane
