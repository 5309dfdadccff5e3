// InterfaceDescription - a named table of methods and the checks of values against it.
#include "platform/ipc/InterfaceDescription.h"

#include <set>

#include <fmt/core.h>

#include "platform/core/Fatal.h"

namespace tessivane {
namespace {

// Checks lists of values against the schemas of a method, position by position. Arguments and
// replies share one check that compares the counts first, so the loop can index both lists, and
// stops at the first value that does not fit.
Expected<void> checkValues(const std::vector<ValueSchema>& schemas, const Value::Array& values,
                           std::string_view methodName, std::string_view role) {
  if (values.size() != schemas.size()) {
    return unexpected(Error::malformedInput(
        fmt::format("{} expects {} {} value(s), got {}", methodName, schemas.size(), role, values.size())));
  }
  for (std::size_t index = 0; index < values.size(); ++index) {
    // Positions count from 1 in messages: the second argument of a method `open` is named "open
    // argument 2".
    Expected<void> checked = schemas[index].check(values[index], fmt::format("{} {} {}", methodName, role, index + 1));
    if (!checked) return checked;
  }
  return {};
}

}  // namespace

InterfaceDescription::InterfaceDescription(std::string name, std::vector<MethodDescription> methods)
    : name_(std::move(name)), methods_(std::move(methods)) {
  // The views point into methods_, not into the parameter, which has been moved from.
  std::set<std::string_view> names;
  for (const MethodDescription& method : methods_) {
    if (!names.insert(method.name).second) fatalError(fmt::format("{} declares {} twice", name_, method.name));
  }
}

// The pointer leads into this object's own table, so it must not outlive the description.
const MethodDescription* InterfaceDescription::method(std::string_view methodName) const {
  for (const MethodDescription& method : methods_) {
    if (method.name == methodName) return &method;
  }
  return nullptr;
}

Expected<void> InterfaceDescription::checkArguments(const MethodDescription& method, const Value::Array& arguments) {
  return checkValues(method.arguments, arguments, method.name, "argument");
}

Expected<void> InterfaceDescription::checkReply(const MethodDescription& method, const Value::Array& values) {
  // A one-way method has no reply list to dereference below. A reply block without values does
  // have one, an empty list, and accepts only an empty array.
  if (method.isOneWay()) fatalError(fmt::format("{} has no reply block", method.name));
  return checkValues(*method.reply, values, method.name, "reply");
}

}  // namespace tessivane
