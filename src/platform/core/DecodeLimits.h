// DecodeLimits - bounds that every decoder checks before it parses outside bytes.
#pragma once

#include <cstddef>

namespace tessivane {

struct DecodeLimits {
  std::size_t maxBytes = std::size_t{1} << 30;
  std::size_t maxDepth = 128;
  std::size_t maxElements = std::size_t{1} << 26;
};

}  // namespace tessivane
