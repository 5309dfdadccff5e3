// JsonConversion - Value to and from nlohmann::json, for the layers that encode with it.
//
// Data is a binary value; a date is a binary value of 8 big-endian bytes (the double) with the
// subtype dateBinarySubtype, which CBOR writes as a tag.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

inline constexpr std::uint64_t dateBinarySubtype = 1;

nlohmann::json toJson(const Value& value);

// Fails for unsigned integers beyond the int64 range, binary values of an unknown subtype and
// dates of the wrong size. The caller has bounded the depth.
Expected<Value> fromJson(const nlohmann::json& json);

}  // namespace tessivane
