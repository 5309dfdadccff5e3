// FetchRequest - what a context fetches: the objects of one entity (with or without its sub-entities)
// that match a predicate, in an order, as objects, object IDs, dictionaries of chosen properties or a
// count.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Uuid.h"
#include "platform/store/Predicate.h"
#include "platform/store/SortDescriptor.h"

namespace tessivane {

// One entry of a dictionary fetch: a property of the entity by name, or the evaluated object's ID
// (stored in the dictionary under name).
struct PropertyToFetch {
  std::string name;
  bool isEvaluatedObjectID = false;

  static PropertyToFetch property(std::string name) { return {std::move(name), false}; }
  static PropertyToFetch evaluatedObjectID(std::string name = "objectID") { return {std::move(name), true}; }
};

struct FetchRequest {
  enum class ResultType { managedObject, managedObjectID, dictionary, count };

  std::string entityName{};
  bool includesSubentities = true;
  std::optional<Predicate> predicate{};
  std::vector<SortDescriptor> sortDescriptors{};
  std::size_t fetchLimit = 0;  // 0: no limit
  std::size_t fetchOffset = 0;
  // A hint: results are always complete arrays, so the batch size changes nothing.
  std::size_t fetchBatchSize = 0;
  ResultType resultType = ResultType::managedObject;
  std::vector<PropertyToFetch> propertiesToFetch{};  // dictionary results
  bool returnsDistinctResults = false;             // dictionary results
  bool returnsObjectsAsFaults = true;
  std::vector<std::string> relationshipKeyPathsForPrefetching{};
  // Restricts the fetch to the store with this identifier; a context whose store differs finds nothing.
  std::optional<Uuid> affectedStoreIdentifier{};
};

}  // namespace tessivane
