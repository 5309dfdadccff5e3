// CollectionObjectRetrieval - the background fetches that fill the two object lists of a data
// collection's list view: one fetch per row of a list's table, each selecting the members of one
// relationship that match the row's predicate.
//
// The members the store already holds are fetched on a read context of the store on the given
// queue, off the main thread: for a collection without unsaved changes the rows whose inverse
// relationship names the collection (so the main thread loads no members), otherwise the members
// the context holds ("SELF IN"). Members inserted in the collection's context and not saved yet
// are fetched there at once. Found IDs come back on the main queue in slices (so that no slice
// keeps the main thread long), each handed to merge while alive still holds; a retrieval whose
// holder has gone merges nothing. A failed fetch is logged and merges nothing.
//
// Requires: start on the main thread, with the collection's context (a main queue context).
#pragma once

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
  using Merge = std::function<void(std::span<const ManagedObjectID>)>;
  // The most IDs one main-queue slice merges.
  static constexpr std::size_t mergeSliceSize = 2000;

  // Starts the fetch of row for collection; nothing when the relationship has no members. Without
  // a queue the fetch runs at once in the collection's context and merges before the return.
  static void start(DataCollection& collection, const CollectionListRow& row, OperationQueue* queue,
                    std::weak_ptr<const void> alive, Merge merge);
};

}  // namespace tessivane
