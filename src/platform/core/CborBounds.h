// CborBounds - a non-recursive walk over CBOR bytes that rejects input beyond DecodeLimits
// (size, nesting depth, element count) or structurally broken input, before a recursive
// parser sees it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/core/DecodeLimits.h"
#include "platform/core/Error.h"

namespace tessivane {

// Succeeds when bytes hold exactly one well-formed CBOR item within limits. Errors name the
// byte offset of the fault.
Expected<void> checkCborBounds(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

// Succeeds when JSON text stays within limits (size and bracket nesting outside strings);
// the parser that follows reports any syntax error.
Expected<void> checkJsonTextBounds(std::string_view text, const DecodeLimits& limits = {});

}  // namespace tessivane
