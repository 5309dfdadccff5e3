// PersistentStore - one SQLite store file: its schema, metadata, key blocks and the reads and writes
// that contexts ask of it.
//
// Thread-safe: one write connection (saves and key blocks; every transaction BEGIN IMMEDIATE, so a
// WAL reader never has to upgrade) behind a mutex, and a pool of read-only connections (faults and
// fetches): each read takes a connection of its own, so reads of several threads run at once, and
// each sees every commit made before it began. Several processes may open the same file; keys are
// unique across all of them.
//
// Invariants:
//   1. A save is one transaction: it is committed whole or rolled back whole.
//   2. An update or delete changes a row only at the version it was read at (an update raises that
//      version by one); a row found at another version goes to the request's conflict resolver
//      inside the same transaction, or fails the save when there is none.
//   3. A primary key is handed out once per file, whichever process asks; handing one out of the
//      block this store has reserved never waits for a save.
//   4. Every write is a short BEGIN IMMEDIATE transaction (a save, a key block, one batch deletion),
//      so other processes' writers wait on the busy policy at most that long.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/DerivedValueCache.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentStoreDescription.h"
#include "platform/store/PropertyBits.h"
#include "platform/store/PropertyValue.h"
#include "platform/store/StoreMetadata.h"
#include "platform/store/StoreCommitHistory.h"
#include "platform/store/StoreDerivedValue.h"
#include "platform/store/StoreSaveRequest.h"
#include "platform/store/StoreSchema.h"
#include "platform/store/StoredRow.h"

namespace tessivane {

class BulkObjectValues;
class LogCheckpointer;
class SqliteConnection;
class SqliteStatement;
class StoreVersionConnection;

class PersistentStore {
public:
  // A stored row, read by an object's fault.
  using Row = StoredRow;
  // Where the values of an entity's row lie among a statement's columns; -1 where a property has
  // no column.
  struct RowColumns {
    int version = -1;
    std::vector<int> attributes;  // by attribute index
    std::vector<int> toOnes;      // by relationship index
  };
  // The identity of a row: its exact entity and key.
  struct RowReference {
    const EntityDescription* entity;
    std::int64_t primaryKey;
  };
  using RowWrite = tessivane::RowWrite;
  using JoinChange = StoreSaveRequest::JoinChange;
  using ResolvedRow = tessivane::ResolvedRow;
  using ConflictResolver = StoreSaveRequest::ConflictResolver;
  using EncodedValue = StoreSaveRequest::EncodedValue;
  using EncodedValues = StoreSaveRequest::EncodedValues;
  using SaveRequest = StoreSaveRequest;

  // Opens (or, unless read-only, creates) the store. Errors name the file: a missing file opened
  // read-only, a folder, a file that is no SQLite database, truncated or no store of ours, a store
  // of another model version or schema (tables, indexes, any trigger or view), a store busy beyond
  // the busy policy. A refused file is left as it was. Opened for writing, a store gets the model's
  // attribute indexes (StoreSchema::attributeIndexes) and loses other ones.
  [[nodiscard]] static Expected<std::unique_ptr<PersistentStore>> open(std::shared_ptr<const ManagedObjectModel> model,
                                                                         const PersistentStoreDescription& description);
  // True while a PersistentStore of this process has the file at path open.
  static bool isOpenInThisProcess(const std::filesystem::path& path);
  ~PersistentStore();

  const Uuid& identifier() const { return metadata_.storeUUID; }
  const StoreMetadata& metadata() const { return metadata_; }
  const std::filesystem::path& path() const { return description_.url; }
  bool isReadOnly() const { return description_.readOnly; }
  const ManagedObjectModel& model() const { return *model_; }
  const StoreSchema& schema() const { return schema_; }

  // A new primary key for an object of entity (keys are per inheritance tree).
  [[nodiscard]] Expected<std::int64_t> reservePrimaryKey(const EntityDescription& entity);
  // The first of count (at least 1) consecutive new primary keys for objects of entity. Rows that a
  // save writes with consecutive keys go side by side into the table, where keys taken one at a
  // time by several threads at once would interleave with the rows other saves write later.
  [[nodiscard]] Expected<std::int64_t> reservePrimaryKeys(const EntityDescription& entity, std::int64_t count);
  // The row of an object of exactly entity; nullopt when there is none. A row whose stored values
  // hold largeRowBytes or more (a run's map) is kept as read, within largeRowBudget bytes together:
  // read again at the same row version, the kept values are answered without reading them again.
  static constexpr std::size_t largeRowBytes = std::size_t{64} << 10;
  static constexpr std::size_t largeRowBudget = std::size_t{64} << 20;
  [[nodiscard]] Expected<std::optional<Row>> fetchRow(const EntityDescription& entity, std::int64_t primaryKey);
  // Decodes the row of an object of exactly entity from a statement of the read connection (a fetch
  // that selects the rows' values with their keys), as a fault reads it: a value that cannot be read
  // is logged and read as nil; a row version out of range is an error.
  [[nodiscard]] Expected<Row> decodeRow(const EntityDescription& entity, std::int64_t primaryKey,
                                        const SqliteStatement& statement, const RowColumns& columns) const;
  // The rows of objects of exactly entity among keys, read in one statement; keys without such a row
  // are left out.
  [[nodiscard]] Expected<std::vector<Row>> fetchRows(const EntityDescription& entity, const std::vector<std::int64_t>& keys);
  // The exact entity of the row with key in entity's tree; nullopt when there is none.
  [[nodiscard]] Expected<std::optional<const EntityDescription*>> entityOfRow(const EntityDescription& entity,
                                                                             std::int64_t primaryKey);
  // The rows of entity (and of its sub-entities), in key order.
  [[nodiscard]] Expected<std::vector<RowReference>> fetchRowReferences(const EntityDescription& entity,
                                                                       bool includesSubentities);
  // The destinations of a to-many relationship of the object with ownerKey, in key order.
  [[nodiscard]] Expected<std::vector<RowReference>> fetchDestinations(const RelationshipDescription& relationship,
                                                                      std::int64_t ownerKey);
  // The destinations of the same relationship for many owners at once, in one query: each with its
  // owner's key, by owner, then key.
  struct OwnedReference {
    std::int64_t ownerKey;
    RowReference destination;
  };
  [[nodiscard]] Expected<std::vector<OwnedReference>> fetchDestinationsOfOwners(const RelationshipDescription& relationship,
                                                                                const std::vector<std::int64_t>& ownerKeys);
  // A value computed from the stored rows of root's inheritance tree alone (with the to-many
  // members of its objects), never from a context's unsaved changes: the one kept under key while
  // nothing committed to the file since it was computed can have changed what it read (this
  // process's saves that wrote other trees and its key reservations change none, nor, for a value
  // that read rows only, those that changed only the tree's to-many members; a commit of another
  // process may change any); otherwise what derive answers, kept for the contexts
  // that ask next. derive runs with no lock of the store held (it may fetch through a context of
  // this store); values derived side by side are equally current. Kept values hold at most
  // derivedValueBudget bytes together.
  using DerivedValue = StoreDerivedValue;
  static constexpr std::size_t derivedValueBudget = std::size_t{64} << 20;
  [[nodiscard]] Expected<std::shared_ptr<const void>> derivedValue(const EntityDescription& root, const std::string& key,
                                                                   const std::function<Expected<DerivedValue>()>& derive);
  // Runs a read-only query made by the store layer (identifiers from the schema, every value bound by
  // bind) on the read connection, handing each row to onRow; an error from onRow stops the query.
  [[nodiscard]] Expected<void> query(std::string_view sql, const std::function<void(SqliteStatement&)>& bind,
                                     const std::function<Expected<void>(const SqliteStatement&)>& onRow);
  // The bulk path for imports: count new rows of exactly entity, each filled in by fill (starting
  // from the attribute defaults), written in one transaction through one prepared statement (and
  // their many-to-many members as join rows), with their keys reserved in one block (invariant 3). Answers the keys in row order. An error of fill
  // or of a write fails the whole insert: nothing of it stays in the store. fill runs inside the
  // write transaction: it must not write to this store.
  using RowFill = std::function<Expected<void>(std::size_t index, BulkObjectValues& row)>;
  [[nodiscard]] Expected<std::vector<std::int64_t>> insertRows(const EntityDescription& entity, std::size_t count,
                                                               const RowFill& fill);
  // Writes everything in one transaction (invariant 1).
  [[nodiscard]] Expected<void> save(const SaveRequest& request);
  // Encodes the request's transformable values now, on the calling thread, so that the thread that
  // saves it only writes. A value that cannot be encoded leaves the request as it was: save()
  // meets it again and reports it.
  void encodeAhead(SaveRequest& request) const;
  // Deletes the rows of ids in one transaction, without reading objects or applying delete rules:
  // join rows of the deleted rows go, and foreign keys that held their keys become NULL (those rows'
  // versions rise, so a context that saves one of them meets its merge policy). An ID whose row is
  // gone, or is not of the ID's entity (or a sub-entity), is passed over. Answers the IDs deleted,
  // in the order given, each once, with the entity of its row. An ID of another store is an error
  // and nothing is deleted. Callers keep transactions short by passing slices (e.g. 1,000 IDs).
  [[nodiscard]] Expected<std::vector<ManagedObjectID>> batchDelete(std::span<const ManagedObjectID> ids);

  // Consulted before every read (rows of faults, fetches, counts, to-many members, the data version);
  // an error it answers fails that read as a failing connection would. Tests set one to make reads
  // fail (support/store/FailingStoreReads.h); an empty check removes it. It runs under a lock of its
  // own, one call at a time.
  using ReadCheck = std::function<Expected<void>()>;
  void setReadCheck(ReadCheck check);

  // Consulted inside every batch deletion's write transaction, before its rows go, with the IDs
  // asked for; an error it answers fails that batch deletion, which is rolled back. Tests set one
  // to make batch deletions fail, or to hold one inside its transaction while another connection
  // reads; an empty check removes it. It runs under the write lock.
  using BatchDeleteCheck = std::function<Expected<void>(std::span<const ManagedObjectID> ids)>;
  void setBatchDeleteCheck(BatchDeleteCheck check);

  // Consulted inside every save's write transaction, before its rows are written; an error it
  // answers fails that save, which is rolled back, as a full disk would. Tests set one to make
  // saves fail; an empty check removes it. It runs under the write lock.
  using SaveCheck = std::function<Expected<void>(const SaveRequest& request)>;
  void setSaveCheck(SaveCheck check);

private:
  struct KeyBlock {
    std::int64_t next = 0;
    std::int64_t end = 0;
    std::int64_t size = 0;
  };
  // The block an entity tree's keys come from, and the one reserved to follow it (tried once per
  // block).
  struct KeyBlocks {
    KeyBlock current;
    std::optional<KeyBlock> spare;
    bool spareTried = false;
  };

  PersistentStore(std::shared_ptr<const ManagedObjectModel> model, PersistentStoreDescription description);
  [[nodiscard]] Expected<void> openForWriting();
  [[nodiscard]] Expected<void> useWriteAheadLog();
  // Has the log copied into the file once it holds checkpointPages, on logCheckpointer_'s thread.
  void copyLogAsItGrows();
  [[nodiscard]] Expected<void> openForReading();
  [[nodiscard]] Expected<void> prepareSchema();
  [[nodiscard]] Expected<void> createSchema();
  [[nodiscard]] Expected<void> updateAttributeIndexes();
  // Reads the metadata of a file that is a store, and refuses it unless it matches the model.
  [[nodiscard]] Expected<void> checkExistingStore(SqliteConnection& connection);
  [[nodiscard]] Expected<KeyBlock> reserveKeyBlock(const EntityDescription& root, std::int64_t size);
  [[nodiscard]] Expected<std::int64_t> readKeyCounter(SqliteConnection& connection, const EntityDescription& root,
                                                      std::int64_t size);
  [[nodiscard]] Expected<EncodedValues> encodedValuesOf(const SaveRequest& request) const;
  // The encoded transformables of rows (of the first rows, up to a byte budget), in row and attribute
  // order. An error names the object.
  [[nodiscard]] Expected<std::vector<EncodedValue>> encodeTransformables(const std::vector<RowWrite>& rows) const;
  // encoded: encodeTransformables(rows).
  [[nodiscard]] Expected<void> writeRows(const std::vector<RowWrite>& rows, bool inserting,
                                         const ConflictResolver& resolver, std::span<const EncodedValue> encoded);
  [[nodiscard]] Expected<bool> writeRow(const RowWrite& row, bool inserting);  // false: version conflict
  // Whether row writes property (an attribute's index, or the attribute count plus a relationship's).
  static bool writesProperty(const RowWrite& row, bool inserting, std::size_t property) {
    return inserting || row.changed == nullptr || row.changed->test(property);
  }
  // The statement that updates the columns row writes: the entity's full update when it writes all.
  const std::string& updateSqlFor(const RowWrite& row);
  // The same with the statement of the row's entity (insertSql or updateSql), which it leaves reset,
  // and the row's encoded transformables (those not among them are encoded here).
  [[nodiscard]] Expected<bool> writeRow(SqliteStatement& statement, const RowWrite& row, bool inserting,
                                        std::span<const EncodedValue> encoded = {});
  [[nodiscard]] Expected<void> resolveConflict(const RowWrite& row, const ConflictResolver& resolver);
  [[nodiscard]] Expected<void> deleteRow(const RowWrite& row, bool anyVersion);
  // keepsLarge: a row of largeRowBytes or more is kept (on read connections only: the writer may
  // read inside a transaction that is rolled back).
  [[nodiscard]] Expected<std::optional<Row>> fetchRowOn(SqliteConnection& connection, const EntityDescription& entity,
                                                        std::int64_t primaryKey, bool keepsLarge = false);
  // fetchRow on connection, and fetchRows one row at a time on it.
  [[nodiscard]] Expected<std::optional<Row>> fetchRowKeepingLarge(SqliteConnection& connection,
                                                                  const EntityDescription& entity,
                                                                  std::int64_t primaryKey);
  [[nodiscard]] Expected<std::vector<Row>> fetchRowsKeepingLarge(SqliteConnection& connection,
                                                                 const EntityDescription& entity,
                                                                 std::vector<std::int64_t> keys);
  // True once a row of entity of largeRowBytes or more was read.
  bool hasLargeRows(const EntityDescription& entity);
  // The kept row of entity with primaryKey when the row is still at the version it was kept at;
  // nullopt when none is kept for it or it changed (the caller reads it).
  [[nodiscard]] Expected<std::optional<Row>> keptLargeRow(SqliteConnection& connection, const EntityDescription& entity,
                                                          std::int64_t primaryKey);
  [[nodiscard]] Expected<void> writeJoinChanges(std::span<const JoinChange> changes);
  // The row in the columns of selectSql, from firstColumn on (selectManySql: 1).
  [[nodiscard]] Expected<Row> readRow(const EntityDescription& entity, std::int64_t primaryKey,
                                      const SqliteStatement& statement, int firstColumn = 0) const;
  [[nodiscard]] Expected<bool> hasForeignReferences();
  // A key and the entity of a row: the entity an ID names, or the one a deleted row had.
  using RequestedRow = std::pair<std::int64_t, const EntityDescription*>;
  // Within batchDelete's transaction: deletes the rows of keys in root's table, recording each
  // deleted row's entity in deleted (by key). Requires: requested is not empty.
  [[nodiscard]] Expected<void> deleteRowsOfTree(const EntityDescription& root, std::vector<RequestedRow> requested,
                                                std::vector<RequestedRow>& deleted);
  const EntityDescription* entityNamed(std::string_view name) const;
  [[nodiscard]] Expected<void> checkRead();
  // A read connection of the pool, held by one read and given back when it goes.
  struct ReadConnectionReturn {
    PersistentStore* store;
    void operator()(SqliteConnection* connection) const;
  };
  using ReadConnection = std::unique_ptr<SqliteConnection, ReadConnectionReturn>;
  [[nodiscard]] Expected<ReadConnection> takeReadConnection();
  // Moves whenever another connection commits to the file (this store's writer included).
  [[nodiscard]] Expected<std::int64_t> dataVersion();
  // Runs a write of the writer (under writeMutex_) so that the file's commit history notes what it
  // committed: roots, the trees it writes (none: it may write any).
  [[nodiscard]] Expected<void> writeNotingTrees(const std::optional<WrittenTrees>& trees,
                                                const std::function<Expected<void>()>& write);
  [[nodiscard]] Expected<void> writeSaveRequest(const SaveRequest& request, const EncodedValues& encoded);

  std::shared_ptr<const ManagedObjectModel> model_;
  PersistentStoreDescription description_;
  StoreSchema schema_;
  StoreMetadata metadata_;

  std::mutex writeMutex_;  // guards writer_, batchDeleteCheck_, saveCheck_ and foreignReferences_
  std::unique_ptr<SqliteConnection> writer_;
  std::uint64_t writerCommits_ = 0;  // counted as they reach the log
  BatchDeleteCheck batchDeleteCheck_;
  SaveCheck saveCheck_;
  // hasForeignReferences' last answer, and the schema version it was found at.
  struct ForeignReferences {
    std::int64_t schemaVersion = 0;
    bool found = false;
  };
  std::optional<ForeignReferences> foreignReferences_;
  // Copies the log the writer commits to (declared after writer_ and writeMutex_: goes before them).
  std::unique_ptr<LogCheckpointer> logCheckpointer_;
  // Keys are handed out of a reserved block without the writer, so that inserting objects does not
  // wait for another context's save; a refill takes writeMutex_ (after this one), and a store that
  // inserts in volume reserves its next block early, when the writer is free.
  // The updates of some of an entity's columns, by entity and columns (used under writeMutex_).
  std::unordered_map<std::string, std::string> partialUpdateSql_;
  std::mutex keyMutex_;  // guards keyBlocks_
  std::unordered_map<const EntityDescription*, KeyBlocks> keyBlocks_;

  std::mutex readCheckMutex_;  // guards readCheck_, and is held while it runs
  ReadCheck readCheck_;
  std::mutex idleReadersMutex_;  // guards idleReaders_
  std::vector<std::unique_ptr<SqliteConnection>> idleReaders_;
  // The connection whose data version tells of other connections' commits, shared with the other
  // stores of the file in this process; a writable store also reserves its key blocks on it.
  std::shared_ptr<StoreVersionConnection> versionConnection_;

  DerivedValueCache derivedValues_{derivedValueBudget};
  // Rows of largeRowBytes or more, by row version (a save raises it); the entities that had one are
  // the only ones whose reads look here first.
  DerivedValueCache largeRows_{largeRowBudget};
  std::mutex largeRowEntitiesMutex_;  // guards largeRowEntities_
  std::unordered_set<const EntityDescription*> largeRowEntities_;

  std::optional<std::pair<std::uint64_t, std::uint64_t>> fileIdentity_;  // device and inode, while open
};

}  // namespace tessivane
