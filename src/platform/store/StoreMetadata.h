// StoreMetadata - what a store file says about itself: its identity and the model it was made with.
#pragma once

#include <string>

#include "platform/core/Uuid.h"

namespace tessivane {

struct StoreMetadata {
  Uuid storeUUID;
  std::string modelVersion;     // the model's version identifier, e.g. "5.0"
  std::string schemaSignature;  // a hash of the tables and columns the model maps to
};

}  // namespace tessivane
