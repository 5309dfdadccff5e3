// ScriptRequest - one request of a script, read strictly from its JSON object:
//   {"command": "get", "key": <list key>, "index": <n>}           index optional
//   {"command": "get", "key": <list key>, "name": <text>}         the elements of that name
//   {"command": "make", "class": <entity>, "properties": {...}}    properties optional
//   {"command": "delete", "key": <list key>, "index": <n>}
//   {"command": "delete", "to": <specifier>}                       the element a reference names
//   {"command": "call", "selector": <selector>, "to": <specifier>, "arguments": {...}}
//                                                                  arguments optional
// A member of another name or type, a negative index, an empty name or a text holding NUL (in a
// key or a value, at any depth) refuses the request.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "platform/core/Value.h"
#include "tessivane/application/ScriptReply.h"

namespace tessivane {

struct ScriptRequest {
  enum class Kind { get, make, remove, call };

  Kind kind = Kind::get;
  std::string command;                // as the script wrote it
  std::string key;                    // get, delete
  std::optional<std::int64_t> index;  // get (optional), delete
  std::optional<std::string> name;    // get (optional)
  std::string className;              // make
  Value::Dictionary properties;       // make
  std::string selector;               // call
  Value receiver;                     // call, delete (optional)
  Value::Dictionary arguments;        // call

  static std::expected<ScriptRequest, ScriptFailure> parse(const Value& request);
};

}  // namespace tessivane
