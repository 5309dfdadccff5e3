// FetchSupport - context utilities of imports and long loops: the importing flag, the refetch of
// known objects, the refresh of every registered object of some entities, the save that runs only
// when many changes have piled up, and the fetch of object IDs with chosen properties as
// dictionaries.
//
// The utilities that fetch, refresh or save run their work on the context's own queue and wait for
// it (performAndWait), so they may be called from any thread, private-queue contexts included; a
// call from a block of that queue runs inline. The objects they answer belong to the context and
// are used on its queue.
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

// Whether the context is marked as importing: while it is, the stored entities of the context
// accept their values without validation. A context never marked is not importing.
bool isImporting(const ManagedObjectContext& context);
// Marks the context as importing, or with false removes the mark.
void setIsImporting(ManagedObjectContext& context, bool importing);

// The given objects of the entity fetched anew, loaded (not faults), with the relationship key
// paths prefetched and, with a sort descriptor, in its order. A failed fetch is answered as the
// error.
[[nodiscard]] Expected<ObjectList> fetchObjectsForEntityName(ManagedObjectContext& context, const ObjectList& objects,
                                                             std::string_view entityName,
                                                             std::vector<std::string> relationshipPathsForPrefetching,
                                                             std::optional<SortDescriptor> sortDescriptor);

// Turns every registered object whose entity is one of the named ones (exactly, not a
// sub-entity) into a fault, dropping its unsaved changes; inserted objects stay as they are.
// Unknown names match nothing. A refreshed object reads its row again when it is next used: the
// store keeps no row cache, so what it reads is never older than the last save.
[[nodiscard]] Expected<void> refreshAllObjectsForEntityNames(ManagedObjectContext& context,
                                                             std::span<const std::string> entityNames);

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
