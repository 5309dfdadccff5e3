// PersistentStore - one SQLite store file: its schema, metadata, key blocks, reads and writes.
#include "platform/store/PersistentStore.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <thread>

#include <sys/stat.h>

#include <map>
#include <set>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/PeerText.h"
#include "platform/store/BulkObjectValues.h"
#include "platform/store/LogCheckpointer.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/RowCodec.h"
#include "platform/store/SqliteConnection.h"
#include "platform/store/StoreFile.h"
#include "platform/store/StoreMetadataTable.h"
#include "platform/store/StoreVersionConnection.h"
#include "platform/store/StoredSchema.h"
#include "platform/store/StoreStatements.h"

namespace tessivane {

using storestatements::inImmediateTransaction;
using storestatements::jsonKeyArray;
using storestatements::largestBulkInsert;

namespace {

constexpr std::int64_t firstKeyBlockSize = 100;
constexpr std::int64_t largestKeyBlockSize = 12'800;
// Blocks this large (a store inserting in volume) have the next one reserved before they run out.
constexpr std::int64_t smallestBlockReservedEarly = 1'600;
// Far more saves than any row sees, with room left to count on without overflow.
constexpr std::int64_t largestRowVersion = std::int64_t{1} << 62;
// The write-ahead log is copied back into the store file (and the file synced) once it holds this
// many pages (32 MiB), not SQLite's 1,000: a batch deletion commits a few hundred pages per slice,
// many of them the same from slice to slice, and copying them back every second slice cost more
// than deleting the rows. The copy runs on a thread of its own (LogCheckpointer): made by the
// writer, it held every save and slice for as long as a fifth of the slices it followed.
constexpr int checkpointPages = 8'000;
// A log this large means the copying thread cannot keep up or failed: the writer copies it itself.
constexpr int writerCheckpointPages = 4 * checkpointPages;
// The writer's page cache (KiB). A save that touches rows all over a large table (serial links
// set on every spectrum of a run, thousands of rows inserted with their indexes) dirties more pages
// than SQLite's default cache holds, which then spills them one by one into the log before the
// commit writes them again.
constexpr int writerPageCacheKiB = 64 * 1024;
// Deleted rows are zeroed where that costs no write of its own ("FAST"), not in every page they
// free: the system's SQLite zeroes all of them by default, so that deleting the caches of a marker
// characterisation (tens of megabytes in overflow pages) wrote each freed page to the log once more
// and copied it back into the file, a serial tail longer than a fifth of the run.
constexpr std::string_view secureDeleteMode = "FAST";

// The files of the stores open in this process, by device and inode, so that a store is not moved
// under its own connections.
class OpenStoreFiles {
public:
  using Identity = std::pair<std::uint64_t, std::uint64_t>;

  static std::optional<Identity> identityOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
  }
  void add(Identity identity) {
    std::lock_guard lock(mutex_);
    open_.insert(identity);
  }
  void remove(Identity identity) {
    std::lock_guard lock(mutex_);
    if (auto found = open_.find(identity); found != open_.end()) open_.erase(found);
  }
  bool contains(Identity identity) {
    std::lock_guard lock(mutex_);
    return open_.contains(identity);
  }
  // Never destroyed: a store closed by a worker thread while the process exits still finds it.
  static OpenStoreFiles& shared() {
    static OpenStoreFiles* const files = new OpenStoreFiles;
    return *files;
  }

private:
  std::mutex mutex_;
  std::multiset<Identity> open_;
};

SqliteConnection::BusyPolicy busyPolicyOf(const PersistentStoreDescription& description) {
  return {description.busyTimeout, description.busyRetryLimit};
}

}  // namespace

PersistentStore::PersistentStore(std::shared_ptr<const ManagedObjectModel> model, PersistentStoreDescription description)
    : model_(std::move(model)), description_(std::move(description)), schema_(*model_) {}

PersistentStore::~PersistentStore() {
  if (fileIdentity_) OpenStoreFiles::shared().remove(*fileIdentity_);
}

Expected<std::unique_ptr<PersistentStore>> PersistentStore::open(std::shared_ptr<const ManagedObjectModel> model,
                                                                 const PersistentStoreDescription& description) {
  std::unique_ptr<PersistentStore> store(new PersistentStore(std::move(model), description));
  if (Expected<void> header = StoreFile::checkHeader(description.url); !header) return unexpected(header.error());
  if (!description.readOnly) {
    if (Expected<void> writable = store->openForWriting(); !writable) return unexpected(writable.error());
  }
  if (Expected<void> readable = store->openForReading(); !readable) return unexpected(readable.error());
  store->fileIdentity_ = OpenStoreFiles::identityOf(description.url);
  if (store->fileIdentity_) OpenStoreFiles::shared().add(*store->fileIdentity_);
  return store;
}

bool PersistentStore::isOpenInThisProcess(const std::filesystem::path& path) {
  std::optional<OpenStoreFiles::Identity> identity = OpenStoreFiles::identityOf(path);
  return identity && OpenStoreFiles::shared().contains(*identity);
}

// A file that is neither a store of this model nor empty is refused before anything is written to
// it (switching to the write-ahead log would change its header).
Expected<void> PersistentStore::openForWriting() {
  Expected<std::unique_ptr<SqliteConnection>> writer =
      SqliteConnection::open(description_.url, SqliteConnection::Mode::readWriteCreate, busyPolicyOf(description_));
  if (!writer) return unexpected(writer.error());
  writer_ = std::move(*writer);
  if (Expected<void> kind = checkIsStoreOrEmpty(*writer_); !kind) return kind;
  Expected<bool> isStore = hasStoreMetadataTable(*writer_);
  if (!isStore) return unexpected(isStore.error());
  if (*isStore) {
    if (Expected<void> checked = checkExistingStore(*writer_); !checked) return checked;
  }
  if (Expected<void> wal = useWriteAheadLog(); !wal) return wal;
  if (Expected<void> pragmas = writer_->execute(
          fmt::format("PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON; PRAGMA cache_size = -{}; "
                      "PRAGMA secure_delete = {}",
                      writerPageCacheKiB, secureDeleteMode));
      !pragmas)
    return pragmas;
  copyLogAsItGrows();
  return inImmediateTransaction(*writer_, [&] { return prepareSchema(); });
}

// Runs inside each commit of the writer, under its lock.
void PersistentStore::copyLogAsItGrows() {
  logCheckpointer_ = std::make_unique<LogCheckpointer>(
      [url = description_.url, busyPolicy = busyPolicyOf(description_)]() -> Expected<std::unique_ptr<SqliteConnection>> {
        Expected<std::unique_ptr<SqliteConnection>> connection =
            SqliteConnection::open(url, SqliteConnection::Mode::readWrite, busyPolicy);
        if (!connection) return connection;
        if (Expected<void> synced = (*connection)->execute("PRAGMA synchronous = NORMAL"); !synced)
          return unexpected(synced.error());
        return connection;
      },
      writeMutex_);
  writer_->setLogCommitHandler([this](int logPages) {
    ++writerCommits_;
    if (logPages < checkpointPages) return;
    if (logPages < writerCheckpointPages) return logCheckpointer_->request();
    if (Expected<SqliteConnection::LogCopy> copied = writer_->copyLogIntoFile(); !copied) logError("store", copied.error().message());
  });
}

Expected<void> PersistentStore::useWriteAheadLog() {
  Expected<SqliteStatement> journal = writer_->statement("PRAGMA journal_mode = WAL");
  if (!journal) return unexpected(journal.error());
  Expected<bool> mode = journal->step();
  if (!mode) return unexpected(mode.error());
  if (!*mode || journal->textColumn(0) != "wal")
    return unexpected(Error::io(fmt::format("{}: the store cannot use a write-ahead log", description_.url.string())));
  return {};
}

Expected<void> PersistentStore::openForReading() {
  std::error_code ignored;
  if (description_.readOnly && !std::filesystem::is_regular_file(description_.url, ignored))
    return unexpected(Error::notFound(fmt::format("{}: no store file", description_.url.string())));
  const std::optional<OpenStoreFiles::Identity> identity = OpenStoreFiles::identityOf(description_.url);
  Expected<std::shared_ptr<StoreVersionConnection>> connection =
      !description_.readOnly && identity
          ? StoreVersionConnection::openForWriting(description_.url, *identity, busyPolicyOf(description_))
          : StoreVersionConnection::openForReading(description_.url, identity, busyPolicyOf(description_));
  if (!connection) return unexpected(connection.error());
  versionConnection_ = std::move(*connection);
  if (!description_.readOnly) return {};
  return versionConnection_->use([&](SqliteConnection& reader) -> Expected<void> {
    Expected<bool> isStore = hasStoreMetadataTable(reader);
    if (!isStore) return unexpected(isStore.error());
    if (!*isStore)
      return unexpected(Error::malformedInput(fmt::format("{}: an SQLite file, but not a store", description_.url.string())));
    return checkExistingStore(reader);
  });
}

// Runs inside the opening transaction: a new file gets the schema, an existing store is checked
// (again: another process may have made it since the first look) and gets the model's attribute
// indexes.
Expected<void> PersistentStore::prepareSchema() {
  Expected<bool> isStore = hasStoreMetadataTable(*writer_);
  if (!isStore) return unexpected(isStore.error());
  if (*isStore) {
    if (Expected<void> checked = checkExistingStore(*writer_); !checked) return checked;
    return updateAttributeIndexes();
  }
  if (Expected<void> kind = checkIsStoreOrEmpty(*writer_); !kind) return kind;  // another process may have begun
  return createSchema();
}

// An index the file names is dropped by its name as the file spells it, quoted so that no name can
// be more than a name.
Expected<void> PersistentStore::updateAttributeIndexes() {
  Expected<StoredSchema> stored = StoredSchema::read(*writer_);
  if (!stored) return unexpected(stored.error());
  StoredSchema::AttributeIndexChanges changes = stored->attributeIndexChanges(schema_);
  for (const std::string& name : changes.dropNames)
    if (Expected<void> dropped = writer_->execute("DROP INDEX " + StoreSchema::quoted(name)); !dropped) return dropped;
  for (const std::string& statement : changes.createStatements)
    if (Expected<void> created = writer_->execute(statement); !created) return created;
  return {};
}

Expected<void> PersistentStore::createSchema() {
  for (const StoreSchema::SchemaObject& object : schema_.objects())
    if (Expected<void> created = writer_->execute(object.sql); !created) return created;
  for (const StoreSchema::SchemaObject& index : schema_.attributeIndexes())
    if (Expected<void> created = writer_->execute(index.sql); !created) return created;
  metadata_ = StoreMetadata{Uuid::random(), model_->versionIdentifier(), schema_.signature()};
  if (Expected<void> written = writeStoreMetadata(*writer_, metadata_); !written) return written;
  for (const EntityDescription* entity : model_->entities()) {
    if (entity->parentEntity() != nullptr) continue;
    Expected<SqliteStatement> insert = writer_->statement(R"(INSERT INTO "_keys" ("rootEntity", "nextKey") VALUES (?1, 1))");
    if (!insert) return unexpected(insert.error());
    insert->bindText(1, entity->name());
    if (Expected<void> inserted = insert->run(); !inserted) return inserted;
  }
  return {};
}

// The model version first, for its plainer message; then every table and index the file holds.
Expected<void> PersistentStore::checkExistingStore(SqliteConnection& connection) {
  Expected<StoreMetadata> stored = readStoreMetadata(connection);
  if (!stored) return unexpected(stored.error());
  metadata_ = *stored;
  if (metadata_.modelVersion == model_->versionIdentifier()) {
    Expected<StoredSchema> schema = StoredSchema::read(connection);
    if (!schema) return unexpected(schema.error());
    if (Expected<void> matches = schema->checkMatches(schema_, path(), model_->versionIdentifier()); !matches)
      return matches;
  }
  return StoreFile::checkCompatibility(description_.url, metadata_, *model_);
}

Expected<std::int64_t> PersistentStore::reservePrimaryKey(const EntityDescription& entity) {
  return reservePrimaryKeys(entity, 1);
}

// A block too short for count keys is left with its remaining keys unused. The key lock is let go
// while a refill waits for the writer, so that trees whose blocks still hold keys go on meanwhile.
Expected<std::int64_t> PersistentStore::reservePrimaryKeys(const EntityDescription& entity, std::int64_t count) {
  if (isReadOnly())
    return unexpected(Error::unsupported(fmt::format("{}: the store is read-only; no object can be inserted", path().string())));
  if (count < 1 || count > static_cast<std::int64_t>(largestBulkInsert))
    return unexpected(Error::invalidArgument(fmt::format("{}: {} keys cannot be reserved together", path().string(), count)));
  const EntityDescription& root = entity.rootEntity();
  std::unique_lock keyLock(keyMutex_);
  KeyBlocks& blocks = keyBlocks_[&root];  // elements of the map stay where they are while it grows
  KeyBlock& block = blocks.current;
  const std::int64_t nextSize = block.size == 0 ? firstKeyBlockSize : std::min(block.size * 2, largestKeyBlockSize);
  if (block.end - block.next < count) {
    blocks.spareTried = false;
    if (blocks.spare && blocks.spare->end - blocks.spare->next >= count) {
      block = *std::exchange(blocks.spare, std::nullopt);
    } else {
      keyLock.unlock();
      Expected<KeyBlock> reserved = unexpected(Error::internal("no key block was reserved"));
      {
        std::lock_guard writeLock(writeMutex_);
        reserved = reserveKeyBlock(root, std::max(nextSize, count));
      }
      keyLock.lock();
      if (!reserved) return unexpected(reserved.error());
      // Another thread of the tree may have refilled the block meanwhile: this one then follows it,
      // or, with a follower reserved already, is left unused.
      if (block.end - block.next < count) block = *reserved;
      else if (!blocks.spare) blocks.spare = *reserved;
    }
  } else if (!blocks.spareTried && block.size >= smallestBlockReservedEarly && block.end - block.next <= block.size / 2) {
    // Half the block is used: the next one is reserved now if no save holds the writer, so that the
    // refill need not wait for one. A failure (another process keeping the file busy) is not tried
    // again for this block; the refill meets it again and answers it.
    if (std::unique_lock writeLock(writeMutex_, std::try_to_lock); writeLock.owns_lock()) {
      blocks.spareTried = true;
      if (Expected<KeyBlock> reserved = reserveKeyBlock(root, nextSize); reserved) blocks.spare = *reserved;
    }
  }
  const std::int64_t first = block.next;
  block.next += count;
  return first;
}

// Invariant 3: the block is taken from the file's counter under the write lock. It is committed on
// the version connection, whose data version does not move for it: the rows are unchanged, and what
// was derived from them stays current.
Expected<PersistentStore::KeyBlock> PersistentStore::reserveKeyBlock(const EntityDescription& root, std::int64_t size) {
  KeyBlock block;
  auto reserve = [&](SqliteConnection& connection) {
    return inImmediateTransaction(connection, [&]() -> Expected<void> {
      Expected<std::int64_t> next = readKeyCounter(connection, root, size);
      if (!next) return unexpected(next.error());
      Expected<SqliteStatement> update =
          connection.statement(R"(UPDATE "_keys" SET "nextKey" = ?1 WHERE "rootEntity" = ?2)");
      if (!update) return unexpected(update.error());
      block = KeyBlock{*next, *next + size, size};
      update->bindInteger(1, block.end);
      update->bindText(2, root.name());
      return update->run();
    });
  };
  Expected<void> reserved =
      versionConnection_ && versionConnection_->isWritable() ? versionConnection_->use(reserve) : reserve(*writer_);
  if (!reserved) return unexpected(reserved.error());
  return block;
}

// The counter is checked before it is used: a block of size keys must follow it without overflow.
Expected<std::int64_t> PersistentStore::readKeyCounter(SqliteConnection& connection, const EntityDescription& root,
                                                       std::int64_t size) {
  Expected<SqliteStatement> select = connection.statement(R"(SELECT "nextKey" FROM "_keys" WHERE "rootEntity" = ?1)");
  if (!select) return unexpected(select.error());
  select->bindText(1, root.name());
  Expected<bool> row = select->step();
  if (!row) return unexpected(row.error());
  if (!*row)
    return unexpected(Error::malformedInput(fmt::format("{}: no key counter for {}", path().string(), root.name())));
  std::int64_t next = select->integerColumn(0);
  if (!select->isInteger(0) || next < 1 || next > std::numeric_limits<std::int64_t>::max() - size)
    return unexpected(Error::malformedInput(fmt::format(
        "{}: not a store or damaged: the key counter of {} holds {}, not a key from 1 to {}", path().string(),
        root.name(), quotedPeerText(select->textColumn(0)), std::numeric_limits<std::int64_t>::max() - size)));
  return next;
}

namespace {

std::string largeRowKey(const EntityDescription& entity, std::int64_t primaryKey) {
  return fmt::format("{}/{}", entity.name(), primaryKey);
}

// The bytes of a row's binary and transformable values among the columns of selectSql.
std::size_t largeValueBytes(const EntityDescription& entity, const StoreSchema::EntityMapping& mapping,
                            const SqliteStatement& statement) {
  std::size_t bytes = 0;
  int column = 2;
  for (const AttributeDescription* attribute : entity.attributes()) {
    if (mapping.attributeColumns[attribute->index()].empty()) continue;
    const AttributeType type = attribute->attributeType();
    if (type == AttributeType::binaryData || type == AttributeType::transformable)
      bytes += statement.blobColumn(column).size();
    ++column;
  }
  return bytes;
}

}  // namespace

Expected<std::optional<PersistentStore::Row>> PersistentStore::fetchRow(const EntityDescription& entity,
                                                                        std::int64_t primaryKey) {
  Expected<ReadConnection> reader = takeReadConnection();
  if (!reader) return unexpected(reader.error());
  return fetchRowKeepingLarge(**reader, entity, primaryKey);
}

Expected<std::optional<PersistentStore::Row>> PersistentStore::fetchRowKeepingLarge(SqliteConnection& connection,
                                                                                    const EntityDescription& entity,
                                                                                    std::int64_t primaryKey) {
  Expected<std::optional<Row>> kept = keptLargeRow(connection, entity, primaryKey);
  if (!kept || kept->has_value()) return kept;
  return fetchRowOn(connection, entity, primaryKey, true);
}

// Rows of an entity that had large ones are few (runs, not their spectra): each is read as a
// fault reads it, so that the kept ones are not read again.
Expected<std::vector<PersistentStore::Row>> PersistentStore::fetchRowsKeepingLarge(SqliteConnection& connection,
                                                                                  const EntityDescription& entity,
                                                                                  std::vector<std::int64_t> keys) {
  std::ranges::sort(keys);
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<Row> rows;
  for (const std::int64_t key : keys) {
    Expected<std::optional<Row>> row = fetchRowKeepingLarge(connection, entity, key);
    if (!row) return unexpected(row.error());
    if (*row) rows.push_back(std::move(**row));
  }
  return rows;
}

bool PersistentStore::hasLargeRows(const EntityDescription& entity) {
  std::lock_guard lock(largeRowEntitiesMutex_);
  return largeRowEntities_.contains(&entity);
}

// Invariant 2: a row's values change only with its version, so a row kept at the version stored
// now holds what a read would answer.
Expected<std::optional<PersistentStore::Row>> PersistentStore::keptLargeRow(SqliteConnection& connection,
                                                                            const EntityDescription& entity,
                                                                            std::int64_t primaryKey) {
  if (!hasLargeRows(entity)) return std::optional<Row>();
  Expected<SqliteStatement> select = connection.statement(
      fmt::format(R"(SELECT "_entity", "_version" FROM {} WHERE "_pk" = ?1)", schema_.mapping(entity).table));
  if (!select) return unexpected(select.error());
  select->bindInteger(1, primaryKey);
  Expected<bool> found = select->step();
  if (!found) return unexpected(found.error());
  if (!*found || select->textColumn(0) != entity.name() || !select->isInteger(1)) return std::optional<Row>();
  const std::shared_ptr<const void> kept = largeRows_.find(largeRowKey(entity, primaryKey), select->integerColumn(1));
  if (kept == nullptr) return std::optional<Row>();
  return std::optional<Row>(*static_cast<const Row*>(kept.get()));
}

void PersistentStore::setReadCheck(ReadCheck check) {
  std::lock_guard lock(readCheckMutex_);
  readCheck_ = std::move(check);
}

// An idle connection when there is one, else a new one: a read never waits for another thread's
// read, nor for one of its own that it runs inside (a fetch that faults objects as it goes).
Expected<PersistentStore::ReadConnection> PersistentStore::takeReadConnection() {
  if (Expected<void> allowed = checkRead(); !allowed) return unexpected(allowed.error());
  {
    std::lock_guard lock(idleReadersMutex_);
    if (!idleReaders_.empty()) {
      ReadConnection reader(idleReaders_.back().release(), ReadConnectionReturn{this});
      idleReaders_.pop_back();
      return reader;
    }
  }
  Expected<std::unique_ptr<SqliteConnection>> opened =
      SqliteConnection::open(description_.url, SqliteConnection::Mode::readOnly, busyPolicyOf(description_));
  if (!opened) return unexpected(opened.error());
  return ReadConnection(opened->release(), ReadConnectionReturn{this});
}

// Connections beyond what the processors can use at once are closed, so that a burst of nested
// reads leaves no crowd of idle connections behind.
void PersistentStore::ReadConnectionReturn::operator()(SqliteConnection* connection) const {
  std::unique_ptr<SqliteConnection> returned(connection);
  static const std::size_t idleLimit = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 16);
  std::lock_guard lock(store->idleReadersMutex_);
  if (store->idleReaders_.size() < idleLimit) store->idleReaders_.push_back(std::move(returned));
}

void PersistentStore::setBatchDeleteCheck(BatchDeleteCheck check) {
  std::lock_guard lock(writeMutex_);
  batchDeleteCheck_ = std::move(check);
}

void PersistentStore::setSaveCheck(SaveCheck check) {
  std::lock_guard lock(writeMutex_);
  saveCheck_ = std::move(check);
}

Expected<void> PersistentStore::checkRead() {
  std::lock_guard lock(readCheckMutex_);
  if (!readCheck_) return {};
  return readCheck_();
}

Expected<std::optional<PersistentStore::Row>> PersistentStore::fetchRowOn(SqliteConnection& connection,
                                                                          const EntityDescription& entity,
                                                                          std::int64_t primaryKey, bool keepsLarge) {
  const StoreSchema::EntityMapping& mapping = schema_.mapping(entity);
  Expected<SqliteStatement> select = connection.statement(mapping.selectSql);
  if (!select) return unexpected(select.error());
  select->bindInteger(1, primaryKey);
  Expected<bool> found = select->step();
  if (!found) return unexpected(found.error());
  if (!*found || select->textColumn(0) != entity.name()) return std::optional<Row>();
  Expected<Row> row = readRow(entity, primaryKey, *select);
  if (!row) return unexpected(row.error());
  if (const std::size_t bytes = keepsLarge ? largeValueBytes(entity, mapping, *select) : 0; bytes >= largeRowBytes) {
    {
      std::lock_guard lock(largeRowEntitiesMutex_);
      largeRowEntities_.insert(&entity);
    }
    largeRows_.insert(largeRowKey(entity, primaryKey), row->version, std::make_shared<const Row>(*row), bytes);
  }
  return std::optional<Row>(std::move(*row));
}

// Reads the columns of selectSql.
Expected<PersistentStore::Row> PersistentStore::readRow(const EntityDescription& entity, std::int64_t primaryKey,
                                                        const SqliteStatement& statement, int firstColumn) const {
  const StoreSchema::EntityMapping& mapping = schema_.mapping(entity);
  RowColumns columns{.version = firstColumn + 1, .attributes = {}, .toOnes = {}};
  int next = firstColumn + 2;
  for (const std::string& column : mapping.attributeColumns) columns.attributes.push_back(column.empty() ? -1 : next++);
  for (const std::string& column : mapping.toOneColumns) columns.toOnes.push_back(column.empty() ? -1 : next++);
  return decodeRow(entity, primaryKey, statement, columns);
}

// A row version out of range is an error, since saves count on from it.
Expected<PersistentStore::Row> PersistentStore::decodeRow(const EntityDescription& entity, std::int64_t primaryKey,
                                                          const SqliteStatement& statement,
                                                          const RowColumns& columns) const {
  Row row;
  row.entity = &entity;
  row.primaryKey = primaryKey;
  row.version = statement.integerColumn(columns.version);
  if (!statement.isInteger(columns.version) || row.version < 1 || row.version > largestRowVersion)
    return unexpected(Error::malformedInput(
        fmt::format("{}: not a store or damaged: the row of {} has the version {}, not one from 1 to {}",
                    path().string(), ManagedObjectID(identifier(), entity, primaryKey).uriRepresentation(),
                    quotedPeerText(statement.textColumn(columns.version)), largestRowVersion)));
  // The values are made in place, in the order of their indexes, not assigned over empty ones.
  row.attributes.reserve(entity.attributes().size());
  row.toOneKeys.resize(entity.relationships().size());
  for (const AttributeDescription* attribute : entity.attributes()) {
    while (row.attributes.size() < attribute->index()) row.attributes.emplace_back();
    const int column = columns.attributes[attribute->index()];
    Expected<PropertyValue> value = column < 0 ? Expected<PropertyValue>(PropertyValue()) : readAttribute(statement, column, *attribute);
    if (!value) {
      logWarning("store", fmt::format("{}: {} {} read as nil: {}", path().string(), entity.name(),
                                      attribute->name(), value.error().message()));
      value = PropertyValue();
    }
    if (row.attributes.size() == attribute->index())
      row.attributes.push_back(std::move(*value));
    else
      row.attributes[attribute->index()] = std::move(*value);
  }
  row.attributes.resize(entity.attributes().size());
  for (const RelationshipDescription* relationship : entity.relationships()) {
    const int column = columns.toOnes[relationship->index()];
    if (column >= 0) row.toOneKeys[relationship->index()] = statement.isNull(column) ? 0 : statement.integerColumn(column);
  }
  return row;
}

Expected<std::vector<PersistentStore::Row>> PersistentStore::fetchRows(const EntityDescription& entity,
                                                                      const std::vector<std::int64_t>& keys) {
  Expected<ReadConnection> reader = takeReadConnection();
  if (!reader) return unexpected(reader.error());
  if (hasLargeRows(entity)) return fetchRowsKeepingLarge(**reader, entity, keys);
  Expected<SqliteStatement> select = (*reader)->statement(schema_.mapping(entity).selectManySql);
  if (!select) return unexpected(select.error());
  select->bindText(1, jsonKeyArray(keys));
  std::vector<Row> rows;
  for (;;) {
    Expected<bool> found = select->step();
    if (!found) return unexpected(found.error());
    if (!*found) return rows;
    if (select->textColumn(1) != entity.name()) continue;
    Expected<Row> row = readRow(entity, select->integerColumn(0), *select, 1);
    if (!row) return unexpected(row.error());
    rows.push_back(std::move(*row));
  }
}

Expected<std::optional<const EntityDescription*>> PersistentStore::entityOfRow(const EntityDescription& entity,
                                                                              std::int64_t primaryKey) {
  Expected<ReadConnection> reader = takeReadConnection();
  if (!reader) return unexpected(reader.error());
  Expected<SqliteStatement> select = (*reader)->statement(
      fmt::format(R"(SELECT "_entity" FROM {} WHERE "_pk" = ?1)", schema_.mapping(entity).table));
  if (!select) return unexpected(select.error());
  select->bindInteger(1, primaryKey);
  Expected<bool> found = select->step();
  if (!found) return unexpected(found.error());
  if (!*found) return std::optional<const EntityDescription*>();
  const EntityDescription* exact = entityNamed(select->textColumn(0));
  if (exact == nullptr || !exact->isKindOfEntity(entity)) return std::optional<const EntityDescription*>();
  return std::optional<const EntityDescription*>(exact);
}

Expected<std::vector<PersistentStore::RowReference>> PersistentStore::fetchRowReferences(const EntityDescription& entity,
                                                                                       bool includesSubentities) {
  const StoreSchema::EntityMapping& mapping = schema_.mapping(entity);
  Expected<ReadConnection> reader = takeReadConnection();
  if (!reader) return unexpected(reader.error());
  Expected<SqliteStatement> select =
      (*reader)->statement(includesSubentities ? mapping.selectKeysWithSubentitiesSql : mapping.selectKeysSql);
  if (!select) return unexpected(select.error());
  if (includesSubentities) {
    for (std::size_t i = 0; i < mapping.kindOfEntityNames.size(); ++i)
      select->bindText(static_cast<int>(i + 1), mapping.kindOfEntityNames[i]);
  } else {
    select->bindText(1, entity.name());
  }
  std::vector<RowReference> references;
  for (;;) {
    Expected<bool> row = select->step();
    if (!row) return unexpected(row.error());
    if (!*row) return references;
    if (const EntityDescription* exact = entityNamed(select->textColumn(1)))
      references.push_back({exact, select->integerColumn(0)});
  }
}

Expected<std::vector<PersistentStore::RowReference>> PersistentStore::fetchDestinations(
    const RelationshipDescription& relationship, std::int64_t ownerKey) {
  Expected<ReadConnection> reader = takeReadConnection();
  if (!reader) return unexpected(reader.error());
  Expected<SqliteStatement> select = (*reader)->statement(schema_.toManyKeysSql(relationship));
  if (!select) return unexpected(select.error());
  select->bindInteger(1, ownerKey);
  std::vector<RowReference> references;
  for (;;) {
    Expected<bool> row = select->step();
    if (!row) return unexpected(row.error());
    if (!*row) return references;
    const EntityDescription* exact = entityNamed(select->textColumn(1));
    if (exact != nullptr && exact->isKindOfEntity(relationship.destinationEntity()))
      references.push_back({exact, select->integerColumn(0)});
  }
}

Expected<std::vector<PersistentStore::OwnedReference>> PersistentStore::fetchDestinationsOfOwners(
    const RelationshipDescription& relationship, const std::vector<std::int64_t>& ownerKeys) {
  Expected<ReadConnection> reader = takeReadConnection();
  if (!reader) return unexpected(reader.error());
  Expected<SqliteStatement> select = (*reader)->statement(schema_.toManyKeysOfOwnersSql(relationship));
  if (!select) return unexpected(select.error());
  select->bindText(1, jsonKeyArray(ownerKeys));
  std::vector<OwnedReference> references;
  for (;;) {
    Expected<bool> row = select->step();
    if (!row) return unexpected(row.error());
    if (!*row) return references;
    const EntityDescription* exact = entityNamed(select->textColumn(2));
    if (exact != nullptr && exact->isKindOfEntity(relationship.destinationEntity()))
      references.push_back({select->integerColumn(0), {exact, select->integerColumn(1)}});
  }
}

// Asked of the one reference connection: each connection counts the commits of the others from its
// own start, so two connections' counts cannot be compared, and a commit must be seen once.
Expected<std::int64_t> PersistentStore::dataVersion() {
  if (Expected<void> allowed = checkRead(); !allowed) return unexpected(allowed.error());
  return versionConnection_->dataVersion();
}

Expected<std::shared_ptr<const void>> PersistentStore::derivedValue(const EntityDescription& root, const std::string& key,
                                                                    const std::function<Expected<DerivedValue>()>& derive) {
  // The version is read before deriving: a commit in between makes the kept value look older than
  // it is, which only costs the next caller a new derivation.
  Expected<std::int64_t> version = dataVersion();
  if (!version) return unexpected(version.error());
  auto unchangedSince = [&](std::int64_t stamped, DerivedValueReads reads) {
    return versionConnection_->unchangedBetween(root, stamped, *version, reads);
  };
  if (std::shared_ptr<const void> kept = derivedValues_.findCurrent(key, *version, unchangedSince)) return kept;
  Expected<DerivedValue> derived = derive();
  if (!derived) return unexpected(derived.error());
  derivedValues_.insert(key, *version, derived->value, derived->bytes, derived->reads);
  return std::move(derived->value);
}

Expected<void> PersistentStore::query(std::string_view sql, const std::function<void(SqliteStatement&)>& bind,
                                      const std::function<Expected<void>(const SqliteStatement&)>& onRow) {
  Expected<ReadConnection> reader = takeReadConnection();
  if (!reader) return unexpected(reader.error());
  Expected<SqliteStatement> select = (*reader)->statement(sql);
  if (!select) return unexpected(select.error());
  bind(*select);
  for (;;) {
    Expected<bool> row = select->step();
    if (!row) return unexpected(row.error());
    if (!*row) return {};
    if (Expected<void> taken = onRow(*select); !taken) return taken;
  }
}

const EntityDescription* PersistentStore::entityNamed(std::string_view name) const {
  const EntityDescription* entity = model_->entity(name);
  if (entity == nullptr) logWarning("store", fmt::format("{}: a row of unknown entity \"{}\" is ignored", path().string(), name));
  return entity;
}

}  // namespace tessivane
