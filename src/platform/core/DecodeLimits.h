// DecodeLimits - bounds that every decoder checks before it parses outside bytes.
#pragma once

#include <cstddef>
#include <limits>

namespace tessivane {

struct DecodeLimits {
  std::size_t maxBytes = std::size_t{1} << 30;
  std::size_t maxDepth = 128;
  std::size_t maxElements = std::size_t{1} << 26;
  // The memory the decoded values may take, as estimated from the encoded bytes before anything
  // is decoded: one byte of input can stand for a whole value, so a bound on the input alone does
  // not bound the memory. No bound by default.
  std::size_t maxDecodedBytes = std::numeric_limits<std::size_t>::max();
};

}  // namespace tessivane
