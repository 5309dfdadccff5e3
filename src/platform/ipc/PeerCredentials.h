// PeerCredentials - who is at the other end of a UNIX socket (SO_PEERCRED), and the check that
// it is the same user (and, where known, the expected process).
#pragma once

#include <optional>

#include <sys/types.h>

#include "platform/core/Error.h"

namespace tessivane {

struct PeerCredentials {
  pid_t processIdentifier = 0;
  uid_t userIdentifier = 0;
  gid_t groupIdentifier = 0;

  [[nodiscard]] static Expected<PeerCredentials> ofSocket(int descriptor);
};

struct PeerRequirement {
  uid_t userIdentifier = 0;
  std::optional<pid_t> processIdentifier;  // none: any process of that user

  // The user running this process, any process.
  static PeerRequirement sameUser();
};

// Reads the peer's credentials and refuses (Error::Code::invalidArgument) a peer that does not
// meet the requirement.
[[nodiscard]] Expected<PeerCredentials> checkPeer(int descriptor, const PeerRequirement& requirement);

}  // namespace tessivane
