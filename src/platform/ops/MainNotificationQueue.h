// MainNotificationQueue - the notification queue of the main thread: posts to the default center
// from the main queue, as soon as possible or once the main queue is idle.
#pragma once

namespace tessivane {

class NotificationQueue;

// Never destroyed; thread-safe to enqueue from.
NotificationQueue& mainNotificationQueue();

}  // namespace tessivane
