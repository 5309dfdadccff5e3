// ServiceConnection - a connection between the application and one of its service processes.
#include "platform/ipc/ServiceConnection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/core.h>

#include "platform/core/Log.h"
#include "platform/ipc/ConnectionCore.h"

namespace tessivane {
namespace {

// Sets up connections to service processes and forwards their use to a ConnectionCore. launch()
// and acceptInherited() each obtain a descriptor and pass it to adopt(), which checks the peer
// before any core exists, so no message is read from a refused peer. The remaining methods hand
// their arguments to the core, which this object shares and invalidates when it is destroyed.
bool isStreamSocket(int descriptor) {
  struct stat status {};
  return ::fstat(descriptor, &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

ServiceConnection::ServiceConnection(std::shared_ptr<ConnectionCore> core) : core_(std::move(core)) {}

// The core is held by shared pointer and may have other holders, so letting go of it would not by
// itself close the connection.
ServiceConnection::~ServiceConnection() { core_->invalidate(); }

Expected<std::shared_ptr<ServiceConnection>> ServiceConnection::adopt(int descriptor,
                                                                      const PeerRequirement& requirement,
                                                                      ConnectionConfiguration configuration) {
  // From here on the descriptor belongs to adopt(): a refusal closes it, and otherwise the core
  // receives it. Callers must not close it themselves.
  Expected<PeerCredentials> peer = checkPeer(descriptor, requirement);
  if (!peer) {
    ::close(descriptor);
    logError("ipc", fmt::format("Refused a connection: {}", peer.error().message()));
    return unexpected(peer.error());
  }
  // The constructor is private, so std::make_shared could not reach it.
  return std::shared_ptr<ServiceConnection>(
      new ServiceConnection(ConnectionCore::make(descriptor, std::move(configuration))));
}

Expected<std::shared_ptr<ServiceConnection>> ServiceConnection::launch(const ServiceLaunch& launch,
                                                                       ConnectionConfiguration configuration) {
  Expected<LaunchedService> service = ServiceLauncher::launch(launch);
  if (!service) return unexpected(service.error());
  // We made the pair, so the peer's credentials are our own; the service checks the other way.
  Expected<std::shared_ptr<ServiceConnection>> connection =
      adopt(service->descriptor, PeerRequirement::sameUser(), std::move(configuration));
  if (!connection) return connection;
  (*connection)->core_->watchProcess(service->processIdentifier);
  return connection;
}

Expected<std::shared_ptr<ServiceConnection>> ServiceConnection::acceptInherited(ConnectionConfiguration configuration) {
  int descriptor = ServiceLauncher::inheritedDescriptor;
  // Also false when descriptor 3 is not open at all, since fstat then fails, as can happen when
  // the service executable is started by hand.
  if (!isStreamSocket(descriptor)) {
    return unexpected(Error::invalidArgument("Not started as a service: descriptor 3 is not a socket"));
  }
  ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);  // not for the processes the service starts
  PeerRequirement parent = PeerRequirement::sameUser();
  // The launcher made the socket pair, so the kernel reports its process as the peer. If it is
  // process 400, getppid() gives 400 too and the check passes; if it has already ended, the
  // service has a new parent and the connection is refused.
  parent.processIdentifier = ::getppid();
  return adopt(descriptor, parent, std::move(configuration));
}

void ServiceConnection::setInterruptionHandler(std::function<void()> handler) {
  core_->setInterruptionHandler(std::move(handler));
}

void ServiceConnection::setInvalidationHandler(std::function<void()> handler) {
  core_->setInvalidationHandler(std::move(handler));
}

// Handlers belong before this call, because messages, and so an interruption, can be handled as
// soon as it has run.
void ServiceConnection::resume() { core_->resume(); }

void ServiceConnection::invalidate() { core_->invalidate(); }

bool ServiceConnection::isValid() const { return core_->isValid(); }

// There is no result to check here: a failure reaches the caller through the reply handler,
// whereas send() returns its error directly.
void ServiceConnection::call(std::string_view methodName, Value::Array arguments, ReplyHandler reply,
                             ReplyExecutor executor) {
  core_->call(methodName, std::move(arguments), std::move(reply), std::move(executor));
}

Expected<void> ServiceConnection::send(std::string_view methodName, Value::Array arguments) {
  return core_->send(methodName, std::move(arguments));
}

// Not for the dispatch thread: the invalidation handler runs there, so waiting on it would hold up
// the very handler it waits for. Without a timeout the wait has no limit.
bool ServiceConnection::waitUntilInvalidated(std::optional<std::chrono::milliseconds> timeout) {
  return core_->waitUntilInvalidated(timeout);
}

std::optional<pid_t> ServiceConnection::processIdentifier() const { return core_->processIdentifier(); }

std::optional<int> ServiceConnection::waitForProcessExit(std::chrono::milliseconds timeout) {
  return core_->waitForProcessExit(timeout);
}

}  // namespace tessivane
