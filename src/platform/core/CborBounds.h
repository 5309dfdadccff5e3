// CborBounds - a non-recursive walk over CBOR bytes that rejects input beyond DecodeLimits
// (size, nesting depth, element count, estimated decoded memory) or structurally broken input,
// before a recursive parser sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/core/DecodeLimits.h"
#include "platform/core/Error.h"

namespace tessivane {

// Succeeds when bytes hold exactly one well-formed CBOR item within limits. Errors name the
// byte offset of the fault.
[[nodiscard]] Expected<void> checkCborBounds(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

// The same check, answering the estimated memory of the decoded values in bytes: a Value for
// every item, the bytes of every string, and a tree node for every map entry. It never
// underestimates what decodeCbor keeps.
[[nodiscard]] Expected<std::size_t> estimateDecodedCborBytes(std::span<const std::uint8_t> bytes,
                                                             const DecodeLimits& limits = {});

// Succeeds when JSON text stays within limits (size and bracket nesting outside strings);
// the parser that follows reports any syntax error.
Expected<void> checkJsonTextBounds(std::string_view text, const DecodeLimits& limits = {});

}  // namespace tessivane
