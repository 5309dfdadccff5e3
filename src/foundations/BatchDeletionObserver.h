// BatchDeletionObserver - hears each slice of a batch deletion before and after it is deleted, for
// effects outside the store (files) that must follow the slice's commit.
//
// Called on the queue of the context the batch deletion runs on, in slice order.
#pragma once

#include <span>

#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class BatchDeletionObserver {
public:
  virtual ~BatchDeletionObserver() = default;

  // ids are about to be deleted; the objects' rows can still be read.
  virtual void sliceWillBeDeleted(std::span<const ManagedObjectID> ids) = 0;
  // The slice has committed; deleted holds the IDs the store deleted (those of ids whose rows were
  // still there), none when the slice failed.
  virtual void sliceWasDeleted(std::span<const ManagedObjectID> deleted) = 0;
};

}  // namespace tessivane
