// ImportObjectContext - the private-queue context that imports and background operations work in,
// a child of the program's main context.
#pragma once

#include <memory>

#include "platform/core/Error.h"

namespace tessivane {

class ManagedObjectContext;

// A new private-queue context whose saves push into the process delegate's main context, merging
// property by property with the in-memory object winning. An error when no process delegate is
// installed. The main context must outlive it; use it inside its perform / performAndWait blocks.
[[nodiscard]] Expected<std::unique_ptr<ManagedObjectContext>> makeObjectContext();

}  // namespace tessivane
