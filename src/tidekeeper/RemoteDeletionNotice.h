// RemoteDeletionNotice - tells a running application that info files of the deletion program wait
// for it: the distributed notification "remoteObjectsDelete" from "Tidekeeper", posted when the
// temporary folder holds an info file and an application listens. Only processes of the same user
// hear it (their sockets lie in the user's closed socket folder, and the listeners check the
// poster's user); it carries nothing, the application reads the folder.
#pragma once

#include <filesystem>

namespace tessivane {

class DeletionInfoFolder;

class RemoteDeletionNotice {
public:
  explicit RemoteDeletionNotice(std::filesystem::path socketFolder) : socketFolder_(std::move(socketFolder)) {}

  // Posts the notification once when folder holds an info file; logs "Sending global notification
  // remoteObjectsDelete" when it reached a listener. Answers whether it did. A failure to post is
  // logged and only means that the files wait for a later pass or run.
  bool postIfInfoFilesWait(const DeletionInfoFolder& folder) const;

private:
  std::filesystem::path socketFolder_;
};

}  // namespace tessivane
