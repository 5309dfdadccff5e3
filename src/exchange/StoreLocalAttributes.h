// StoreLocalAttributes - the attributes that name files of this store's data library.
//
// Their texts mean something only beside the store that wrote them, and a path from a document could
// point a later deletion at any file, so the exchange readers never set them, whatever the entity.
#pragma once

#include <array>
#include <string_view>

namespace tessivane {

inline constexpr std::array<std::string_view, 2> storeLocalAttributeNames{"dataFileRelativePath",
                                                                           "dataFolderRelativePath"};

bool isStoreLocalAttribute(std::string_view attributeName);

}  // namespace tessivane
