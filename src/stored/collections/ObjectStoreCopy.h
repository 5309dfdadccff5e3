// ObjectStoreCopy - the copy that stays in the library's object store when an object of it goes
// into a data collection (or a pane opens a copy of its object): the object's own store copy, for
// the classes that make one. The copy is left unsaved.
#pragma once

#include <optional>

#include "platform/core/Error.h"

namespace tessivane {

class ManagedObject;

// The store copy of object; none when its class makes no store copy.
[[nodiscard]] std::optional<Expected<ManagedObject*>> objectStoreCopyOf(ManagedObject& object);

}  // namespace tessivane
