// BatchDeletionResult - the IDs a batch deletion deleted and the error that stopped part of it.
#include "foundations/BatchDeletionResult.h"

namespace tessivane {

void BatchDeletionResult::append(BatchDeletionResult other) {
  deletedObjectIDs.insert(deletedObjectIDs.end(), other.deletedObjectIDs.begin(), other.deletedObjectIDs.end());
  if (other.error) error = std::move(other.error);
}

}  // namespace tessivane
