// NotificationListener - a UNIX seqpacket socket on which processes of the same user post.
#include "platform/ipc/NotificationListener.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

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

// Receives notifications on one thread that polls the listening socket, a wake descriptor and the
// accepted connections together. start() publishes the socket and hands the descriptors to the
// object, whose constructor starts the thread; run() then serves, expires and accepts in each
// round. A connection is good for one packet: it is received, decoded, passed to the callback and
// closed. waiting_ and packet_ belong to that thread alone and need no lock, and waiting_ stays
// sorted by deadline because each connection gets the same timeout and joins at the end.
constexpr std::string_view listenerLogCategory = "notifications";

// Bound under a temporary name and renamed once listening: a poster that finds the socket
// refusing connections takes it for a stale one and removes it. Non-blocking, so that accepting
// stops when no connection is pending.
Expected<int> bindListeningSocket(const std::filesystem::path& socketPath) {
  // For notify-812-0.sock this gives notify-812-0.sock.new, which posters do not match because it
  // lacks the right ending.
  std::filesystem::path temporaryPath = socketPath;
  temporaryPath += ".new";
  Expected<sockaddr_un> address = unixSocketAddress(temporaryPath);
  if (!address) return unexpected(address.error());
  int listening = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listening < 0) return unexpected(Error::ioFromErrno("Cannot make a notification socket"));
  ::unlink(temporaryPath.c_str());  // a socket left by an ended process of ours
  // The order is the point: rename comes last, so the final name appears only once the socket
  // accepts connections. A bound socket stays reachable through its file after the rename.
  if (::bind(listening, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::listen(listening, 16) != 0 || ::rename(temporaryPath.c_str(), socketPath.c_str()) != 0) {
    // Made before the clean-up, whose calls may change errno.
    Error error = Error::ioFromErrno(fmt::format("Cannot listen on {}", socketPath.string()));
    ::close(listening);
    ::unlink(temporaryPath.c_str());
    return unexpected(error);
  }
  return listening;
}

}  // namespace

Expected<std::unique_ptr<NotificationListener>> NotificationListener::start(std::filesystem::path socketPath,
                                                                            NotificationListenerOptions options,
                                                                            Callback callback) {
  Expected<int> listening = bindListeningSocket(socketPath);
  if (!listening) return unexpected(listening.error());
  int wake = ::eventfd(0, EFD_CLOEXEC);
  if (wake < 0) {
    // The socket is already published under its final name, so the file has to go as well as the
    // descriptor.
    Error error = Error::ioFromErrno("Cannot make an event descriptor");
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
      callback_(std::move(callback)),
      packet_(options_.maxPacketBytes) {
  // Started in the body, when all the members that run() uses are initialized.
  thread_ = std::thread([this] { run(); });
}

// Waits for a running callback to end. The wake count is never read back, so the descriptor stays
// readable and the thread sees it even if it was not in poll at the time. The descriptors are
// closed only after the join because the thread polls them until then.
NotificationListener::~NotificationListener() {
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(wake_, &one, sizeof one);
  thread_.join();
  ::unlink(socketPath_.c_str());
  ::close(listening_);
  ::close(wake_);
}

// Polls the listening socket, the wake descriptor and every waiting connection at once.
void NotificationListener::run() {
  while (true) {
    // Rebuilt each round as waiting_ changes. Entries 0 and 1 are fixed, so the connection at
    // waiting_[i] has entry i + 2.
    std::vector<pollfd> entries{{listening_, POLLIN, 0}, {wake_, POLLIN, 0}};
    for (const WaitingConnection& connection : waiting_) entries.push_back({connection.descriptor, POLLIN, 0});
    if (::poll(entries.data(), entries.size(), pollTimeout()) < 0) {
      if (errno == EINTR) continue;
      logError(listenerLogCategory, fmt::format("Listening for notifications failed: {}", std::strerror(errno)));
      break;
    }
    // Stopping goes before serving: connections still waiting are closed unread.
    if (entries[1].revents != 0) break;
    std::vector<short> events;
    for (std::size_t index = 2; index < entries.size(); ++index) events.push_back(entries[index].revents);
    // Must come first, while the poll results still line up with waiting_; the two steps after it
    // remove or add connections. It also lets a packet that has arrived be read although its
    // deadline has just passed.
    serveReady(events);
    closeExpired();
    if (entries[0].revents != 0) acceptConnections();
  }
  while (!waiting_.empty()) closeWaiting(0, false);
}

int NotificationListener::pollTimeout() const {
  // With nothing waiting there is no deadline, and -1 makes poll wait without limit. Otherwise the
  // front connection has the earliest deadline.
  if (waiting_.empty()) return -1;
  auto left =
      std::chrono::ceil<std::chrono::milliseconds>(waiting_.front().deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// `events` holds the poll results of the connections waiting when poll was called, in order.
void NotificationListener::serveReady(const std::vector<short>& events) {
  // The index moves on only past an idle connection, since closing one slides the next into its
  // place. For results {0, POLLIN, POLLIN} it serves waiting_[1] twice, the second time the
  // connection that was third. A hang-up counts as ready too and ends in a close.
  std::size_t index = 0;
  for (short revents : events) {
    if (revents == 0) {
      ++index;
      continue;
    }
    receiveFrom(waiting_[index]);
    closeWaiting(index, false);
  }
}

void NotificationListener::closeExpired() {
  auto now = std::chrono::steady_clock::now();
  while (!waiting_.empty() && waiting_.front().deadline <= now) closeWaiting(0, true);
}

// Takes at most maxWaitingConnections at a time, so that a connection accepted here is polled at
// least once before a later one can push it out.
void NotificationListener::acceptConnections() {
  // A refused peer uses up a turn as well, so one call always ends after maxWaitingConnections
  // peers.
  for (std::size_t accepted = 0; accepted < options_.maxWaitingConnections; ++accepted) {
    int descriptor = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (descriptor < 0) return;
    // The peer's user is checked before any of its bytes are read.
    Expected<PeerCredentials> peer = checkPeer(descriptor, PeerRequirement::sameUser());
    if (!peer) {
      logError(listenerLogCategory, fmt::format("Refused a notification: {}", peer.error().message()));
      ::close(descriptor);
      continue;
    }
    waiting_.push_back(
        {descriptor, peer->processIdentifier, std::chrono::steady_clock::now() + options_.receiveTimeout});
    // The newcomer is added first and the oldest pays for it: with a limit of 2 and A and B
    // waiting, accepting C closes A.
    if (waiting_.size() > options_.maxWaitingConnections) closeWaiting(0, true);
  }
}

void NotificationListener::closeWaiting(std::size_t index, bool postedNothing) {
  // A reference into waiting_, so it is used up before the erase. Erasing keeps the order of the
  // others, on which the deadlines and serveReady() depend.
  const WaitingConnection& connection = waiting_[index];
  if (postedNothing) {
    logWarning(listenerLogCategory, fmt::format("Process {} connected but posted nothing", connection.process));
  }
  ::close(connection.descriptor);
  waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(index));
}

void NotificationListener::receiveFrom(const WaitingConnection& connection) {
  // MSG_TRUNC makes recv answer the packet's full length even when the buffer is smaller. With a
  // limit of 4096, a packet of 5000 bytes answers 5000 and is refused below instead of being
  // decoded cut short.
  ssize_t length = ::recv(connection.descriptor, packet_.data(), packet_.size(), MSG_TRUNC | MSG_DONTWAIT);
  if (length <= 0) return;  // closed without posting
  if (static_cast<std::size_t>(length) > options_.maxPacketBytes) {
    logError(listenerLogCategory, fmt::format("Refused a notification of {} bytes from process {} (the limit is {} bytes)",
                                      length, connection.process, options_.maxPacketBytes));
    return;
  }
  // Only the received length is decoded; the rest of packet_ may still hold bytes of an earlier
  // packet.
  std::span<const std::uint8_t> bytes(packet_.data(), static_cast<std::size_t>(length));
  Expected<DistributedNotification> notification =
      DistributedNotification::decode(bytes, DecodeLimits{options_.maxPacketBytes, 32, 4096});
  if (!notification) {
    logError(listenerLogCategory, fmt::format("Refused a notification from process {}: {}", connection.process,
                                      notification.error().message()));
    return;
  }
  // Runs on the listener thread, so a slow callback holds up every other connection and the stop.
  callback_(*notification);
}

}  // namespace tessivane
