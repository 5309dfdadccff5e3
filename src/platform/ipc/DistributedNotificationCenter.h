// DistributedNotificationCenter - notifications between the processes of one user. Every center
// that observes listens on a socket of its own in the user's socket folder (mode 0700); posting
// sends the notification to each of those sockets, so every observing process receives it, the
// poster included. Posting while nobody listens is not an error.
//
// Thread-safe. Observers run on the center's listener thread; an observer that touches the
// user interface posts to the main queue itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/Error.h"
#include "platform/ipc/DistributedNotification.h"
#include "platform/ipc/NotificationListener.h"

namespace tessivane {

class DistributedNotificationCenter {
public:
  using Observer = std::function<void(const DistributedNotification&)>;

  // The per-user socket folder (see ensureRuntimeFolder()).
  [[nodiscard]] static Expected<std::filesystem::path> defaultSocketFolder();

  // Requires: `socketFolder` exists, belongs to the user and is closed to others.
  explicit DistributedNotificationCenter(std::filesystem::path socketFolder, NotificationListenerOptions options = {});
  ~DistributedNotificationCenter();
  DistributedNotificationCenter(const DistributedNotificationCenter&) = delete;
  DistributedNotificationCenter& operator=(const DistributedNotificationCenter&) = delete;

  // Delivers to every listening process of this user and answers how many it reached (0 when
  // nobody listens). Sockets of ended processes are removed.
  [[nodiscard]] Expected<std::size_t> post(const DistributedNotification& notification) const;

  // Observes notifications of `name` (and of `object`, when given); starts listening with the
  // first observer. Answers the observer's token.
  [[nodiscard]] Expected<std::uint64_t> addObserver(std::string name, std::optional<std::string> object,
                                                    Observer observer);
  // An observer may still be running on the listener thread while this returns.
  void removeObserver(std::uint64_t token);

private:
  struct Registration {
    std::string name;
    std::optional<std::string> object;
    Observer observer;
  };

  [[nodiscard]] Expected<void> startListening();
  void dispatch(const DistributedNotification& notification);
  [[nodiscard]] Expected<bool> deliverTo(const std::filesystem::path& socketPath, const Data& packet) const;

  std::filesystem::path socketFolder_;
  NotificationListenerOptions options_;
  std::mutex mutex_;
  std::map<std::uint64_t, Registration> observers_;
  std::uint64_t lastToken_ = 0;
  std::unique_ptr<NotificationListener> listener_;
};

}  // namespace tessivane
