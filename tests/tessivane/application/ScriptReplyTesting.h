// ScriptReplyTesting - what the script tests read of requests and replies: JSON text as a value,
// and the error number and text of a reply (none and empty for a result).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"
#include "platform/core/ValueCodec.h"

namespace tessivane::testing {

inline Value json(std::string_view text) {
  Expected<Value> value = decodeJsonText(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : Value();
}

inline std::optional<std::int64_t> errorNumber(const Value& reply) {
  const Value* error = reply.find("error");
  return error == nullptr ? std::nullopt : error->find("number")->integerValue();
}

inline std::string errorMessage(const Value& reply) {
  const Value* error = reply.find("error");
  return error == nullptr ? std::string() : *error->find("message")->stringValue();
}

}  // namespace tessivane::testing
