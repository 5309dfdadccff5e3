// InterfaceDescription - a named table of methods that one side of a connection exports, with
// the checks of arguments and replies against the table. Immutable once made; safe to share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/ipc/MethodDescription.h"

namespace tessivane {

class InterfaceDescription {
public:
  InterfaceDescription() = default;
  // Requires: method names are unique.
  InterfaceDescription(std::string name, std::vector<MethodDescription> methods);

  const std::string& name() const { return name_; }
  // nullptr for a method the interface does not have.
  const MethodDescription* method(std::string_view methodName) const;

  // Checks the count and the types of a call's arguments.
  [[nodiscard]] static Expected<void> checkArguments(const MethodDescription& method, const Value::Array& arguments);
  // Requires: the method has a reply block.
  [[nodiscard]] static Expected<void> checkReply(const MethodDescription& method, const Value::Array& values);

private:
  std::string name_;
  std::vector<MethodDescription> methods_;
};

}  // namespace tessivane
