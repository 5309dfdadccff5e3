// StoreLocalAttributes - the attributes that name files of this store's data library.
#include "exchange/StoreLocalAttributes.h"

#include <algorithm>

namespace tessivane {

bool isStoreLocalAttribute(std::string_view attributeName) {
  return std::ranges::find(storeLocalAttributeNames, attributeName) != storeLocalAttributeNames.end();
}

}  // namespace tessivane
