// ScriptRequestDispatcher - carries out the requests of scripts on the main thread, one at a time,
// each inside its ScriptCommand: "get" reads the data library's lists, "make", "delete" and "call"
// go to the handlers of the command table. Answers the reply to send back (ScriptReply).
//
// The elements "get" answers are {"specifier": {"key", "index", "uri"}, "name": text}; "get" also
// knows the keys "delegateContainer" and "dataLibraryAccessDescription".
#pragma once

#include "platform/core/Value.h"

namespace tessivane {

class ProcessDelegateProtocol;
class ScriptCommandTable;
class ScriptDataLibrary;
struct ScriptRequest;

class ScriptRequestDispatcher {
public:
  // All three outlive the dispatcher.
  ScriptRequestDispatcher(ScriptDataLibrary& library, const ScriptCommandTable& commands,
                          ProcessDelegateProtocol& delegate);

  // Main thread only.
  Value reply(const Value& request);

private:
  Value get(const ScriptRequest& request);
  Value callHandler(const ScriptRequest& request);

  ScriptDataLibrary& library_;
  const ScriptCommandTable& commands_;
  ProcessDelegateProtocol& delegate_;
};

}  // namespace tessivane
