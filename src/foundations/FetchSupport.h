// FetchSupport - context utilities of long imports and loops: the save that runs only when many
// changes have piled up.
//
// Call on the context's own thread.
#pragma once

#include <cstddef>

#include "platform/core/Error.h"

namespace tessivane {

class ManagedObjectContext;

// Above this many inserted and updated objects conditionalSave saves.
inline constexpr std::size_t conditionalSaveThreshold = 1000;

// Saves the context when more than conditionalSaveThreshold objects are inserted or updated and
// answers whether it saved. A failed save is answered as the error (the context keeps its changes).
[[nodiscard]] Expected<bool> conditionalSave(ManagedObjectContext& context);

}  // namespace tessivane
