// NotificationListener - a UNIX seqpacket socket on which processes of the same user post.
#include "platform/ipc/NotificationListener.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/core.h>

#include "platform/core/Log.h"
#include "platform/ipc/PeerCredentials.h"
#include "platform/ipc/UnixSocketAddress.h"

namespace tessivane {
namespace {

constexpr std::string_view listenerLogCategory = "notifications";

Error systemError(std::string_view what) { return Error::io(fmt::format("{}: {}", what, std::strerror(errno))); }

// Bound under a temporary name and renamed once listening: a poster that finds the socket
// refusing connections takes it for a stale one and removes it.
Expected<int> bindListeningSocket(const std::filesystem::path& socketPath) {
  std::filesystem::path temporaryPath = socketPath;
  temporaryPath += ".new";
  Expected<sockaddr_un> address = unixSocketAddress(temporaryPath);
  if (!address) return unexpected(address.error());
  int listening = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (listening < 0) return unexpected(systemError("Cannot make a notification socket"));
  ::unlink(temporaryPath.c_str());  // a socket left by an ended process of ours
  if (::bind(listening, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::listen(listening, 16) != 0 || ::rename(temporaryPath.c_str(), socketPath.c_str()) != 0) {
    Error error = systemError(fmt::format("Cannot listen on {}", socketPath.string()));
    ::close(listening);
    ::unlink(temporaryPath.c_str());
    return unexpected(error);
  }
  return listening;
}

bool waitReadable(int descriptor, std::chrono::milliseconds timeout) {
  pollfd entry{descriptor, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

}  // namespace

Expected<std::unique_ptr<NotificationListener>> NotificationListener::start(std::filesystem::path socketPath,
                                                                            NotificationListenerOptions options,
                                                                            Callback callback) {
  Expected<int> listening = bindListeningSocket(socketPath);
  if (!listening) return unexpected(listening.error());
  int wake = ::eventfd(0, EFD_CLOEXEC);
  if (wake < 0) {
    Error error = systemError("Cannot make an event descriptor");
    ::close(*listening);
    ::unlink(socketPath.c_str());
    return unexpected(error);
  }
  return std::unique_ptr<NotificationListener>(
      new NotificationListener(std::move(socketPath), *listening, wake, options, std::move(callback)));
}

NotificationListener::NotificationListener(std::filesystem::path socketPath, int listening, int wake,
                                           NotificationListenerOptions options, Callback callback)
    : socketPath_(std::move(socketPath)),
      listening_(listening),
      wake_(wake),
      options_(options),
      callback_(std::move(callback)) {
  thread_ = std::thread([this] { run(); });
}

NotificationListener::~NotificationListener() {
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(wake_, &one, sizeof one);
  thread_.join();
  ::unlink(socketPath_.c_str());
  ::close(listening_);
  ::close(wake_);
}

void NotificationListener::run() {
  while (true) {
    pollfd entries[2] = {{listening_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (::poll(entries, 2, -1) < 0) {
      if (errno == EINTR) continue;
      logError(listenerLogCategory, fmt::format("Listening for notifications failed: {}", std::strerror(errno)));
      return;
    }
    if (entries[1].revents != 0) return;
    int connection = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    receiveFrom(connection);
    ::close(connection);
  }
}

void NotificationListener::receiveFrom(int connection) {
  Expected<PeerCredentials> peer = checkPeer(connection, PeerRequirement::sameUser());
  if (!peer) {
    logError(listenerLogCategory, fmt::format("Refused a notification: {}", peer.error().message()));
    return;
  }
  if (!waitReadable(connection, options_.receiveTimeout)) {
    logWarning(listenerLogCategory, fmt::format("Process {} connected but posted nothing", peer->processIdentifier));
    return;
  }
  Data packet(options_.maxPacketBytes);
  ssize_t length = ::recv(connection, packet.data(), packet.size(), MSG_TRUNC);
  if (length <= 0) return;
  if (static_cast<std::size_t>(length) > packet.size()) {
    logError(listenerLogCategory, fmt::format("Refused a notification of {} bytes (the limit is {} bytes)", length,
                                      options_.maxPacketBytes));
    return;
  }
  packet.resize(static_cast<std::size_t>(length));
  Expected<DistributedNotification> notification =
      DistributedNotification::decode(packet, DecodeLimits{options_.maxPacketBytes, 32, 4096});
  if (!notification) {
    logError(listenerLogCategory, fmt::format("Refused a notification: {}", notification.error().message()));
    return;
  }
  callback_(*notification);
}

}  // namespace tessivane
