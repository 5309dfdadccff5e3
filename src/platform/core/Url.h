// Url - a URL kept as its absolute text; parsing and resolution belong to the code that needs them.
#pragma once

#include <compare>
#include <string>

namespace tessivane {

struct Url {
  std::string absoluteString;
  friend auto operator<=>(const Url&, const Url&) = default;
};

}  // namespace tessivane
