// ScriptSocketServer - the socket on which scripts reach the running application.
#include "tessivane/application/ScriptSocketServer.h"

#include <fmt/core.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <string>

#include "foundations/protocols/ScriptSocketProtocol.h"
#include "platform/core/Log.h"
#include "platform/io/ProcessLockFile.h"
#include "platform/ipc/PeerCredentials.h"
#include "platform/ipc/UnixSocketAddress.h"
#include "tessivane/application/LogCategory.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptReply.h"

namespace tessivane {
namespace {

// Call this only with the server lock held, because it removes whatever socket file is at the
// path. The descriptor answered belongs to the caller; on failure nothing stays open and no socket
// file is left.
Expected<int> bindListeningSocket(const std::filesystem::path& socketPath) {
  Expected<sockaddr_un> address = unixSocketAddress(socketPath);
  if (!address) return unexpected(address.error());
  // Non-blocking, because a client can leave between poll() and accept4(); a blocking accept would
  // then hold the thread, and the wake descriptor would go unnoticed.
  const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listening < 0) return unexpected(Error::ioFromErrno("Cannot make the script socket"));
  ::unlink(socketPath.c_str());  // stale: its server would hold the lock
  // The folder is closed to others already; the file is made the user's alone as well (the
  // process-wide umask is left alone: other threads may be making files meanwhile).
  if (::bind(listening, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::chmod(socketPath.c_str(), 0600) != 0 || ::listen(listening, 16) != 0) {
    // Taken before the cleanup, since close() and unlink() may overwrite errno.
    Error error = Error::ioFromErrno(fmt::format("Cannot listen on {}", socketPath.string()));
    ::close(listening);
    ::unlink(socketPath.c_str());
    return unexpected(error);
  }
  return listening;
}

// The lock beside the socket that its server holds while it serves: a socket file whose lock nobody
// holds was left by an ended process. Answers the lock, or an error when another server holds it.
Expected<ProcessLockFile> takeServerLock(const std::filesystem::path& socketPath) {
  std::filesystem::path lockPath = socketPath;
  // Appended to the whole name, not put in place of an extension: "a.sock" gets "a.sock.lock".
  lockPath += ".lock";
  Expected<ProcessLockFile::Outcome> outcome = ProcessLockFile::acquire(lockPath);
  if (!outcome) return unexpected(outcome.error());
  // A lock held elsewhere is a regular outcome of acquire(), not its error, so it is turned into
  // one here. The process number goes into the message only when it is known.
  if (auto* held = std::get_if<ProcessLockFile::HeldElsewhere>(&*outcome)) {
    return unexpected(Error::invalidArgument(fmt::format(
        "Another copy of the application{} serves the scripts of this store at {}",
        held->processID ? fmt::format(" (process {})", *held->processID) : std::string(), socketPath.string())));
  }
  return std::move(std::get<ProcessLockFile>(*outcome));
}

Expected<void> checkSameUser(int descriptor) {
  Expected<PeerCredentials> peer = checkPeer(descriptor, PeerRequirement::sameUser());
  if (!peer) return unexpected(peer.error());
  return {};
}

}  // namespace

// The order of the steps matters: whatever can fail without touching the folder comes first, then
// the lock, then the socket file. From the bind on, each failure must undo the socket by hand,
// until the constructor takes over both descriptors.
Expected<std::unique_ptr<ScriptSocketServer>> ScriptSocketServer::start(const std::filesystem::path& socketFolder,
                                                                        const std::filesystem::path& storeFolder,
                                                                        ScriptConnection::Responder responder,
                                                                        Options options) {
  Expected<std::filesystem::path> canonicalStore = ScriptSocketProtocol::canonicalStoreFolder(storeFolder);
  if (!canonicalStore) return unexpected(canonicalStore.error());
  Expected<std::filesystem::path> socketPath = ScriptSocketProtocol::socketPath(socketFolder, *canonicalStore);
  if (!socketPath) return unexpected(socketPath.error());
  // The address is only tried here and built again when binding, so that a path too long for it
  // fails before a lock file is made.
  if (Expected<sockaddr_un> address = unixSocketAddress(*socketPath); !address) return unexpected(address.error());
  // Before the bind, which unlinks the socket file: the other way round, a second copy of the
  // application would delete the socket of the running one before learning that it runs.
  Expected<ProcessLockFile> lock = takeServerLock(*socketPath);
  if (!lock) return unexpected(lock.error());
  Expected<int> listening = bindListeningSocket(*socketPath);
  if (!listening) return unexpected(listening.error());
  const int wake = ::eventfd(0, EFD_CLOEXEC);
  if (wake < 0) {
    Error error = Error::ioFromErrno("Cannot make an event descriptor");
    ::close(*listening);
    ::unlink(socketPath->c_str());
    return unexpected(error);
  }
  // Filled in once here, so accept() can call the check without asking whether there is one.
  if (!options.peerCheck) options.peerCheck = checkSameUser;
  return std::unique_ptr<ScriptSocketServer>(new ScriptSocketServer(std::move(*socketPath), std::move(*canonicalStore),
                                                                    std::move(*lock), *listening, wake,
                                                                    std::move(responder), std::move(options)));
}

// The members are initialised in the order of their declaration, and two things rest on it.
// greeting_ reads the member storeFolder_, since the parameter has been moved from by then.
// thread_ comes last, because run() starts at once and uses the other members, workers_ included.
ScriptSocketServer::ScriptSocketServer(std::filesystem::path socketPath, std::filesystem::path storeFolder,
                                       ProcessLockFile lock, int listening, int wake,
                                       ScriptConnection::Responder responder, Options options)
    : socketPath_(std::move(socketPath)),
      storeFolder_(std::move(storeFolder)),
      greeting_(ScriptSocketProtocol::greeting(storeFolder_)),
      lock_(std::move(lock)),
      listening_(listening),
      wake_(wake),
      responder_(std::move(responder)),
      options_(std::move(options)),
      thread_([this] { run(); }) {}

// The wake descriptor stays readable once written, so it ends the accepting thread and every
// connection's wait alike.
ScriptSocketServer::~ScriptSocketServer() {
  // An eventfd takes its count as eight bytes, hence the fixed width.
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(wake_, &one, sizeof one);
  // run() joins the connections' threads before it returns, so after this no thread uses the
  // descriptors, the responder or the options. The socket file is then removed while lock_ is
  // still held, as members go only after this body; a successor therefore cannot have its new
  // socket unlinked.
  thread_.join();
  ::unlink(socketPath_.c_str());
  ::close(listening_);
  ::close(wake_);
}

void ScriptSocketServer::run() {
  while (true) {
    std::array<pollfd, 2> entries{{{listening_, POLLIN, 0}, {wake_, POLLIN, 0}}};
    // Without a timeout: only a connection, the wake descriptor or a signal ends the wait.
    const int ready = ::poll(entries.data(), entries.size(), -1);
    if (ready < 0 && errno == EINTR) continue;
    // The wake entry is looked at before the connection is accepted, so a client waiting at the
    // moment of stopping is not served any more.
    if (ready < 0 || entries[1].revents != 0) break;
    // On Linux the accepted socket does not inherit the listening socket's non-blocking mode, so
    // the connection starts out blocking.
    const int connection = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;  // the client gave up meanwhile, or no descriptor is free now
    // Before accept() counts the workers, so that connections already ended take no place under
    // maxConnections.
    joinFinishedWorkers();
    accept(connection);
  }
  // Waits for each connection to end its serving, so stopping takes as long as the slowest answer
  // still under way.
  for (Worker& worker : workers_) worker.thread.join();
  workers_.clear();
}

// Takes over the descriptor: it is closed here on refusal, otherwise by the worker's thread. The
// peer is checked before the count, so a peer that fails the check gets no reply line.
void ScriptSocketServer::accept(int connection) {
  if (Expected<void> allowed = options_.peerCheck(connection); !allowed) {
    logWarning(applicationLogCategory, fmt::format("A script connection was refused: {}", allowed.error().message()));
    ::close(connection);
    return;
  }
  // With the default of 16, the seventeenth connection at one time is refused. The refusal is
  // written on the accepting thread and adds no worker.
  if (workers_.size() >= options_.maxConnections) {
    ScriptConnection(connection, options_.limits)
        .refuse(scriptErrorReply({ScriptCommand::commandFailed,
                                  fmt::format("{} scripts are connected already; try again once one has ended.",
                                              options_.maxConnections)}));
    ::close(connection);
    return;
  }
  // Shared between the thread and its Worker, because the thread may already be running, or even
  // be done, before the Worker stands in the list.
  auto finished = std::make_shared<std::atomic<bool>>(false);
  workers_.push_back(Worker{std::thread([this, connection, finished] {
                              ScriptConnection(connection, options_.limits, wake_).serve(responder_, greeting_);
                              ::close(connection);
                              // The last step of the thread, so the join of a finished worker
                              // waits only for the thread to return and hardly delays the next
                              // accept.
                              finished->store(true);
                            }),
                            finished});
}

void ScriptSocketServer::joinFinishedWorkers() {
  for (auto worker = workers_.begin(); worker != workers_.end();) {
    // Joining a worker that still serves would block the accepting thread, so it is left for a
    // later connection or for the end of run().
    if (!worker->finished->load()) {
      ++worker;
      continue;
    }
    worker->thread.join();
    worker = workers_.erase(worker);
  }
}

}  // namespace tessivane
