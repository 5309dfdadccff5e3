// StoreVersionConnection - the connection on which the stores of one file in this process read the
// file's data version, SQLite's count of the commits that other connections made to it.
//
// A writable store opens its own, writable, and commits its key reservations on it: a connection's
// data version does not move for its own commits, and reserving keys changes no row, so that values
// derived from the rows stay current while objects are inserted. A store opened later on the same
// file (a read-only coordinator of the pool) reads its version on that connection too, or on a
// read-only one of its own when no writable store has the file open in this process.
//
// It keeps the file's commit history (StoreCommitHistory): the writable store that opened it notes
// its writer's commits there, so that every store of the file in this process can tell whether a
// value derived from one tree's rows is still current after commits that wrote other trees.
//
// Thread-safe: every use holds the connection's lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/SqliteConnection.h"
#include "platform/store/StoreCommitHistory.h"

namespace tessivane {

class EntityDescription;

class StoreVersionConnection {
public:
  using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;  // device and inode

  // A new writable connection to path, shared from now on with the stores opened on the file.
  [[nodiscard]] static Expected<std::shared_ptr<StoreVersionConnection>> openForWriting(
      const std::filesystem::path& path, FileIdentity identity, SqliteConnection::BusyPolicy busyPolicy);
  // The connection of a writable store open on the file (by the same path) in this process, else a
  // new read-only one.
  [[nodiscard]] static Expected<std::shared_ptr<StoreVersionConnection>> openForReading(
      const std::filesystem::path& path, std::optional<FileIdentity> identity, SqliteConnection::BusyPolicy busyPolicy);

  // Moves whenever another connection commits to the file.
  [[nodiscard]] Expected<std::int64_t> dataVersion();
  // Bracket a write of the store's writer. While one is under way, a version read here may have
  // been moved by it before it is noted. trees: what its one commit wrote; none when it did not
  // commit once or may have written any tree.
  void beginWrite();
  void endWrite(const std::optional<WrittenTrees>& trees);
  // Whether what reads of root's tree are known to be at version to as they were at version from.
  bool unchangedBetween(const EntityDescription& root, std::int64_t from, std::int64_t to, DerivedValueReads reads);
  // Runs body on the connection under its lock (for a writable one: the key reservations).
  [[nodiscard]] Expected<void> use(const std::function<Expected<void>(SqliteConnection&)>& body);
  bool isWritable() const { return writable_; }

  StoreVersionConnection(std::filesystem::path path, std::unique_ptr<SqliteConnection> connection, bool writable)
      : path_(std::move(path)), connection_(std::move(connection)), writable_(writable) {}

private:
  [[nodiscard]] Expected<std::int64_t> readDataVersion();

  const std::filesystem::path path_;  // as the store that opened it names its file
  std::mutex mutex_;                  // guards connection_, history_ and writesUnderWay_
  std::unique_ptr<SqliteConnection> connection_;
  StoreCommitHistory history_;
  int writesUnderWay_ = 0;
  const bool writable_;
};

}  // namespace tessivane
