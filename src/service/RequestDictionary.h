// RequestDictionary - reading the dictionaries of a request from the application, whose entries may
// be missing or of another kind than expected.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace tessivane {

// The entry of key, or null.
inline const Value* requestEntry(const Value::Dictionary& dictionary, std::string_view key) {
  auto found = dictionary.find(key);
  return found == dictionary.end() ? nullptr : &found->second;
}

// The text of key; empty when the entry is missing or no text.
inline std::string requestText(const Value::Dictionary& dictionary, std::string_view key) {
  const Value* value = requestEntry(dictionary, key);
  return value != nullptr && value->stringValue() != nullptr ? *value->stringValue() : std::string();
}

}  // namespace tessivane
