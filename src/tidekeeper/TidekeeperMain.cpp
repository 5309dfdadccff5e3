// tidekeeper - the deletion program. The application starts it without arguments; it deletes the
// stored objects marked for deletion, leaves the application an info file, tells it by a
// distributed notification, and ends: 0 when all went well, 1 when the store could not be opened,
// 2 when the passes met errors (each is logged).
//
// A setting from the environment, for tests and for machines that want it:
//   TESSIVANE_TIDEKEEPER_NOTIFICATION_FOLDER  the socket folder of the distributed notifications
//                                             (default: the user's)
#include <cstdlib>

#include "platform/core/ApplicationPaths.h"
#include "platform/core/FreedMemory.h"
#include "platform/ops/MainQueue.h"
#include "tidekeeper/TidekeeperApplication.h"

int main() {
  using namespace tessivane;
  // Before any thread starts: the home of the store and its folders, the same for every part and child.
  resolveApplicationDataFolderAtStart();
  keepFreedMemoryForReuse();
  MainQueue::shared().bindToCurrentThread();
  TidekeeperApplication::Settings settings;
  if (const char* folder = std::getenv("TESSIVANE_TIDEKEEPER_NOTIFICATION_FOLDER"); folder != nullptr && *folder != '\0')
    settings.notificationFolder = folder;
  return TidekeeperApplication(MainQueue::shared(), std::move(settings)).run();
}
