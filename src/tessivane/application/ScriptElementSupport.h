// ScriptElementSupport - what the element families of scripts share: the failure of a command
// (commandFailed with its text), an object's class name and a list of stored objects from a typed
// list.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/PropertyValue.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptReply.h"

namespace tessivane {

inline std::unexpected<ScriptFailure> commandFailure(std::string message) {
  return std::unexpected(ScriptFailure{ScriptCommand::commandFailed, std::move(message)});
}

inline std::string_view scriptClassOf(const ManagedObject& object) { return object.entity().managedObjectClassName(); }

template <typename T>
ObjectList asObjectList(const std::vector<T*>& related) {
  return ObjectList(related.begin(), related.end());
}

}  // namespace tessivane
