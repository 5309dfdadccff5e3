// ScriptSpecifier - how a script names an element of the data library: the element list's key, the
// index in that list and the stored object's URI; an element of another stored object (a protein
// of a protein group) also carries the path of its containers, outermost first. The data library
// itself is index 0 of "delegateContainer" and has no URI.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

namespace tessivane {

struct ScriptSpecifier {
  std::string key;
  std::int64_t index = 0;
  std::optional<std::string> uri;
  // The specifiers of the containers, outermost first; empty for an element of the data library.
  std::vector<ScriptSpecifier> containerPath{};

  // {"key": ..., "index": ..., "uri": ...}, without "uri" when there is none, with "container" (the
  // path's specifiers) only when there is a path.
  Value toValue() const;

  friend bool operator==(const ScriptSpecifier&, const ScriptSpecifier&) = default;
};

}  // namespace tessivane
