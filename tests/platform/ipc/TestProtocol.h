// TestProtocol - the interfaces of the test service and of the manager the tests export to it.
#pragma once

#include <string_view>

#include "platform/ipc/InterfaceDescription.h"
#include "platform/ipc/ProgressCoalescingRules.h"
#include "platform/ipc/ProgressSender.h"

namespace tessivane::testing {

// Describes both directions of the connection between the tests and their service. The service
// exports the first interface and hands the second to acceptInherited() as the one it calls on the
// manager. Its handlers and its progress sender refer to these methods by name.
inline constexpr std::string_view testServiceExecutable = "tessivane-ipc-test-service";

// The handlers in TestService.cpp index and dereference their arguments without checking them, so
// a schema loosened here needs a matching check there.
inline InterfaceDescription testServiceInterface() {
  using T = Value::Type;
  ValueSchema integer = ValueSchema::of({T::integer});
  return InterfaceDescription(
      "TestServiceProtocol",
      {
          MethodDescription::call("echo", {ValueSchema::any()}, {ValueSchema::any()}),
          MethodDescription::call("askManager", {ValueSchema::of({T::string})}, {ValueSchema::of({T::string})}),
          MethodDescription::call("replyLater", {integer}, {ValueSchema::of({T::string})}),
          MethodDescription::call("countUntilCancelled", {}, {ValueSchema::of({T::boolean}), integer}),
          MethodDescription::oneWay("cancel"),
          MethodDescription::call("sendProgress", {integer, integer}, {}),
          MethodDescription::call("wrongReply", {}, {ValueSchema::of({T::string})}),
          MethodDescription::call("forgetReply", {}, {}),
      });
}

// Only text, booleans and numbers may stand in the updateProgress dictionary; ValueSchemaTest
// shows the same schema refusing a null or a date.
inline InterfaceDescription testManagerInterface() {
  using T = Value::Type;
  return InterfaceDescription(
      "TestManagerProtocol",
      {
          MethodDescription::call("decorate", {ValueSchema::of({T::string})}, {ValueSchema::of({T::string})}),
          MethodDescription::oneWay("openProgress"),
          MethodDescription::oneWay("updateProgress",
                                    {ValueSchema::of({T::dictionary}, {T::string, T::boolean, T::integer, T::real})}),
          MethodDescription::oneWay("closeProgress"),
      });
}

// Each name must match a one-way method of testManagerInterface().
inline ProgressMethods testProgressMethods() { return {"openProgress", "updateProgress", "closeProgress"}; }

inline ProgressCoalescingRules testProgressRules() {
  return ProgressCoalescingRules{{"step"}, {{"restart", {"step"}}}};
}

}  // namespace tessivane::testing
