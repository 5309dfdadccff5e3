// ExportedObject - the object one side exports on a connection: an interface and a handler for
// each of its methods. Handlers run on the connection's dispatch thread, one at a time in the
// order the messages arrived; long work belongs on a queue of its own, replying later from there,
// so that later messages (a cancellation, say) are still handled while it runs.
// Set up the handlers before the connection is resumed; after that the object is only read.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/core/Value.h"
#include "platform/ipc/InterfaceDescription.h"
#include "platform/ipc/ReplyBlock.h"

namespace tessivane {

class ExportedObject {
public:
  using CallHandler = std::function<void(Value::Array arguments, ReplyBlock reply)>;
  using OneWayHandler = std::function<void(Value::Array arguments)>;

  explicit ExportedObject(InterfaceDescription interface);

  const InterfaceDescription& interface() const { return interface_; }

  // Requires: the interface has the method, with a reply block.
  void setCallHandler(std::string_view methodName, CallHandler handler);
  // Requires: the interface has the method, one way.
  void setOneWayHandler(std::string_view methodName, OneWayHandler handler);

  // nullptr when the method has no handler of that kind.
  const CallHandler* callHandler(std::string_view methodName) const;
  const OneWayHandler* oneWayHandler(std::string_view methodName) const;

private:
  const MethodDescription& requireMethod(std::string_view methodName, bool oneWay) const;

  InterfaceDescription interface_;
  std::map<std::string, CallHandler, std::less<>> callHandlers_;
  std::map<std::string, OneWayHandler, std::less<>> oneWayHandlers_;
};

}  // namespace tessivane
