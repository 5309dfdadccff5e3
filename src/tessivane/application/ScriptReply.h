// ScriptReply - what the application answers to each request of a script: {"result": value} on
// success, {"error": {"number": n, "message": text}} on failure.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Value.h"

namespace tessivane {

struct ScriptFailure {
  std::int64_t number = 0;
  std::string message;
};

Value scriptResultReply(Value result);
Value scriptErrorReply(const ScriptFailure& failure);

}  // namespace tessivane
