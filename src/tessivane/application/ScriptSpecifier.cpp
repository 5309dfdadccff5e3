// ScriptSpecifier - how a script names an element of the data library.
#include "tessivane/application/ScriptSpecifier.h"

namespace tessivane {

Value ScriptSpecifier::toValue() const {
  Value::Dictionary dictionary{{"key", key}, {"index", index}};
  if (uri) dictionary.emplace("uri", *uri);
  if (!containerPath.empty()) {
    Value::Array path;
    for (const ScriptSpecifier& container : containerPath) path.push_back(container.toValue());
    dictionary.emplace("container", std::move(path));
  }
  return dictionary;
}

}  // namespace tessivane
