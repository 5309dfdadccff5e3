// NotificationListener - a UNIX seqpacket socket on which other processes of the same user post
// notifications, one packet per connection. Connections from other users, oversized or
// malformed packets are refused with a log line. Received notifications are handed to the
// callback on the listener's own thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "platform/core/Error.h"
#include "platform/ipc/DistributedNotification.h"

namespace tessivane {

struct NotificationListenerOptions {
  std::size_t maxPacketBytes = 64 * 1024;
  // How long a connected poster may take to send its packet.
  std::chrono::milliseconds receiveTimeout{2000};
};

class NotificationListener {
public:
  using Callback = std::function<void(const DistributedNotification&)>;

  // Binds `socketPath` (replacing a stale socket there) and starts listening.
  [[nodiscard]] static Expected<std::unique_ptr<NotificationListener>> start(std::filesystem::path socketPath,
                                                                             NotificationListenerOptions options,
                                                                             Callback callback);
  // Stops the thread and removes the socket.
  ~NotificationListener();
  NotificationListener(const NotificationListener&) = delete;
  NotificationListener& operator=(const NotificationListener&) = delete;

private:
  NotificationListener(std::filesystem::path socketPath, int listening, int wake, NotificationListenerOptions options,
                       Callback callback);
  void run();
  void receiveFrom(int connection);

  std::filesystem::path socketPath_;
  int listening_;
  int wake_;
  NotificationListenerOptions options_;
  Callback callback_;
  std::thread thread_;
};

}  // namespace tessivane
