// StoreCommitHistory - which inheritance trees the latest commits to a store file wrote, for as
// far back as every commit since is known.
//
// A file's data version moves with every commit of another connection, and tells nothing of what
// the commit wrote. The commits of this process's writer are noted here with the trees they wrote,
// each under the version it moved the file to; a move that no noted commit accounts for (another
// process, a batch deletion, a commit noted without its trees) forgets everything before it. A
// value derived from one tree's rows at one version is then still current at a later one when
// every commit in between is known and none of them wrote that tree.
//
// Not thread-safe: StoreVersionConnection uses it under its lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/store/StoreDerivedValue.h"

namespace tessivane {

class EntityDescription;

// The trees (root entities) a commit changed: those whose rows it wrote, and those whose objects'
// to-many members alone it changed (through the to-ones of rows it wrote, or join rows).
struct WrittenTrees {
  std::vector<const EntityDescription*> rows;
  std::vector<const EntityDescription*> members;
};

class StoreCommitHistory {
public:
  // Commits further back are forgotten (values derived before them are derived again).
  static constexpr std::size_t keptCommits = 1024;

  // The file is at version, and no commit of this process's writer is under way: a version beyond
  // the last known one was moved by commits nobody noted, so the history starts afresh there.
  void sawVersion(std::int64_t version);
  // This process's writer ended a write that left the file at version. trees: what it wrote; none
  // when it may have written any (or did not commit).
  void noteWrite(std::int64_t version, const std::optional<WrittenTrees>& trees);
  // Forgets everything: the version could not be read.
  void forget();

  // Whether what reads of root's tree are known to be as they were at version from at version to.
  bool unchangedBetween(const EntityDescription& root, std::int64_t from, std::int64_t to,
                        DerivedValueReads reads = DerivedValueReads::rowsAndMembers) const;

private:
  struct Commit {
    std::int64_t version;
    WrittenTrees trees;
  };
  void startAt(std::int64_t version);

  // Every commit after knownFrom_ up to last_ is in commits_ (oldest first).
  std::optional<std::int64_t> knownFrom_;
  std::int64_t last_ = 0;
  std::deque<Commit> commits_;
};

}  // namespace tessivane
