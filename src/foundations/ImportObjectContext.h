// ImportObjectContext - the private-queue context that imports and background operations work in,
// a child of the program's main context.
#pragma once

#include <memory>

namespace tessivane {

class ManagedObjectContext;

// A new private-queue context whose saves push into mainContext, merging property by property with
// the in-memory object winning. mainContext must outlive it; use it inside its perform /
// performAndWait blocks.
std::unique_ptr<ManagedObjectContext> makeObjectContext(ManagedObjectContext& mainContext);

}  // namespace tessivane
