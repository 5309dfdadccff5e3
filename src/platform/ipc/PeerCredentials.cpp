// PeerCredentials - who is at the other end of a UNIX socket.
#include "platform/ipc/PeerCredentials.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

#include <fmt/core.h>

namespace tessivane {

// Asks the kernel who holds the other end of a UNIX socket and compares the answer with a
// requirement. checkPeer first reads the credentials through ofSocket and passes a read error on
// unchanged, so a peer that cannot be identified is refused too. The user is compared before the
// process, and on success the caller gets the credentials.
Expected<PeerCredentials> PeerCredentials::ofSocket(int descriptor) {
  struct ucred credentials {};
  socklen_t length = sizeof credentials;
  if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
    return unexpected(Error::io(fmt::format("Cannot read the peer of a socket: {}", std::strerror(errno))));
  }
  return PeerCredentials{credentials.pid, credentials.uid, credentials.gid};
}

PeerRequirement PeerRequirement::sameUser() { return PeerRequirement{::getuid(), std::nullopt}; }

Expected<PeerCredentials> checkPeer(int descriptor, const PeerRequirement& requirement) {
  Expected<PeerCredentials> peer = PeerCredentials::ofSocket(descriptor);
  if (!peer) return peer;
  if (peer->userIdentifier != requirement.userIdentifier) {
    return unexpected(Error::invalidArgument(fmt::format("Refused a peer of user {} (expected user {})",
                                                         peer->userIdentifier, requirement.userIdentifier)));
  }
  // Without a process in the requirement the user alone decides. With process 400 required, a peer
  // 401 of the same user is refused.
  if (requirement.processIdentifier && peer->processIdentifier != *requirement.processIdentifier) {
    return unexpected(Error::invalidArgument(fmt::format("Refused peer process {} (expected process {})",
                                                         peer->processIdentifier, *requirement.processIdentifier)));
  }
  return peer;
}

}  // namespace tessivane
