// DataLibraryChanged - the notice that stored objects were inserted into the data library:
// "dataLibraryChanged" from the process delegate's data library, with the inserted objects' URIs
// under "insertedObjectIDs".
#pragma once

#include <vector>

#include "platform/observe/NotificationQueue.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

inline constexpr std::string_view dataLibraryChangedNotification = "dataLibraryChanged";
inline constexpr std::string_view insertedObjectIDsKey = "insertedObjectIDs";

// Posts the notice on the main queue: as soon as possible, or once the queue is idle (now is taken
// as soon as possible). Callable from any thread.
void postDataLibraryChanged(const std::vector<ManagedObjectID>& inserted, PostingStyle style);

}  // namespace tessivane
