// RemoteDeletionNotice - the distributed notification of waiting info files.
#include "tidekeeper/RemoteDeletionNotice.h"

#include <fmt/format.h>

#include "foundations/protocols/DeletionInfoFile.h"
#include "platform/core/Log.h"
#include "platform/ipc/DistributedNotificationCenter.h"
#include "tidekeeper/DeletionInfoFolder.h"
#include "tidekeeper/LogCategory.h"
#include "tidekeeper/TidekeeperLog.h"

namespace tessivane {

bool RemoteDeletionNotice::postIfInfoFilesWait(const DeletionInfoFolder& folder) const {
  // The folder is read first, so when no file waits, no notification center is made and nothing is
  // logged.
  if (!folder.infoFilesPresent()) return false;
  DistributedNotificationCenter center(socketFolder_);
  Expected<std::size_t> reached = center.post({.name = std::string(DeletionInfoFile::notificationName),
                                               .object = std::string(DeletionInfoFile::notificationObject),
                                               .userInfo = {}});
  if (!reached) {
    logWarning(tidekeeperLogCategory,
               fmt::format("The application could not be told of the deletions: {}", reached.error().description()));
    return false;
  }
  // A post that reaches no listener is not an error: it answers false as a failed post does, but
  // without a warning. The log line below is written just when at least one listener was reached.
  if (*reached == 0) return false;
  TidekeeperLog::write(TidekeeperLog::sendingNotification);
  return true;
}

}  // namespace tessivane
