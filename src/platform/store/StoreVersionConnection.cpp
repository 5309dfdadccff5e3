// StoreVersionConnection - the connection the stores of one file in this process read its data
// version on.
#include "platform/store/StoreVersionConnection.h"

#include <fmt/format.h>

#include <map>

namespace tessivane {
namespace {

// The writable stores' connections by file, while a store holds them. Never destroyed: a store
// closed by a worker thread while the process exits still finds it.
class WritableVersionConnections {
public:
  static WritableVersionConnections& shared() {
    static WritableVersionConnections* const connections = new WritableVersionConnections;
    return *connections;
  }
  void add(StoreVersionConnection::FileIdentity identity, const std::shared_ptr<StoreVersionConnection>& connection) {
    std::lock_guard lock(mutex_);
    std::erase_if(connections_, [](const auto& entry) { return entry.second.expired(); });
    connections_[identity] = connection;
  }
  std::shared_ptr<StoreVersionConnection> find(StoreVersionConnection::FileIdentity identity) {
    std::lock_guard lock(mutex_);
    auto found = connections_.find(identity);
    return found != connections_.end() ? found->second.lock() : nullptr;
  }

private:
  std::mutex mutex_;
  std::map<StoreVersionConnection::FileIdentity, std::weak_ptr<StoreVersionConnection>> connections_;
};

}  // namespace

Expected<std::shared_ptr<StoreVersionConnection>> StoreVersionConnection::openForWriting(
    const std::filesystem::path& path, FileIdentity identity, SqliteConnection::BusyPolicy busyPolicy) {
  Expected<std::unique_ptr<SqliteConnection>> opened =
      SqliteConnection::open(path, SqliteConnection::Mode::readWrite, busyPolicy);
  if (!opened) return unexpected(opened.error());
  // As the store's writer: a commit waits for the log's write, not for the file's sync. Nor does it
  // copy the log into the file: SQLite's own copying would start at 1,000 pages, so that nearly
  // every key reservation copied a log the writer keeps far larger, with a sync, while every insert
  // of the process waited for its keys. The store's log checkpointer does the copying.
  if (Expected<void> synced = (*opened)->execute("PRAGMA synchronous = NORMAL; PRAGMA wal_autocheckpoint = 0"); !synced)
    return unexpected(synced.error());
  auto connection = std::make_shared<StoreVersionConnection>(path, std::move(*opened), true);
  WritableVersionConnections::shared().add(identity, connection);
  return connection;
}

Expected<std::shared_ptr<StoreVersionConnection>> StoreVersionConnection::openForReading(
    const std::filesystem::path& path, std::optional<FileIdentity> identity, SqliteConnection::BusyPolicy busyPolicy) {
  if (identity)
    if (std::shared_ptr<StoreVersionConnection> writable = WritableVersionConnections::shared().find(*identity);
        writable && writable->path_ == path)
      return writable;
  Expected<std::unique_ptr<SqliteConnection>> opened =
      SqliteConnection::open(path, SqliteConnection::Mode::readOnly, busyPolicy);
  if (!opened) return unexpected(opened.error());
  return std::make_shared<StoreVersionConnection>(path, std::move(*opened), false);
}

Expected<std::int64_t> StoreVersionConnection::dataVersion() {
  std::lock_guard lock(mutex_);
  Expected<std::int64_t> version = readDataVersion();
  if (!version)
    history_.forget();
  else if (writesUnderWay_ == 0)
    history_.sawVersion(*version);
  return version;
}

void StoreVersionConnection::beginWrite() {
  std::lock_guard lock(mutex_);
  ++writesUnderWay_;
}

void StoreVersionConnection::endWrite(const std::optional<WrittenTrees>& trees) {
  std::lock_guard lock(mutex_);
  --writesUnderWay_;
  Expected<std::int64_t> version = readDataVersion();
  if (!version)
    history_.forget();
  else
    history_.noteWrite(*version, trees);
}

bool StoreVersionConnection::unchangedBetween(const EntityDescription& root, std::int64_t from, std::int64_t to,
                                              DerivedValueReads reads) {
  std::lock_guard lock(mutex_);
  return history_.unchangedBetween(root, from, to, reads);
}

Expected<std::int64_t> StoreVersionConnection::readDataVersion() {
  Expected<SqliteStatement> pragma = connection_->statement("PRAGMA data_version");
  if (!pragma) return unexpected(pragma.error());
  Expected<bool> row = pragma->step();
  if (!row) return unexpected(row.error());
  if (!*row)
    return unexpected(Error::io(fmt::format("{}: the store's data version could not be read", connection_->path().string())));
  return pragma->integerColumn(0);
}

Expected<void> StoreVersionConnection::use(const std::function<Expected<void>(SqliteConnection&)>& body) {
  std::lock_guard lock(mutex_);
  return body(*connection_);
}

}  // namespace tessivane
