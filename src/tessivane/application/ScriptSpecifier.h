// ScriptSpecifier - how a script names an element of the data library: the element list's key, the
// index in that list and the stored object's URI. The data library itself is index 0 of
// "delegateContainer" and has no URI.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace tessivane {

struct ScriptSpecifier {
  std::string key;
  std::int64_t index = 0;
  std::optional<std::string> uri;

  // {"key": ..., "index": ..., "uri": ...}, without "uri" when there is none.
  Value toValue() const;

  friend bool operator==(const ScriptSpecifier&, const ScriptSpecifier&) = default;
};

}  // namespace tessivane
