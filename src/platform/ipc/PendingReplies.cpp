// PendingReplies - the outgoing calls that wait for their reply.
#include "platform/ipc/PendingReplies.h"

namespace tessivane {

// Keeps the handler of each outgoing call under a fresh id until its reply or the closing of the
// connection takes it out. One mutex guards the map, the counter and the closing reason, so a
// reply racing with close() finds its entry or finds nothing. No handler is run here, so none runs
// under the mutex.
Expected<std::uint64_t> PendingReplies::add(PendingReply reply) {
  std::lock_guard lock(mutex_);
  if (closedBecause_) return unexpected(*closedBecause_);
  // Ids start at 1 and are not reused after take(), so a second reply to the same call finds no
  // entry.
  std::uint64_t identifier = ++lastIdentifier_;
  replies_.emplace(identifier, std::move(reply));
  return identifier;
}

std::optional<PendingReply> PendingReplies::take(std::uint64_t identifier) {
  std::lock_guard lock(mutex_);
  auto found = replies_.find(identifier);
  if (found == replies_.end()) return std::nullopt;
  PendingReply reply = std::move(found->second);
  replies_.erase(found);
  return reply;
}

std::vector<PendingReply> PendingReplies::close(const Error& reason) {
  std::lock_guard lock(mutex_);
  // The first reason stays; a repeated close() returns an empty list.
  if (!closedBecause_) closedBecause_ = reason;
  std::vector<PendingReply> taken;
  for (auto& [identifier, reply] : replies_) taken.push_back(std::move(reply));
  replies_.clear();
  return taken;
}

std::optional<std::optional<std::size_t>> PendingReplies::replyBoundOf(std::uint64_t identifier) {
  std::lock_guard lock(mutex_);
  auto entry = replies_.find(identifier);
  if (entry == replies_.end()) return std::nullopt;
  return entry->second.method.maxDecodedReplyBytes;
}

}  // namespace tessivane
