// DataLibraryChanged - the notice that stored objects were inserted into the data library:
// "dataLibraryChanged" from the data library they went to (the program's; may be null), with the
// inserted objects' URIs under "insertedObjectIDs".
#pragma once

#include <vector>

#include "platform/observe/NotificationQueue.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class DataLibrary;

inline constexpr std::string_view dataLibraryChangedNotification = "dataLibraryChanged";
inline constexpr std::string_view insertedObjectIDsKey = "insertedObjectIDs";

// Posts the notice on the main queue: as soon as possible, or once the queue is idle (now is taken
// as soon as possible). Callable from any thread.
void postDataLibraryChanged(const DataLibrary* library, const std::vector<ManagedObjectID>& inserted,
                            PostingStyle style);

// Enqueues the notice on the main thread's notification queue, to be posted once the main queue is
// idle. A notice still waiting there from the same data library takes this one's IDs instead, so
// that one notice announces several imports that end close together, with all their IDs (each once).
// Callable from any thread.
void enqueueDataLibraryChangedWhenIdle(const DataLibrary* library, const std::vector<ManagedObjectID>& inserted);

}  // namespace tessivane
