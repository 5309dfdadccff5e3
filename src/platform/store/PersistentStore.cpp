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

namespace tessivane {
namespace {

constexpr std::int64_t firstKeyBlockSize = 100;
constexpr std::int64_t largestKeyBlockSize = 12'800;
// Blocks this large (a store inserting in volume) have the next one reserved before they run out.
constexpr std::int64_t smallestBlockReservedEarly = 1'600;
constexpr std::size_t largestBulkInsert = 1'000'000'000;  // keys and answer of one bulk insert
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
// Transformables of a save encoded before the writer is taken hold at most this many bytes together;
// the values past it (a save of many runs with their maps) are encoded one at a time as their rows
// are written, so that a save never holds the stored form of all its values at once.
constexpr std::size_t largestEncodedAhead = std::size_t{64} << 20;

// Runs body inside a BEGIN IMMEDIATE transaction: committed when body succeeds, else rolled back.
template <typename Body>
Expected<void> inImmediateTransaction(SqliteConnection& connection, Body&& body) {
  if (Expected<void> begun = connection.beginImmediate(); !begun) return begun;
  Expected<void> done = body();
  if (done) done = connection.commit();
  if (!done) connection.rollback();
  return done;
}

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

// "[1,2,3]", for the store's "json_each(?1)" key lists.
std::string jsonKeyArray(const std::vector<std::int64_t>& keys) {
  std::string json = "[";
  for (std::int64_t key : keys) {
    if (json.size() > 1) json += ',';
    json += std::to_string(key);
  }
  return json + "]";
}

// The names of the model's tables as a JSON array of strings, for "json_each(?1)".
std::string jsonTableNames(const StoreSchema& schema) {
  std::string json = "[";
  for (const StoreSchema::SchemaObject& object : schema.objects()) {
    if (object.type != "table") continue;
    if (json.size() > 1) json += ',';
    json += '"';
    for (char c : object.name) {
      if (c == '"' || c == '\\') json += '\\';
      json += c;
    }
    json += '"';
  }
  return json + "]";
}

Expected<void> runWithKeys(SqliteConnection& connection, const std::string& sql, const std::string& keys) {
  Expected<SqliteStatement> statement = connection.statement(sql);
  if (!statement) return unexpected(statement.error());
  statement->bindText(1, keys);
  return statement->run();
}

// Runs sql with ?1 and ?2 bound to the first and last key of a range.
Expected<void> runWithKeyRange(SqliteConnection& connection, const std::string& sql, std::int64_t low, std::int64_t high) {
  Expected<SqliteStatement> statement = connection.statement(sql);
  if (!statement) return unexpected(statement.error());
  statement->bindInteger(1, low);
  statement->bindInteger(2, high);
  return statement->run();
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
          fmt::format("PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON; PRAGMA cache_size = -{}",
                      writerPageCacheKiB));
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

// A block too short for count keys is left with its remaining keys unused.
Expected<std::int64_t> PersistentStore::reservePrimaryKeys(const EntityDescription& entity, std::int64_t count) {
  if (isReadOnly())
    return unexpected(Error::unsupported(fmt::format("{}: the store is read-only; no object can be inserted", path().string())));
  if (count < 1 || count > static_cast<std::int64_t>(largestBulkInsert))
    return unexpected(Error::invalidArgument(fmt::format("{}: {} keys cannot be reserved together", path().string(), count)));
  const EntityDescription& root = entity.rootEntity();
  std::lock_guard keyLock(keyMutex_);
  KeyBlocks& blocks = keyBlocks_[&root];
  KeyBlock& block = blocks.current;
  const std::int64_t nextSize = block.size == 0 ? firstKeyBlockSize : std::min(block.size * 2, largestKeyBlockSize);
  if (block.end - block.next < count) {
    blocks.spareTried = false;
    if (blocks.spare && blocks.spare->end - blocks.spare->next >= count) {
      block = *std::exchange(blocks.spare, std::nullopt);
    } else {
      std::lock_guard writeLock(writeMutex_);
      Expected<KeyBlock> reserved = reserveKeyBlock(root, std::max(nextSize, count));
      if (!reserved) return unexpected(reserved.error());
      block = *reserved;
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
  row.attributes.resize(entity.attributes().size());
  row.toOneKeys.resize(entity.relationships().size());
  for (const AttributeDescription* attribute : entity.attributes()) {
    const int column = columns.attributes[attribute->index()];
    if (column < 0) continue;
    Expected<PropertyValue> value = readAttribute(statement, column, *attribute);
    if (value) {
      row.attributes[attribute->index()] = std::move(*value);
    } else {
      logWarning("store", fmt::format("{}: {} {} read as nil: {}", path().string(), entity.name(),
                                      attribute->name(), value.error().message()));
    }
  }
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

Expected<std::shared_ptr<const void>> PersistentStore::derivedValue(const std::string& key,
                                                                    const std::function<Expected<DerivedValue>()>& derive) {
  // The version is read before deriving: a commit in between makes the kept value look older than
  // it is, which only costs the next caller a new derivation.
  Expected<std::int64_t> version = dataVersion();
  if (!version) return unexpected(version.error());
  if (std::shared_ptr<const void> kept = derivedValues_.find(key, *version)) return kept;
  Expected<DerivedValue> derived = derive();
  if (!derived) return unexpected(derived.error());
  derivedValues_.insert(key, *version, derived->value, derived->bytes);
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

Expected<void> PersistentStore::save(const SaveRequest& request) {
  if (isReadOnly()) return unexpected(Error::unsupported(fmt::format("{}: the store is read-only", path().string())));
  std::optional<EncodedValues> encodedHere;
  if (!request.encoded) {
    Expected<EncodedValues> encoded = encodedValuesOf(request);
    if (!encoded) return unexpected(encoded.error());
    encodedHere = std::move(*encoded);
  }
  const EncodedValues& encoded = request.encoded ? *request.encoded : *encodedHere;
  std::lock_guard lock(writeMutex_);
  return inImmediateTransaction(*writer_, [&]() -> Expected<void> {
    if (Expected<void> inserted = writeRows(request.inserts, true, request.resolveConflict, encoded.inserts); !inserted)
      return inserted;
    if (Expected<void> updated = writeRows(request.updates, false, request.resolveConflict, encoded.updates); !updated)
      return updated;
    if (Expected<void> joined = writeJoinChanges(request.joinChanges); !joined) return joined;
    for (const RowWrite& row : request.deletes)
      if (Expected<void> deleted = deleteRow(row, static_cast<bool>(request.resolveConflict)); !deleted) return deleted;
    return {};
  });
}

void PersistentStore::encodeAhead(SaveRequest& request) const {
  if (Expected<EncodedValues> encoded = encodedValuesOf(request)) request.encoded = std::move(*encoded);
}

Expected<PersistentStore::EncodedValues> PersistentStore::encodedValuesOf(const SaveRequest& request) const {
  Expected<std::vector<EncodedValue>> inserts = encodeTransformables(request.inserts);
  if (!inserts) return unexpected(inserts.error());
  Expected<std::vector<EncodedValue>> updates = encodeTransformables(request.updates);
  if (!updates) return unexpected(updates.error());
  return EncodedValues{std::move(*inserts), std::move(*updates)};
}

namespace {

Error conflictError(const std::string& objectName) {
  return Error::invalidArgument(
      fmt::format("{}: the object was changed or deleted in the store since it was read; the save is refused", objectName));
}

}  // namespace

// Rows of a few entities alternate: each entity's transformable attributes are listed once.
Expected<std::vector<PersistentStore::EncodedValue>> PersistentStore::encodeTransformables(
    const std::vector<RowWrite>& rows) const {
  std::vector<EncodedValue> encoded;
  std::size_t encodedBytes = 0;
  std::vector<std::pair<const EntityDescription*, std::vector<const AttributeDescription*>>> transformables;
  std::size_t current = 0;
  for (std::size_t index = 0; index < rows.size() && encodedBytes < largestEncodedAhead; ++index) {
    const RowWrite& row = rows[index];
    if (current == transformables.size() || transformables[current].first != row.entity) {
      current = std::ranges::find(transformables, row.entity, &decltype(transformables)::value_type::first) -
                transformables.begin();
      if (current == transformables.size()) {
        const StoreSchema::EntityMapping& mapping = schema_.mapping(*row.entity);
        std::vector<const AttributeDescription*> attributes;
        for (const AttributeDescription* attribute : row.entity->attributes())
          if (attribute->attributeType() == AttributeType::transformable &&
              !mapping.attributeColumns[attribute->index()].empty())
            attributes.push_back(attribute);
        transformables.emplace_back(row.entity, std::move(attributes));
      }
    }
    for (const AttributeDescription* attribute : transformables[current].second) {
      if (!writesProperty(row, false, attribute->index())) continue;
      const auto* value = std::get_if<std::any>(&row.attributes[attribute->index()]);
      if (value == nullptr) continue;  // nil, or a value bindAttribute refuses
      Expected<Data> bytes = encodeTransformable(*attribute, *value);
      if (!bytes)
        return unexpected(
            bytes.error().withContext(ManagedObjectID(identifier(), *row.entity, row.primaryKey).uriRepresentation()));
      encodedBytes += bytes->size();
      encoded.push_back({index, attribute->index(), std::move(*bytes)});
    }
  }
  return encoded;
}

Expected<void> PersistentStore::writeRows(const std::vector<RowWrite>& rows, bool inserting,
                                          const ConflictResolver& resolver, std::span<const EncodedValue> encoded) {
  // Rows of a few entities alternate (containers and their children): each statement is looked up
  // once.
  using Statement = std::pair<const std::string*, SqliteStatement>;
  std::vector<Statement> statements;
  std::size_t current = 0;
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const RowWrite& row = rows[index];
    const std::string& sql = inserting ? schema_.mapping(*row.entity).insertSql : updateSqlFor(row);
    if (current == statements.size() || statements[current].first != &sql) {
      current = std::ranges::find(statements, &sql, &Statement::first) - statements.begin();
      if (current == statements.size()) {
        Expected<SqliteStatement> next = writer_->statement(sql);
        if (!next) return unexpected(next.error());
        statements.emplace_back(&sql, std::move(*next));
      }
    }
    std::size_t encodedCount = 0;
    while (encodedCount < encoded.size() && encoded[encodedCount].row == index) ++encodedCount;
    Expected<bool> written = writeRow(statements[current].second, row, inserting, encoded.first(encodedCount));
    encoded = encoded.subspan(encodedCount);
    if (!written) return unexpected(written.error());
    if (*written) continue;
    if (Expected<void> resolved = resolveConflict(row, resolver); !resolved) return resolved;
  }
  return {};
}

// Invariant 2: the stored row is read inside the write transaction, so nobody changes it again
// before the merged values are written at its version.
Expected<void> PersistentStore::resolveConflict(const RowWrite& row, const ConflictResolver& resolver) {
  std::string objectName = ManagedObjectID(identifier(), *row.entity, row.primaryKey).uriRepresentation();
  if (!resolver) return unexpected(conflictError(objectName));
  Expected<std::optional<Row>> stored = fetchRowOn(*writer_, *row.entity, row.primaryKey);
  if (!stored) return unexpected(stored.error());
  if (!stored->has_value())
    return unexpected(Error::notFound(fmt::format("{}: the object was deleted from the store since it was read; "
                                                  "the save is refused", objectName)));
  Expected<const ResolvedRow*> resolved = resolver(row, **stored);
  if (!resolved) return unexpected(resolved.error());
  RowWrite merged{row.entity, row.primaryKey, (*resolved)->version, (*stored)->version, (*resolved)->attributes,
                  (*resolved)->toOneKeys};
  Expected<bool> written = writeRow(merged, false);
  if (!written) return unexpected(written.error());
  if (!*written) return unexpected(conflictError(objectName));
  return {};
}

// Keyed by the entity's name and a digit per column, 1 where the row writes it.
const std::string& PersistentStore::updateSqlFor(const RowWrite& row) {
  const StoreSchema::EntityMapping& mapping = schema_.mapping(*row.entity);
  if (row.changed == nullptr) return mapping.updateSql;
  const std::size_t attributeCount = row.entity->attributes().size();
  std::vector<std::pair<const std::string*, std::size_t>> columns;  // with their properties
  for (const AttributeDescription* attribute : row.entity->attributes())
    columns.emplace_back(&mapping.attributeColumns[attribute->index()], attribute->index());
  for (const RelationshipDescription* relationship : row.entity->relationships())
    columns.emplace_back(&mapping.toOneColumns[relationship->index()], attributeCount + relationship->index());
  std::string key = row.entity->name();
  key += '\0';
  for (const auto& [column, property] : columns)
    if (!column->empty()) key += row.changed->test(property) ? '1' : '0';
  if (key.find('0', row.entity->name().size() + 1) == std::string::npos) return mapping.updateSql;
  auto [found, isNew] = partialUpdateSql_.try_emplace(std::move(key));
  if (!isNew) return found->second;
  std::string updates = "\"_version\" = ?2";
  int parameter = 4;
  for (const auto& [column, property] : columns)
    if (!column->empty() && row.changed->test(property)) updates += fmt::format(", {} = ?{}", *column, parameter++);
  found->second = fmt::format(R"(UPDATE {} SET {} WHERE "_pk" = ?1 AND "_version" = ?3)", mapping.table, updates);
  return found->second;
}

// Invariant 2 for updates: the WHERE clause names the version the row was read at.
Expected<bool> PersistentStore::writeRow(const RowWrite& row, bool inserting) {
  const StoreSchema::EntityMapping& mapping = schema_.mapping(*row.entity);
  Expected<SqliteStatement> statement = writer_->statement(inserting ? mapping.insertSql : updateSqlFor(row));
  if (!statement) return unexpected(statement.error());
  return writeRow(*statement, row, inserting);
}

Expected<bool> PersistentStore::writeRow(SqliteStatement& statement, const RowWrite& row, bool inserting,
                                         std::span<const EncodedValue> encoded) {
  struct ResetAtEnd {
    SqliteStatement& statement;
    ~ResetAtEnd() { statement.reset(); }
  } resetAtEnd{statement};
  const StoreSchema::EntityMapping& mapping = schema_.mapping(*row.entity);
  auto objectName = [&] { return ManagedObjectID(identifier(), *row.entity, row.primaryKey).uriRepresentation(); };
  statement.bindInteger(1, row.primaryKey);
  statement.bindInteger(2, row.version);
  if (inserting)
    statement.bindTextWithoutCopy(3, row.entity->name());
  else
    statement.bindInteger(3, row.expectedVersion);
  int parameter = 4;
  for (const AttributeDescription* attribute : row.entity->attributes()) {
    if (mapping.attributeColumns[attribute->index()].empty() || !writesProperty(row, inserting, attribute->index()))
      continue;
    if (!encoded.empty() && encoded.front().attribute == attribute->index()) {
      statement.bindBlobWithoutCopy(parameter++, encoded.front().bytes);
      encoded = encoded.subspan(1);
      continue;
    }
    Expected<void> bound = bindAttribute(statement, parameter++, *attribute, row.attributes[attribute->index()]);
    if (!bound) return unexpected(bound.error().withContext(objectName()));
  }
  const std::size_t attributeCount = row.entity->attributes().size();
  for (const RelationshipDescription* relationship : row.entity->relationships()) {
    if (mapping.toOneColumns[relationship->index()].empty() ||
        !writesProperty(row, inserting, attributeCount + relationship->index()))
      continue;
    std::int64_t key = row.toOneKeys[relationship->index()];
    if (key == 0)
      statement.bindNull(parameter++);
    else
      statement.bindInteger(parameter++, key);
  }
  if (Expected<void> ran = statement.run(); !ran) return unexpected(ran.error().withContext(objectName()));
  return inserting || statement.changes() > 0;
}

// Join rows go with the row (ON DELETE CASCADE); foreign keys that pointed at it become NULL.
Expected<void> PersistentStore::deleteRow(const RowWrite& row, bool anyVersion) {
  const StoreSchema::EntityMapping& mapping = schema_.mapping(*row.entity);
  Expected<SqliteStatement> statement = writer_->statement(anyVersion ? mapping.deleteAnyVersionSql : mapping.deleteSql);
  if (!statement) return unexpected(statement.error());
  statement->bindInteger(1, row.primaryKey);
  if (!anyVersion) statement->bindInteger(2, row.expectedVersion);
  std::string objectName = ManagedObjectID(identifier(), *row.entity, row.primaryKey).uriRepresentation();
  if (Expected<void> ran = statement->run(); !ran) return unexpected(ran.error().withContext(objectName));
  if (!anyVersion && statement->changes() == 0) return unexpected(conflictError(objectName));
  return {};
}

// Changes come grouped by relationship (a context keeps them sorted): the statement is looked up
// once per run of changes of one relationship and direction.
Expected<void> PersistentStore::writeJoinChanges(std::span<const JoinChange> changes) {
  std::optional<SqliteStatement> statement;
  const JoinChange* previous = nullptr;
  for (const JoinChange& change : changes) {
    if (previous == nullptr || previous->relationship != change.relationship || previous->linked != change.linked) {
      statement.reset();
      const StoreSchema::JoinMapping& join = schema_.join(*change.relationship);
      Expected<SqliteStatement> next = writer_->statement(change.linked ? join.linkSql : join.unlinkSql);
      if (!next) return unexpected(next.error());
      statement.emplace(std::move(*next));
    }
    previous = &change;
    statement->bindInteger(1, change.ownerKey);
    statement->bindInteger(2, change.memberKey);
    Expected<void> ran = statement->run();
    statement->reset();
    if (!ran) return ran;
  }
  return {};
}

// ---- bulk insertion

Expected<std::vector<std::int64_t>> PersistentStore::insertRows(const EntityDescription& entity, std::size_t count,
                                                                const RowFill& fill) {
  if (isReadOnly())
    return unexpected(Error::unsupported(fmt::format("{}: the store is read-only; no object can be inserted", path().string())));
  if (count == 0) return std::vector<std::int64_t>();
  if (count > largestBulkInsert)
    return unexpected(Error::limitExceeded(fmt::format("{}: {} rows are too many for one bulk insert", path().string(), count)));
  std::lock_guard lock(writeMutex_);
  Expected<KeyBlock> keys = reserveKeyBlock(entity.rootEntity(), static_cast<std::int64_t>(count));
  if (!keys) return unexpected(keys.error());
  std::vector<std::int64_t> inserted;
  inserted.reserve(count);
  BulkObjectValues row(entity);
  Expected<void> written = inImmediateTransaction(*writer_, [&]() -> Expected<void> {
    Expected<SqliteStatement> insert = writer_->statement(schema_.mapping(entity).insertSql);
    if (!insert) return unexpected(insert.error());
    for (std::size_t index = 0; index < count; ++index) {
      row.reset();
      if (Expected<void> filled = fill(index, row); !filled) return filled;
      const std::int64_t key = keys->next + static_cast<std::int64_t>(index);
      Expected<bool> done = writeRow(*insert, RowWrite{&entity, key, 1, 0, row.attributes(), row.toOneKeys()}, true);
      if (!done) return unexpected(done.error());
      for (const BulkObjectValues::Member& member : row.members()) {
        const JoinChange change{member.relationship, key, member.object.primaryKey(), true};
        if (Expected<void> joined = writeJoinChanges(std::span(&change, 1)); !joined) return joined;
      }
      inserted.push_back(key);
    }
    return {};
  });
  if (!written) return unexpected(written.error());
  return inserted;
}

// ---- batch deletion

Expected<std::vector<ManagedObjectID>> PersistentStore::batchDelete(std::span<const ManagedObjectID> ids) {
  if (isReadOnly()) return unexpected(Error::unsupported(fmt::format("{}: the store is read-only", path().string())));
  std::map<const EntityDescription*, std::vector<RequestedRow>> requestedByTree;
  for (const ManagedObjectID& id : ids) {
    if (id.storeIdentifier() != identifier() || model_->entity(id.entity().name()) != &id.entity())
      return unexpected(Error::invalidArgument(
          fmt::format("{}: the object is not one of the store {}; nothing was deleted", id.uriRepresentation(), path().string())));
    requestedByTree[&id.entity().rootEntity()].emplace_back(id.primaryKey(), &id.entity());
  }
  std::map<const EntityDescription*, std::vector<RequestedRow>> deletedByTree;
  if (!ids.empty()) {
    std::lock_guard lock(writeMutex_);
    // Every reference the model makes to a doomed row is cleared by hand before the rows go, so the
    // schema's per-row foreign key actions would only search for what is already gone (a third of a
    // slice). A table the model does not know may refer to the rows too: then the foreign keys stay
    // on and refuse the deletion rather than leave its references dangling.
    Expected<bool> foreign = hasForeignReferences();
    if (!foreign) return unexpected(foreign.error());
    const bool skipsForeignKeyActions = !*foreign;
    if (skipsForeignKeyActions)
      if (Expected<void> off = writer_->execute("PRAGMA foreign_keys = OFF"); !off) return unexpected(off.error());
    Expected<void> deleted = inImmediateTransaction(*writer_, [&]() -> Expected<void> {
      if (batchDeleteCheck_)
        if (Expected<void> allowed = batchDeleteCheck_(ids); !allowed) return allowed;
      for (const auto& [root, requested] : requestedByTree)
        if (Expected<void> done = deleteRowsOfTree(*root, requested, deletedByTree[root]); !done) return done;
      return {};
    });
    Expected<void> on = skipsForeignKeyActions ? writer_->execute("PRAGMA foreign_keys = ON") : Expected<void>();
    if (!deleted) return unexpected(deleted.error());
    if (!on) return unexpected(on.error());
  }
  std::vector<ManagedObjectID> answer;
  answer.reserve(ids.size());
  for (const ManagedObjectID& id : ids) {
    auto& deletedOfTree = deletedByTree[&id.entity().rootEntity()];  // by key
    auto found = std::ranges::lower_bound(deletedOfTree, id.primaryKey(), {}, &RequestedRow::first);
    if (found == deletedOfTree.end() || found->first != id.primaryKey() || found->second == nullptr) continue;
    answer.emplace_back(identifier(), *found->second, id.primaryKey());
    found->second = nullptr;  // answered once
  }
  return answer;
}

// Whether a table outside the model holds a foreign key. Asked on the writer, under its lock; the
// tables are searched again only when the file's schema changed (any connection's change of a table
// or index moves the schema version), since a search costs more than a slice's other statements.
Expected<bool> PersistentStore::hasForeignReferences() {
  Expected<SqliteStatement> version = writer_->statement("PRAGMA schema_version");
  if (!version) return unexpected(version.error());
  Expected<bool> read = version->step();
  if (!read) return unexpected(read.error());
  const std::int64_t schemaVersion = *read ? version->integerColumn(0) : -1;
  version->reset();
  if (foreignReferences_ && foreignReferences_->schemaVersion == schemaVersion) return foreignReferences_->found;
  Expected<SqliteStatement> select = writer_->statement(
      R"(SELECT 1 FROM "sqlite_master" AS m JOIN pragma_foreign_key_list(m."name") AS f WHERE m."type" = 'table' AND )"
      R"(m."name" NOT IN (SELECT "value" FROM json_each(?1)) LIMIT 1)");
  if (!select) return unexpected(select.error());
  select->bindText(1, jsonTableNames(schema_));
  Expected<bool> found = select->step();
  if (!found) return found;
  if (schemaVersion >= 0) foreignReferences_ = ForeignReferences{schemaVersion, *found};
  return found;
}

// The rows are read first, so that only rows of the entity each ID names are deleted and what refers
// to them is cleared before they go (the schema's ON DELETE actions then find nothing left to do).
// Keys that lie close together, as the slices of a fetch do, are read as one range; when every row
// of the range is to go, the statements run over the range, which spares SQLite a search per key in
// every table and index they touch.
Expected<void> PersistentStore::deleteRowsOfTree(const EntityDescription& root, std::vector<RequestedRow> requested,
                                                 std::vector<RequestedRow>& deleted) {
  deleted.clear();  // of an attempt of the transaction that was given up
  std::ranges::stable_sort(requested, {}, &RequestedRow::first);
  auto repeated = std::ranges::unique(requested, {}, &RequestedRow::first);  // the first entity named wins
  requested.erase(repeated.begin(), repeated.end());
  const std::int64_t low = requested.front().first;
  const std::int64_t high = requested.back().first;
  const bool readsRange = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) < 2 * requested.size();
  Expected<SqliteStatement> select = writer_->statement(
      readsRange ? schema_.batchDeletionOfRange(root).selectSql : schema_.batchDeletion(root).selectSql);
  if (!select) return unexpected(select.error());
  if (readsRange) {
    select->bindInteger(1, low);
    select->bindInteger(2, high);
  } else {
    std::vector<std::int64_t> keys;
    keys.reserve(requested.size());
    for (const RequestedRow& row : requested) keys.push_back(row.first);
    select->bindText(1, jsonKeyArray(keys));
  }
  bool wholeRange = readsRange;  // every row from low to high is to go
  std::vector<std::int64_t> doomed;
  std::string lastEntityName;  // rows of a slice are mostly of one entity: looked up once
  const EntityDescription* lastEntity = nullptr;
  for (;;) {
    Expected<bool> row = select->step();
    if (!row) return unexpected(row.error());
    if (!*row) break;
    std::int64_t key = select->integerColumn(0);
    auto asked = std::ranges::lower_bound(requested, key, {}, &RequestedRow::first);
    if (const std::string_view name = select->textColumn(1); lastEntity == nullptr || name != lastEntityName) {
      lastEntity = entityNamed(name);
      lastEntityName = name;
    }
    const EntityDescription* exact = lastEntity;
    if (asked == requested.end() || asked->first != key || exact == nullptr || !exact->isKindOfEntity(*asked->second)) {
      wholeRange = false;
      continue;
    }
    deleted.emplace_back(key, exact);
    doomed.push_back(key);
  }
  select->reset();
  if (doomed.empty()) return {};
  std::ranges::sort(deleted, {}, &RequestedRow::first);
  if (wholeRange) {
    const StoreSchema::BatchDeletion& sql = schema_.batchDeletionOfRange(root);
    for (const std::string& clear : sql.clearReferencesSql)
      if (Expected<void> cleared = runWithKeyRange(*writer_, clear, low, high); !cleared) return cleared;
    return runWithKeyRange(*writer_, sql.deleteSql, low, high);
  }
  const StoreSchema::BatchDeletion& sql = schema_.batchDeletion(root);
  std::string doomedKeys = jsonKeyArray(doomed);
  for (const std::string& clear : sql.clearReferencesSql)
    if (Expected<void> cleared = runWithKeys(*writer_, clear, doomedKeys); !cleared) return cleared;
  return runWithKeys(*writer_, sql.deleteSql, doomedKeys);
}

}  // namespace tessivane
