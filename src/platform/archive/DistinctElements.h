// DistinctElements - which elements of a CBOR array to keep so that a set holds each value once
// (private to the archiver and the unarchiver).
#pragma once

#include <cstddef>
#include <vector>

#include <nlohmann/json.hpp>

namespace tessivane {

// Indexes of the first of each group of elements with equal CBOR bytes, in ascending order.
std::vector<std::size_t> distinctElementIndexes(const nlohmann::json::array_t& elements);

}  // namespace tessivane
