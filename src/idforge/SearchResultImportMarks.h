// SearchResultImportMarks - the import marks of the search results an operation imports
// (SearchResultImportMark): made before a result is first saved, witnessed in the save that
// completes it, let go in place once it is complete (the application removes them when it has
// announced the results, or when it finds this process gone first) and removed with a result that
// is taken out again. A result whose removal fails keeps its mark, so that the next import or the
// next start of the application removes it.
//
// Used by one thread at a time.
#pragma once

#include <map>
#include <memory>

#include "foundations/ImportMark.h"
#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class DataLibrary;
class DatabaseSearchResult;

class SearchResultImportMarks {
public:
  explicit SearchResultImportMarks(std::shared_ptr<const DataLibrary> library) : library_(std::move(library)) {}

  // Marks the import of result; an error naming the mark when it cannot be made (the result must
  // then not be saved).
  [[nodiscard]] Expected<void> mark(const ManagedObjectID& result);
  // Gives result the witness of its mark: call on its context's queue right before the save that
  // completes it.
  void witness(DatabaseSearchResult& result) const;
  // The result is complete: its mark is let go, in place.
  void complete(const ManagedObjectID& result);
  // The result was taken out of the store again (removed), or could not be: only then does its
  // mark stay, let go.
  void removed(const ManagedObjectID& result, bool removed);

private:
  std::shared_ptr<const DataLibrary> library_;
  std::map<ManagedObjectID, ImportMark> marks_;
};

}  // namespace tessivane
