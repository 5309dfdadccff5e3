// MainNotificationQueue - the notification queue of the main thread.
#include "platform/ops/MainNotificationQueue.h"

#include "platform/observe/NotificationCenter.h"
#include "platform/observe/NotificationQueue.h"
#include "platform/ops/MainQueue.h"

namespace tessivane {

NotificationQueue& mainNotificationQueue() {
  // Leaked on purpose: tasks posted to the main queue may still refer to it at exit.
  static NotificationQueue* queue = new NotificationQueue(NotificationCenter::defaultCenter(), MainQueue::shared());
  return *queue;
}

}  // namespace tessivane
