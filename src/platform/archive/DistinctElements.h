// DistinctElements - which elements of a CBOR array to keep so that a set holds each value once
// (private to the archiver and the unarchiver).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Value.h"

namespace tessivane {

// Indexes of the first of each group of elements with equal CBOR bytes, in ascending order.
std::vector<std::size_t> distinctElementIndexes(const nlohmann::json::array_t& elements);
// The same for elements given as their CBOR bytes.
std::vector<std::size_t> distinctElementIndexes(std::span<const Data> forms);

}  // namespace tessivane
