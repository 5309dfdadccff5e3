// ValueCodec - Value as CBOR bytes and as JSON text, with bounded decoding.
//
// In JSON text, data is written as {"$data": "<base64>"} and a date as {"$date": <seconds>}.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/core/DecodeLimits.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

Data encodeCbor(const Value& value);
Expected<Value> decodeCbor(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

// indent < 0 writes one line.
std::string encodeJsonText(const Value& value, int indent = -1);
Expected<Value> decodeJsonText(std::string_view text, const DecodeLimits& limits = {});

}  // namespace tessivane
