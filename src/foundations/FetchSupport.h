// FetchSupport - context utilities of long imports and loops: the refetch of known objects, the
// save that runs only when many changes have piled up, and the fetch of object IDs with chosen
// properties as dictionaries.
//
// Call on the context's own thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PropertyValue.h"

namespace tessivane {

class ManagedObjectContext;
class ManagedObjectModel;

// The given objects of the entity fetched anew, loaded (not faults), with the relationship key
// paths prefetched and, with a sort descriptor, in its order. A failed fetch is answered as the error.
[[nodiscard]] Expected<ObjectList> fetchObjectsForEntityName(ManagedObjectContext& context, const ObjectList& objects,
                                                             std::string_view entityName,
                                                             std::vector<std::string> relationshipPathsForPrefetching,
                                                             std::optional<SortDescriptor> sortDescriptor);

// Above this many inserted and updated objects conditionalSave saves.
inline constexpr std::size_t conditionalSaveThreshold = 1000;

// Saves the context when more than conditionalSaveThreshold objects are inserted or updated and
// answers whether it saved. A failed save is answered as the error (the context keeps its changes).
[[nodiscard]] Expected<bool> conditionalSave(ManagedObjectContext& context);

// A dictionary fetch on the entity alone (no sub-entities) of "objectID" (the evaluated object's
// ID) and then, in the given order, each named property the entity has; names it lacks are
// skipped. An unknown entity is an error.
[[nodiscard]] Expected<FetchRequest> dictionaryIDFetchRequestOnEntityName(const ManagedObjectModel& model,
                                                                        std::string_view entityName,
                                                                        std::span<const std::string> propertyNames);

}  // namespace tessivane
