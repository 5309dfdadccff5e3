// CollectionObjectRetrieval - the background fetches that fill the two object lists of a data
// collection's list view: one fetch per row of a list's table, each selecting the members of one
// relationship that match the row's predicate.
//
// The members the store already holds are fetched on a read context of the store on the given
// queue, off the main thread: for a collection without unsaved changes the rows whose inverse
// relationship names the collection (so the main thread loads no members), otherwise the members
// the context holds ("SELF IN"). Members inserted in the collection's context and not saved yet
// are fetched there at once. Found IDs come back on the main queue in slices of bounded time (so
// that the window stays responsive while a large collection is listed): each slice hands the IDs
// not merged yet to merge with a deadline, and posts the rest anew. Nothing merges once alive has
// gone. A failed fetch is logged and merges nothing.
//
// Requires: start on the main thread, with the collection's context (a main queue context).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class DataCollection;
class OperationQueue;

// One row of a list's table.
struct CollectionListRow {
  std::string_view entityName;
  bool includesSubentities = false;
  std::string_view relationship;
  std::string_view predicate;  // empty: none
  std::vector<std::string_view> propertiesToFetch;
};

// The library objects: stand-alone permanent spectra, chromatograms, search results, ion groups.
std::span<const CollectionListRow> libraryObjectRows();
// The data objects made in the collection.
std::span<const CollectionListRow> dataObjectRows();

class CollectionObjectRetrieval {
public:
  using Clock = std::chrono::steady_clock;
  // Merges IDs from the front of ids, stopping once deadline has passed; answers how many it took
  // (at least one when there are any).
  using Merge = std::function<std::size_t(std::span<const ManagedObjectID> ids, Clock::time_point deadline)>;
  // The time one main-queue slice merges for.
  static constexpr std::chrono::milliseconds mergeSliceBudget{4};

  // Starts the fetch of row for collection; nothing when the relationship has no members. Without
  // a queue the fetch runs at once in the collection's context and merges before the return.
  static void start(DataCollection& collection, const CollectionListRow& row, OperationQueue* queue,
                    std::weak_ptr<const void> alive, Merge merge);
};

}  // namespace tessivane
