// BatchDeletion - deletes every stored object a fetch request matches straight in the store, in
// slices of at most batchDeletionSliceSize object IDs, without loading the objects: no delete rule,
// no lifecycle hook and no validation runs (the cascading deletion of the stored entities walks
// their cascades itself). The IDs deleted are merged into the main context of the services lent to
// the store, unless their delegate switches that off (mergesBatchDeletionsIntoMainContext).
//
// Call on the queue of the context given (the main thread for the main context, a performAndWait
// block for a private one): the count and the fetches run on it. The slices are deleted in a
// private context of the call's own on the same coordinator, each in a short write transaction of
// its own, so a reader waits at most one slice and a failure keeps what earlier slices deleted.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "foundations/BatchDeletionResult.h"

namespace tessivane {

class BatchDeletionObserver;
class ManagedObjectContext;
class ManagedObjectID;
struct FetchRequest;

inline constexpr std::size_t batchDeletionSliceSize = 1000;

// Deletes what request (entity name and predicate set by the caller) matches when the call begins:
// the count fixes the number of slices, and each slice deletes the first matching objects still in
// the store, past those of slices that failed. The request is changed in place: its fetch limit
// becomes batchDeletionSliceSize and its result type object IDs.
//
// Answers the IDs deleted, in the order the slices deleted them. These are merged into the main
// context (when services are lent to the store and their delegate merges), and into context when
// it is another one, also when the deletion fails part-way. Errors: a count that fails (nothing is
// deleted), or the last slice that failed (the other slices still run). Each failure writes a
// diagnostic line to the log. A context without a coordinator deletes nothing and answers no
// error. An observer, when given, hears each slice before and after it is deleted.
BatchDeletionResult batchDeleteWithFetch(ManagedObjectContext& context, FetchRequest& request,
                                         BatchDeletionObserver* observer = nullptr);

// Deletes exactly the objects of ids (of context's store) in slices of batchDeletionSliceSize, for
// callers that have collected what to delete; IDs whose objects are gone are passed over. Answers
// and merges as batchDeleteWithFetch; the error is the last slice that failed.
BatchDeletionResult batchDeleteObjectsWithIDs(ManagedObjectContext& context, std::vector<ManagedObjectID> ids,
                                              BatchDeletionObserver* observer = nullptr);

}  // namespace tessivane
