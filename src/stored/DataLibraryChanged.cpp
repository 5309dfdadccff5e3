// DataLibraryChanged - the notice that stored objects were inserted into the data library.
#include "stored/DataLibraryChanged.h"

#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/MainQueue.h"

namespace tessivane {

void postDataLibraryChanged(const std::vector<ManagedObjectID>& inserted, PostingStyle style) {
  ProcessDelegateProtocol* delegate = ProcessAlias::delegate();
  const void* library = delegate != nullptr ? delegate->dataLibrary() : nullptr;
  Value::Array uris;
  for (const ManagedObjectID& id : inserted) uris.emplace_back(id.uriRepresentation());
  Value::Dictionary userInfo{{std::string(insertedObjectIDsKey), Value(std::move(uris))}};
  auto post = [notification = Notification{std::string(dataLibraryChangedNotification), library,
                                           Value(std::move(userInfo))}] {
    NotificationCenter::defaultCenter().post(notification);
  };
  if (style == PostingStyle::whenIdle)
    MainQueue::shared().postWhenIdle(std::move(post));
  else
    MainQueue::shared().post(std::move(post));
}

}  // namespace tessivane
