// ScriptRequestDispatcher - carries out the requests of scripts on the main thread, one at a time,
// each inside its ScriptCommand: "get" reads the data library's lists, "make", "delete" and "call"
// go to the handlers of the command table, chosen by the selector and the class of the receiver.
// Answers the reply to send back (ScriptReply).
//
// The elements "get" answers are {"specifier": {"key", "index", "uri"}, "name": text}; "get" also
// knows the keys "delegateContainer" and "dataLibraryAccessDescription". Before a handler runs,
// the name references of its receiver and arguments are evaluated (ScriptReferenceEvaluation), and
// records given under "records" are converted into "resolvedKeyDictionaryArray"
// (scriptingRecords).
#pragma once

#include "platform/core/Value.h"
#include "tessivane/application/ScriptChromatogramElements.h"
#include "tessivane/application/ScriptReferenceEvaluation.h"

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

  Value::Dictionary convertedRecords(Value::Dictionary arguments) const;

  ScriptDataLibrary& library_;
  const ScriptCommandTable& commands_;
  ProcessDelegateProtocol& delegate_;
  ScriptChromatogramElements spectra_;
  ScriptReferenceEvaluation references_;
};

}  // namespace tessivane
