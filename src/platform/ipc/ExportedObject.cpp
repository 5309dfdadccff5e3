// ExportedObject - the object one side exports on a connection.
#include "platform/ipc/ExportedObject.h"

#include <fmt/core.h>

#include "platform/core/Fatal.h"

namespace tessivane {

// Keeps the handlers for the methods of one interface in two maps, one for calls with a reply and
// one for one-way methods. The setters check the name and the kind against the interface, so a
// handler cannot be stored under the wrong kind; the lookups only search the maps.
ExportedObject::ExportedObject(InterfaceDescription interface) : interface_(std::move(interface)) {}

// A wrong name or kind is a programming error and ends the process. The message tells what the
// method really is, the opposite of what `oneWay` asked for.
const MethodDescription& ExportedObject::requireMethod(std::string_view methodName, bool oneWay) const {
  const MethodDescription* method = interface_.method(methodName);
  if (method == nullptr) fatalError(fmt::format("{} has no method {}", interface_.name(), methodName));
  if (method->isOneWay() != oneWay) {
    fatalError(fmt::format("{}.{} is {}", interface_.name(), methodName, oneWay ? "a call" : "one way"));
  }
  return *method;
}

void ExportedObject::setCallHandler(std::string_view methodName, CallHandler handler) {
  // Setting a handler again replaces the earlier one.
  callHandlers_[requireMethod(methodName, false).name] = std::move(handler);
}

void ExportedObject::setOneWayHandler(std::string_view methodName, OneWayHandler handler) {
  oneWayHandlers_[requireMethod(methodName, true).name] = std::move(handler);
}

const ExportedObject::CallHandler* ExportedObject::callHandler(std::string_view methodName) const {
  // The map's transparent comparison finds a string_view without building a string. The pointer
  // returned below leads into the map and stays valid while other handlers are added.
  auto found = callHandlers_.find(methodName);
  return found == callHandlers_.end() ? nullptr : &found->second;
}

const ExportedObject::OneWayHandler* ExportedObject::oneWayHandler(std::string_view methodName) const {
  auto found = oneWayHandlers_.find(methodName);
  return found == oneWayHandlers_.end() ? nullptr : &found->second;
}

}  // namespace tessivane
