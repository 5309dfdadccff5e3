// StoreMetadata - what a store file says about itself: its identity and the model it was made with.
#pragma once

#include <string>

#include "platform/core/Uuid.h"

namespace tessivane {

struct StoreMetadata {
  Uuid storeUUID;
  std::string modelVersion;     // the model's version identifier, e.g. "5.0"
  // A hash of the tables and indexes: read from a file, of those the file holds; made for a model,
  // of those the model maps to.
  std::string schemaSignature;
};

}  // namespace tessivane
