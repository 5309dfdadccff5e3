// ScriptSpecifier - how a script names an element of the data library.
#include "tessivane/application/ScriptSpecifier.h"

namespace tessivane {

Value ScriptSpecifier::toValue() const {
  Value::Dictionary dictionary{{"key", key}, {"index", index}};
  if (uri) dictionary.emplace("uri", *uri);
  return dictionary;
}

}  // namespace tessivane
