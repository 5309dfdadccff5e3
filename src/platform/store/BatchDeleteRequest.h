// BatchDeleteRequest - objects to delete straight in the store, by ID, without loading them.
#pragma once

#include <vector>

#include "platform/store/ManagedObjectID.h"

namespace tessivane {

struct BatchDeleteRequest {
  std::vector<ManagedObjectID> objectIDs;  // slices of about 1,000 keep the store's write transaction short
};

}  // namespace tessivane
