// BatchDeletionResult - what a batch deletion answers: the IDs of the objects it deleted, and the
// error that stopped part of it.
//
// A deletion that fails part-way has still deleted what it answers (each slice commits on its
// own), so the IDs come with the error: callers tell others of them either way, and treat the
// deletion as incomplete when there is an error.
#pragma once

#include <optional>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

struct [[nodiscard]] BatchDeletionResult {
  std::vector<ManagedObjectID> deletedObjectIDs{};
  std::optional<Error> error{};

  bool succeeded() const { return !error.has_value(); }
  // Appends other's IDs; other's error replaces this one's (the last error met is kept).
  void append(BatchDeletionResult other);
};

}  // namespace tessivane
