// PersistentStore - batch deletion by IDs: no cascades and no objects loaded; join rows and the
// foreign keys left pointing at deleted rows are cleaned in the same transaction.
#include "platform/store/PersistentStore.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "platform/core/Log.h"
#include "platform/store/BulkObjectValues.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/RowCodec.h"
#include "platform/store/SqliteConnection.h"
#include "platform/store/StoreStatements.h"

namespace tessivane {

using storestatements::inImmediateTransaction;
using storestatements::jsonKeyArray;
using storestatements::largestBulkInsert;

namespace {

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
