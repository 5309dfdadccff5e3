// DistributedNotificationCenter - notifications between the processes of one user.
#include "platform/ipc/DistributedNotificationCenter.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/core.h>

#include "platform/core/ApplicationPaths.h"
#include "platform/core/Log.h"
#include "platform/ipc/UnixSocketAddress.h"

namespace tessivane {
namespace {

// Carries notifications between processes through a folder of socket files, with no central
// process. A center starts its listener with its first observer and so gains one socket file;
// post() lists the folder and sends one packet to each matching socket, its own included. Incoming
// packets reach dispatch() on the listener's thread, which picks the observers by name and object.
// mutex_ guards the observers, the token counter and the start of the listener; post() takes no
// lock and needs no listener of its own.
constexpr std::string_view socketPrefix = "notify-";
constexpr std::string_view socketSuffix = ".sock";

// A socket still being set up is named with ".new" after the suffix and so does not match, which
// matters because deliverTo() would be refused by it and remove it. lstat does not follow links,
// so a symbolic link with a fitting name is skipped too.
bool isNotificationSocket(const std::filesystem::directory_entry& entry) {
  std::string name = entry.path().filename().string();
  struct stat status {};
  return name.starts_with(socketPrefix) && name.ends_with(socketSuffix) &&
         ::lstat(entry.path().c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// The process id separates processes and the counter separates centers within one process: in
// process 812 the first two paths end in notify-812-0.sock and notify-812-1.sock.
std::filesystem::path ownSocketPath(const std::filesystem::path& folder) {
  static std::atomic<unsigned> counter{0};
  return folder / fmt::format("{}{}-{}{}", socketPrefix, ::getpid(), counter++, socketSuffix);
}

}  // namespace

Expected<std::filesystem::path> DistributedNotificationCenter::defaultSocketFolder() { return ensureRuntimeFolder(); }

DistributedNotificationCenter::DistributedNotificationCenter(std::filesystem::path socketFolder,
                                                             NotificationListenerOptions options)
    : socketFolder_(std::move(socketFolder)), options_(options) {}

// Joins the listener thread while mutex_ and observers_ still exist, because its callback uses
// both through `this`. An observer must therefore not destroy its own center: the thread would be
// joining itself.
DistributedNotificationCenter::~DistributedNotificationCenter() { listener_.reset(); }

Expected<std::size_t> DistributedNotificationCenter::post(const DistributedNotification& notification) const {
  Data packet = notification.encode();
  // A packet of exactly maxPacketBytes still passes; a larger one is refused before the folder is
  // read.
  if (packet.size() > options_.maxPacketBytes) {
    return unexpected(Error::limitExceeded(fmt::format("The notification {} takes {} bytes (the limit is {} bytes)",
                                                       notification.name, packet.size(), options_.maxPacketBytes)));
  }
  std::error_code error;
  // The paths are gathered first because deliverTo() may unlink a socket, which would change the
  // folder during the iteration.
  std::vector<std::filesystem::path> sockets;
  for (const auto& entry : std::filesystem::directory_iterator(socketFolder_, error)) {
    if (isNotificationSocket(entry)) sockets.push_back(entry.path());
  }
  // A folder that cannot be opened yields an end iterator, so the loop above does nothing and the
  // failure is seen here.
  if (error) {
    return unexpected(Error::io(fmt::format("Cannot read the socket folder {}: {}", socketFolder_.string(), error.message())));
  }
  std::size_t reached = 0;
  for (const std::filesystem::path& socketPath : sockets) {
    Expected<bool> delivered = deliverTo(socketPath, packet);
    // One failing socket does not stop the rest. With three sockets, one reached, one stale and
    // one failing, the answer is 1 and only the failing one is logged.
    if (!delivered) logWarning("notifications", delivered.error().message());
    else if (*delivered) ++reached;
  }
  return reached;
}

// Non-blocking: a listener that does not keep up loses the notification rather than stalling us.
// False when nobody listens on the socket any more.
Expected<bool> DistributedNotificationCenter::deliverTo(const std::filesystem::path& socketPath,
                                                        const Data& packet) const {
  Expected<sockaddr_un> address = unixSocketAddress(socketPath);
  if (!address) return unexpected(address.error());
  // SOCK_SEQPACKET keeps message boundaries, so a single send carries the whole notification and
  // needs neither a length prefix nor a loop.
  int descriptor = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (descriptor < 0) return unexpected(Error::io(fmt::format("Cannot make a socket: {}", std::strerror(errno))));
  Expected<bool> result = true;
  if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    // Only a refused connection proves that nobody listens. Other failures, such as EAGAIN from a
    // full backlog, leave the file alone because its listener may be alive.
    if (errno == ECONNREFUSED) {
      ::unlink(socketPath.c_str());  // its process has ended
      result = false;
    } else {
      result = unexpected(Error::io(fmt::format("Cannot reach {}: {}", socketPath.string(), std::strerror(errno))));
    }
  } else if (::send(descriptor, packet.data(), packet.size(), MSG_NOSIGNAL) < 0) {
    result = unexpected(Error::io(fmt::format("Cannot post to {}: {}", socketPath.string(), std::strerror(errno))));
  }
  ::close(descriptor);
  return result;
}

Expected<void> DistributedNotificationCenter::startListening() {
  // Called with mutex_ held, so two first observers cannot start two listeners. After a failure
  // listener_ stays empty and the next addObserver() tries again under a new socket name.
  if (listener_) return {};
  Expected<std::unique_ptr<NotificationListener>> listener = NotificationListener::start(
      ownSocketPath(socketFolder_), options_,
      [this](const DistributedNotification& notification) { dispatch(notification); });
  if (!listener) return unexpected(listener.error());
  listener_ = std::move(*listener);
  return {};
}

Expected<std::uint64_t> DistributedNotificationCenter::addObserver(std::string name, std::optional<std::string> object,
                                                                   Observer observer) {
  // Held across the start of the listener: a notification that arrives at once waits in dispatch()
  // until the registration is in the map.
  std::lock_guard lock(mutex_);
  Expected<void> listening = startListening();
  if (!listening) return unexpected(listening.error());
  // Tokens start at 1 and are not handed out again after a removal.
  std::uint64_t token = ++lastToken_;
  observers_.emplace(token, Registration{std::move(name), std::move(object), std::move(observer)});
  return token;
}

void DistributedNotificationCenter::removeObserver(std::uint64_t token) {
  std::lock_guard lock(mutex_);
  // An unknown token changes nothing. The listener keeps running even when no observer is left.
  observers_.erase(token);
}

void DistributedNotificationCenter::dispatch(const DistributedNotification& notification) {
  // The matching observers are copied and then called without the lock, so that an observer may
  // add or remove observers without deadlocking on mutex_. They run in token order, the order of
  // registration.
  std::vector<Observer> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [token, registration] : observers_) {
      if (registration.name != notification.name) continue;
      // A registration without an object takes every object; one with an object takes only an
      // equal one.
      if (registration.object && *registration.object != notification.object) continue;
      matching.push_back(registration.observer);
    }
  }
  for (const Observer& observer : matching) observer(notification);
}

}  // namespace tessivane
