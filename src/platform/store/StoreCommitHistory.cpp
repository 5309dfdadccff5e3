// StoreCommitHistory - which trees the latest commits to a store file wrote.
#include "platform/store/StoreCommitHistory.h"

#include <algorithm>

namespace tessivane {

// Keeps a window of known commits, from just after knownFrom_ up to last_, and answers from it
// whether a tree stayed untouched. A write that follows directly on last_ extends the window; a
// gap or unknown trees restart it empty. Questions that reach outside it are answered as changed.
void StoreCommitHistory::startAt(std::int64_t version) {
  knownFrom_ = version;
  last_ = version;
  commits_.clear();
}

void StoreCommitHistory::sawVersion(std::int64_t version) {
  if (!knownFrom_ || version > last_) startAt(version);
}

void StoreCommitHistory::noteWrite(std::int64_t version, const std::optional<WrittenTrees>& trees) {
  if (knownFrom_ && version == last_) return;  // nothing was committed
  // With last_ at 7, a write at 8 is appended; one at 9 means that 8 came from elsewhere, so the
  // window restarts at 9.
  if (!knownFrom_ || !trees || version != last_ + 1) {
    startAt(version);
    return;
  }
  commits_.push_back(Commit{version, *trees});
  last_ = version;
  if (commits_.size() > keptCommits) {
    // Dropping the commit that led to version 5 sets knownFrom_ to 5: a value read at 5 already
    // includes that commit.
    knownFrom_ = commits_.front().version;
    commits_.pop_front();
  }
}

void StoreCommitHistory::forget() {
  knownFrom_.reset();
  commits_.clear();
}

bool StoreCommitHistory::unchangedBetween(const EntityDescription& root, std::int64_t from, std::int64_t to,
                                          DerivedValueReads reads) const {
  if (from == to) return true;
  if (!knownFrom_ || from < *knownFrom_ || to > last_ || from > to) return false;
  const auto names = [&](const std::vector<const EntityDescription*>& trees) {
    return std::ranges::find(trees, &root) != trees.end();
  };
  return std::ranges::none_of(commits_, [&](const Commit& commit) {
    return commit.version > from && commit.version <= to &&
           (names(commit.trees.rows) || (reads == DerivedValueReads::rowsAndMembers && names(commit.trees.members)));
  });
}

}  // namespace tessivane
