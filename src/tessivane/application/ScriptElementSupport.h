// ScriptElementSupport - what the element families of scripts share: the failure of a command
// (commandFailed with its text, or any number on the current command), an argument by its key, an
// object's class name and a list of stored objects from a typed list.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/PropertyValue.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptReply.h"

namespace tessivane {

inline std::unexpected<ScriptFailure> commandFailure(std::string message) {
  return std::unexpected(ScriptFailure{ScriptCommand::commandFailed, std::move(message)});
}

// Sets command's error number and text: the script receives them in place of a result.
inline void failScriptCommand(ScriptCommand& command, std::int64_t number, std::string message) {
  command.setScriptErrorNumber(number);
  command.setScriptErrorString(std::move(message));
}

// The argument of key that is present and not null, or nullptr.
inline const Value* scriptArgument(const Value::Dictionary& arguments, std::string_view key) {
  auto found = arguments.find(std::string(key));
  return found != arguments.end() && !found->second.isNull() ? &found->second : nullptr;
}

inline std::string_view scriptClassOf(const ManagedObject& object) { return object.entity().managedObjectClassName(); }

template <typename T>
ObjectList asObjectList(const std::vector<T*>& related) {
  return ObjectList(related.begin(), related.end());
}

}  // namespace tessivane
