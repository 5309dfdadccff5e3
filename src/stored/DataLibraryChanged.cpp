// DataLibraryChanged - the notice that stored objects were inserted into the data library.
#include "stored/DataLibraryChanged.h"

#include <algorithm>

#include "platform/observe/NotificationCenter.h"
#include "platform/ops/MainNotificationQueue.h"
#include "platform/ops/MainQueue.h"

namespace tessivane {
namespace {

// Turns the IDs of inserted objects into a notice holding their URIs and brings it to observers by
// one of two routes. The first hands it to the main notification queue, where it may be folded
// into a waiting notice from the same sender by uniteInsertedObjectIDs(). The second wraps it in a
// closure for the main queue, so each call there yields a notice of its own.
Notification dataLibraryChangedNotice(const DataLibrary* library, const std::vector<ManagedObjectID>& inserted) {
  Value::Array uris;
  for (const ManagedObjectID& id : inserted) uris.emplace_back(id.uriRepresentation());
  Value::Dictionary userInfo{{std::string(insertedObjectIDsKey), Value(std::move(uris))}};
  return Notification{std::string(dataLibraryChangedNotification), library, Value(std::move(userInfo))};
}

// The coalescing step of the notification queue: the waiting notice takes the IDs of the one
// coalesced into it that it does not hold yet.
void uniteInsertedObjectIDs(Notification& waiting, const Notification& coalesced) {
  Value::Dictionary* userInfo = waiting.userInfo.dictionaryValue();
  const Value* incoming = coalesced.userInfo.find(insertedObjectIDsKey);
  // A coalesced notice without an array of IDs adds nothing, and the waiting one then stays as it
  // is.
  if (userInfo == nullptr || incoming == nullptr || incoming->arrayValue() == nullptr) return;
  Value& ids = (*userInfo)[std::string(insertedObjectIDsKey)];
  // The subscript above creates the entry when the key is missing, so it has to become an array
  // before it is dereferenced.
  if (ids.arrayValue() == nullptr) ids = Value(Value::Array{});
  Value::Array& united = *ids.arrayValue();
  for (const Value& id : *incoming->arrayValue()) {
    // Order of arrival is kept: A, B waiting and B, C coalesced give A, B, C.
    if (std::find(united.begin(), united.end(), id) == united.end()) united.push_back(id);
  }
}

}  // namespace

void enqueueDataLibraryChangedWhenIdle(const DataLibrary* library, const std::vector<ManagedObjectID>& inserted) {
  mainNotificationQueue().enqueue(dataLibraryChangedNotice(library, inserted), PostingStyle::whenIdle,
                                  Coalescing::onNameAndSender(), &uniteInsertedObjectIDs);
}

void postDataLibraryChanged(const DataLibrary* library, const std::vector<ManagedObjectID>& inserted,
                            PostingStyle style) {
  // The closure holds the finished notice, so inserted need not outlive this call.
  auto post = [notification = dataLibraryChangedNotice(library, inserted)] {
    NotificationCenter::defaultCenter().post(notification);
  };
  if (style == PostingStyle::whenIdle)
    MainQueue::shared().postWhenIdle(std::move(post));
  else
    MainQueue::shared().post(std::move(post));
}

}  // namespace tessivane
