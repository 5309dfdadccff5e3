// PendingReplies - the outgoing calls that wait for their reply, by id. Thread-safe. Each entry
// is taken once, by its reply or by the closing of the connection, so that every reply handler
// runs exactly once.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/ipc/ConnectionConfiguration.h"
#include "platform/ipc/MethodDescription.h"

namespace tessivane {

struct PendingReply {
  MethodDescription method;
  ReplyHandler handler;
  ReplyExecutor executor;
};

class PendingReplies {
public:
  // The new call's id, or the error the connection closed with (the entry is then not added).
  [[nodiscard]] Expected<std::uint64_t> add(PendingReply reply);
  std::optional<PendingReply> take(std::uint64_t identifier);
  // The bound on the decoded reply of the call waiting under identifier (an empty bound: the
  // connection's own); none when no call waits under it.
  std::optional<std::optional<std::size_t>> replyBoundOf(std::uint64_t identifier);
  // Takes every entry; later add() calls answer `reason`.
  std::vector<PendingReply> close(const Error& reason);

private:
  std::mutex mutex_;
  std::uint64_t lastIdentifier_ = 0;
  std::map<std::uint64_t, PendingReply> replies_;
  std::optional<Error> closedBecause_;
};

}  // namespace tessivane
