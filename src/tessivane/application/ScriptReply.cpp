// ScriptReply - what the application answers to each request of a script.
#include "tessivane/application/ScriptReply.h"

namespace tessivane {

Value scriptResultReply(Value result) {
  return Value::Dictionary{{"result", std::move(result)}};
}

Value scriptErrorReply(const ScriptFailure& failure) {
  return Value::Dictionary{{"error", Value::Dictionary{{"number", failure.number}, {"message", failure.message}}}};
}

}  // namespace tessivane
