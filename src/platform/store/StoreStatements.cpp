// StoreStatements - what the persistent store's statements share.
#include "platform/store/StoreStatements.h"

namespace tessivane::storestatements {

std::string jsonKeyArray(const std::vector<std::int64_t>& keys) {
  std::string json = "[";
  for (std::int64_t key : keys) {
    if (json.size() > 1) json += ',';
    json += std::to_string(key);
  }
  return json + "]";
}

}  // namespace tessivane::storestatements
