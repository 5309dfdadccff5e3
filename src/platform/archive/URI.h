// URI - a uniform resource identifier kept as its text, e.g. an object ID's URI form.
#pragma once

#include <compare>
#include <string>

namespace tessivane {

struct URI {
  std::string absoluteString;
  friend auto operator<=>(const URI&, const URI&) = default;
};

}  // namespace tessivane
