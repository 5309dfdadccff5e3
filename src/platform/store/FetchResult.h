// FetchResult - what a fetch answers, by the request's result type.
#pragma once

#include <cstddef>
#include <variant>
#include <vector>

#include "platform/store/FetchedDictionary.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/PropertyValue.h"

namespace tessivane {

using FetchResult = std::variant<ObjectList, std::vector<ManagedObjectID>, std::vector<FetchedDictionary>, std::size_t>;

}  // namespace tessivane
