// ContextObjects - the objects a ManagedObjectContext holds: their memory, their registry by row,
// the rows it holds unsaved and the merged values its save in progress has yet to hand them. The
// context's private part, kept out of its header, which every user of the store includes.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "platform/store/ObjectBlocks.h"
#include "platform/store/PendingObjectRegistry.h"
#include "platform/store/RegisteredObjects.h"
#include "platform/store/ResolvedRow.h"

namespace tessivane {

class EntityDescription;

struct ContextObjects {
  // The memory of the inserted objects: declared before the objects, so that it outlives them.
  ObjectBlocks blocks;
  RegisteredObjects registered;
  // The objects of the context's inserted, updated and deleted lists, readable from any thread.
  PendingObjectRegistry pending;
  // Values merged with a newer row by the save in progress, taken by the objects once it commits;
  // by root entity and primary key.
  std::map<std::pair<const EntityDescription*, std::int64_t>, ResolvedRow> mergedRows;
};

}  // namespace tessivane
