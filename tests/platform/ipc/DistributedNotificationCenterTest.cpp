// Tests of distributed notifications within one process and between two processes.
#include "platform/ipc/DistributedNotificationCenter.h"

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "ConnectionTestSupport.h"
#include "TestProtocol.h"
#include "platform/ipc/ChildProcessWatch.h"
#include "platform/ipc/UnixSocketAddress.h"

// Runs notification centers against real Unix sockets in a private folder. A center with an
// observer listens on a socket there, and a post from this process, from a second center or from a
// child process reaches the sockets found in that folder. Observers are called on a delivery
// thread, so the tests collect what arrives in a Received, wait for its first notification and
// only then compare. Some tests also connect with raw sockets, bypassing the poster's own checks,
// to show that the listener carries on beside peers that send garbage or nothing.
extern char** environ;

namespace tessivane::testing {
namespace {

// A private folder in the user's runtime folder: socket paths there stay short, and the pid
// keeps parallel test runs apart.
class SocketFolder {
public:
  // The counter separates folders within one process, as the pid does between processes: process
  // 4711 gets test-4711-0, then test-4711-1.
  SocketFolder() {
    static std::atomic<int> counter{0};
    Expected<std::filesystem::path> runtime = DistributedNotificationCenter::defaultSocketFolder();
    // The text after << is evaluated only when the check fails, so error() is not asked of a
    // successful result.
    EXPECT_TRUE(runtime.has_value()) << runtime.error().message();
    path_ = *runtime / fmt::format("test-{}-{}", ::getpid(), counter++);
    // An earlier run with the same pid may have ended without its destructor; mkdir would then
    // fail because the folder exists.
    std::filesystem::remove_all(path_);
    EXPECT_EQ(::mkdir(path_.c_str(), 0700), 0);
  }
  // Each test declares its folder first, so it is destroyed last, after the centers that have
  // sockets in it.
  ~SocketFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

// Depends only on stem and pid: two calls with one stem in the same process give the same name,
// while a parallel run gets another.
std::string uniqueName(std::string_view stem) { return fmt::format("{}-{}", stem, ::getpid()); }

// Collects notifications on the delivery thread for the test thread to read. The mutex guards the
// list, and the promise wakes the test once the first entry is in it.
class Received {
public:
  DistributedNotificationCenter::Observer observer() {
    return [this](const DistributedNotification& notification) {
      std::lock_guard lock(mutex_);
      notifications_.push_back(notification);
      // A promise can be set only once and throws the second time, so only the push that makes the
      // size 1 sets it. Later notifications are just stored.
      if (notifications_.size() == 1) first_.set_value();
    };
  }
  // Waiting does not consume the future, so this may be called again. It says nothing about a
  // second or later notification.
  bool waitForFirst() { return firstFuture_.wait_for(patience) == std::future_status::ready; }
  // Returns a copy made under the lock, so the caller can compare at leisure while deliveries go
  // on.
  std::vector<DistributedNotification> all() {
    std::lock_guard lock(mutex_);
    return notifications_;
  }

private:
  std::mutex mutex_;
  std::vector<DistributedNotification> notifications_;
  std::promise<void> first_;
  // Must stay below first_: members are initialised in declaration order, and this one takes its
  // future from the promise.
  std::future<void> firstFuture_ = first_.get_future();
};

TEST(DistributedNotificationCenter, ANotificationReachesAnotherProcess) {
  SocketFolder folder;
  DistributedNotificationCenter center(folder.path());
  Received received;
  std::string name = uniqueName("remoteObjectsProbe");
  // Registered before the child starts, so the socket is already listening when the child posts.
  // The object filter means that only a post with the object TestService counts.
  ASSERT_TRUE(center.addObserver(name, std::string("TestService"), received.observer()).has_value());

  std::string program = (std::filesystem::path(TESSIVANE_IPC_TEST_SERVICE_DIR) / testServiceExecutable).string();
  std::string folderText = folder.path().string();
  // A named string because the argument array needs writable char pointers, which a literal does
  // not give. The strings must live until the spawn call returns.
  std::string flag = "--post";
  char* arguments[] = {program.data(), flag.data(), folderText.data(), name.data(), nullptr};
  pid_t child = 0;
  // posix_spawn returns the error number itself, so 0 is success and a failure shows its number
  // here.
  ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ), 0);
  // Waiting for the exit first separates a child that failed to post from a notification that got
  // lost on the way.
  std::optional<int> status = ChildProcessWatch::start(child, {})->waitForExit(patience);
  ASSERT_TRUE(status.has_value());
  // The exit code means something only after a normal exit, hence WIFEXITED first.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);

  ASSERT_TRUE(received.waitForFirst());
  std::vector<DistributedNotification> notifications = received.all();
  ASSERT_EQ(notifications.size(), 1u);
  // The sender put its own pid under "from"; matching the spawned pid proves that the notification
  // came from the other process.
  EXPECT_EQ(notifications[0].userInfo.at("from"), Value(std::int64_t{child}));
}

TEST(DistributedNotificationCenter, PostingWithoutListenersSucceedsAndClearsStaleSockets) {
  SocketFolder folder;
  // A socket left by a process that ended without removing it.
  std::filesystem::path stale = folder.path() / "notify-1-0.sock";
  int descriptor = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  Expected<sockaddr_un> address = unixSocketAddress(stale);
  ASSERT_TRUE(address.has_value());
  // bind creates the socket file, and closing the descriptor does not remove it. What remains is a
  // path that refuses connections, just as after a crash.
  ASSERT_EQ(::bind(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof *address), 0);
  ::close(descriptor);

  DistributedNotificationCenter center(folder.path());
  // No listener is a success with a count of 0, not an error.
  EXPECT_EQ(center.post({uniqueName("nobodyListens"), "Test", {}}), std::size_t{0});
  EXPECT_FALSE(std::filesystem::exists(stale));
  // Posts once more with the stale file gone, so an empty folder is covered as well.
  EXPECT_EQ(center.post({uniqueName("nobodyListens"), "Test", {}}), std::size_t{0});
}

TEST(DistributedNotificationCenter, ObserversGetOnlyTheirNameAndObject) {
  SocketFolder folder;
  DistributedNotificationCenter center(folder.path());
  Received anyObject;
  Received onlyDeleter;
  std::string name = uniqueName("probe");
  ASSERT_TRUE(center.addObserver(name, std::nullopt, anyObject.observer()).has_value());
  ASSERT_TRUE(center.addObserver(name, std::string("Deleter"), onlyDeleter.observer()).has_value());

  // The count is of listening processes, not of matching observers: nobody here observes this
  // name, yet the result is 1.
  ASSERT_EQ(center.post({uniqueName("other"), "Deleter", {}}), std::size_t{1}) << "one listening process";
  ASSERT_TRUE(center.post({name, "Someone", {}}).has_value());
  ASSERT_TRUE(center.post({name, "Deleter", {{"n", 2}}}).has_value());
  // Of the three posts only the last matches this observer, so its arrival means that the earlier
  // ones have been dealt with.
  ASSERT_TRUE(onlyDeleter.waitForFirst());

  // Deliveries come in posting order from one thread, so the first observer has both by now.
  std::vector<DistributedNotification> all = anyObject.all();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].object, "Someone");
  std::vector<DistributedNotification> filtered = onlyDeleter.all();
  ASSERT_EQ(filtered.size(), 1u);
  EXPECT_EQ(filtered[0].userInfo.at("n"), Value(2));
}

TEST(DistributedNotificationCenter, RefusesOversizedAndMalformedPostsAndKeepsListening) {
  SocketFolder folder;
  NotificationListenerOptions options;
  // Small enough that the blob of 1000 bytes below exceeds it, while a notification with empty
  // userInfo still fits.
  options.maxPacketBytes = 256;
  DistributedNotificationCenter center(folder.path(), options);
  Received received;
  std::string name = uniqueName("afterBadPosts");
  ASSERT_TRUE(center.addObserver(name, std::nullopt, received.observer()).has_value());

  // The limit applies to the sender too: this center refuses its own post with an error.
  Expected<std::size_t> oversized = center.post({name, "Test", {{"blob", Data(1000, 7)}}});
  ASSERT_FALSE(oversized.has_value());
  EXPECT_TRUE(oversized.error().is(Error::Code::limitExceeded));

  // Raw packets straight to the listening socket: too large, and not a notification.
  DistributedNotificationCenter unlimited(folder.path());
  // This center has the default options, so its post goes out and succeeds for the poster. The
  // listener with the limit of 256 has to drop it.
  ASSERT_TRUE(unlimited.post({name, "Test", {{"blob", Data(1000, 7)}}}).has_value());
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    int descriptor = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    Expected<sockaddr_un> address = unixSocketAddress(entry.path());
    ASSERT_TRUE(address.has_value());
    ASSERT_EQ(::connect(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof *address), 0);
    const char garbage[] = "not cbor";
    // MSG_NOSIGNAL turns a connection already closed by the listener into a failed send; without
    // it SIGPIPE would end the whole test program.
    ASSERT_GT(::send(descriptor, garbage, sizeof garbage, MSG_NOSIGNAL), 0);
    ::close(descriptor);
  }
  ASSERT_TRUE(center.post({name, "Test", {}}).has_value());
  ASSERT_TRUE(received.waitForFirst());
  std::vector<DistributedNotification> all = received.all();
  // Exactly one entry, with empty userInfo, means that neither the blob nor the garbage reached
  // the observer and that the listener survived both.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(all[0].userInfo.empty());
}

// A connection to the listening socket of `folder` that posts nothing.
int silentConnection(const std::filesystem::path& folder) {
  // Connects to the first entry found and returns at once, so the folder should hold a single
  // listening socket. The caller owns the descriptor and closes it; an empty folder gives a test
  // failure and -1.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    int descriptor = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    Expected<sockaddr_un> address = unixSocketAddress(entry.path());
    EXPECT_TRUE(address.has_value());
    EXPECT_EQ(::connect(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof *address), 0);
    return descriptor;
  }
  ADD_FAILURE() << "no listening socket in " << folder;
  return -1;
}

// True once the listener has closed the connection.
bool closedByListener(int descriptor) {
  // A hang-up makes poll return 1 just as data does, so the recv below has to tell them apart: 0
  // is the end of the connection, 1 a byte, -1 an error. A timeout makes poll return 0 and counts
  // as not closed.
  pollfd entry{descriptor, POLLIN, 0};
  if (::poll(&entry, 1, static_cast<int>(std::chrono::milliseconds(patience).count())) != 1) return false;
  char byte = 0;
  return ::recv(descriptor, &byte, 1, 0) == 0;
}

// Connections that post nothing wait side by side with the others: a poster is served at once
// although each silent one may wait an hour.
TEST(DistributedNotificationCenter, SilentConnectionsHoldNoPosterUp) {
  SocketFolder folder;
  NotificationListenerOptions options;
  options.receiveTimeout = std::chrono::hours(1);
  // With 12 silent connections at least four must go to keep to this limit, the oldest first.
  options.maxWaitingConnections = 8;
  DistributedNotificationCenter center(folder.path(), options);
  Received received;
  std::string name = uniqueName("pastTheSilentOnes");
  ASSERT_TRUE(center.addObserver(name, std::nullopt, received.observer()).has_value());

  std::vector<int> silent;  // fewer than the listening backlog holds, so none waits to connect
  for (int i = 0; i < 12; ++i) silent.push_back(silentConnection(folder.path()));
  ASSERT_TRUE(center.post({name, "Test", {}}).has_value());
  ASSERT_TRUE(received.waitForFirst());
  EXPECT_EQ(received.all().size(), 1u);
  // The receive timeout is an hour and closedByListener waits a minute, so a close seen here comes
  // from the limit, not from the timeout.
  EXPECT_TRUE(closedByListener(silent.front())) << "beyond eight waiting, the longest waiting goes";
  for (int descriptor : silent) ::close(descriptor);
}

TEST(DistributedNotificationCenter, AConnectionThatPostsNothingIsClosedAfterTheReceiveTimeout) {
  SocketFolder folder;
  NotificationListenerOptions options;
  options.receiveTimeout = std::chrono::milliseconds(50);
  DistributedNotificationCenter center(folder.path(), options);
  Received received;
  std::string name = uniqueName("afterTheTimeout");
  ASSERT_TRUE(center.addObserver(name, std::nullopt, received.observer()).has_value());

  int silent = silentConnection(folder.path());
  // Returns only when the listener has closed the connection, so the post below really comes after
  // a timeout.
  EXPECT_TRUE(closedByListener(silent));
  ::close(silent);
  ASSERT_TRUE(center.post({name, "Test", {}}).has_value());
  EXPECT_TRUE(received.waitForFirst());
}

TEST(DistributedNotificationCenter, RefusesASocketPathLongerThanAnAddressHolds) {
  SocketFolder folder;
  // 120 characters are more than the 108 bytes of sun_path on Linux, but still a valid name for
  // one folder, so the mkdir succeeds and only the socket address fails.
  std::filesystem::path deep = folder.path() / std::string(120, 'd');
  ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
  DistributedNotificationCenter center(deep);
  Expected<std::uint64_t> token = center.addObserver("probe", std::nullopt, [](const DistributedNotification&) {});
  // The constructor reports nothing; the path that is too long shows up when the first observer
  // needs a socket.
  ASSERT_FALSE(token.has_value());
  EXPECT_TRUE(token.error().is(Error::Code::invalidArgument)) << token.error().message();
}

}  // namespace
}  // namespace tessivane::testing
