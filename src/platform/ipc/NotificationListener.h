// NotificationListener - a UNIX seqpacket socket on which other processes of the same user post
// notifications, one packet per connection. Connections from other users, oversized or
// malformed packets are refused with a log line. Received notifications are handed to the
// callback on the listener's own thread.
//
// Connections are served side by side: one that posts nothing holds no other up. Each may wait
// for its packet at most receiveTimeout, and at most maxWaitingConnections wait at once (a new
// one closes the one that has waited longest). Packets of one poster, sent one after another,
// are handed on in that order.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "platform/core/Error.h"
#include "platform/ipc/DistributedNotification.h"

namespace tessivane {

struct NotificationListenerOptions {
  std::size_t maxPacketBytes = 64 * 1024;
  // How long a connected poster may take to send its packet.
  std::chrono::milliseconds receiveTimeout{2000};
  std::size_t maxWaitingConnections = 64;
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
  // An accepted connection whose packet has not come yet.
  struct WaitingConnection {
    int descriptor;
    pid_t process;
    std::chrono::steady_clock::time_point deadline;
  };

  NotificationListener(std::filesystem::path socketPath, int listening, int wake, NotificationListenerOptions options,
                       Callback callback);
  void run();
  // Serves the waiting connections whose packet (or end) has come, in the order they were accepted.
  void serveReady(const std::vector<short>& events);
  void closeExpired();
  void acceptConnections();
  void closeWaiting(std::size_t index, bool postedNothing);
  void receiveFrom(const WaitingConnection& connection);
  int pollTimeout() const;

  std::filesystem::path socketPath_;
  int listening_;
  int wake_;
  NotificationListenerOptions options_;
  Callback callback_;
  std::deque<WaitingConnection> waiting_;  // in the order accepted, so by deadline too
  Data packet_;
  std::thread thread_;
};

}  // namespace tessivane
