// StoreMetadataTable - the "_metadata" table of a store file.
#include "platform/store/StoreMetadataTable.h"

#include <fmt/format.h>

#include <optional>
#include <string_view>
#include <utility>

#include "platform/core/PeerText.h"
#include "platform/store/SqliteConnection.h"
#include "platform/store/StoredSchema.h"

namespace tessivane {
namespace {

// Tells a store from other SQLite files by counting entries in sqlite_master, and reads and writes
// the rows that hold its identity. countOf runs the counting queries, and checkIsStoreOrEmpty
// combines two of them. Reading takes two values from the table and works out the signature from
// the file's schema, while writing stores all three. A failure of the connection or of a statement
// ends the function and is handed to the caller.
Expected<std::int64_t> countOf(SqliteConnection& connection, std::string_view sql, std::string_view parameter) {
  Expected<SqliteStatement> statement = connection.statement(sql);
  if (!statement) return unexpected(statement.error());
  // The query of isEmptyDatabase has no ?1, so nothing is bound for it.
  if (!parameter.empty()) statement->bindText(1, parameter);
  Expected<bool> row = statement->step();
  if (!row) return unexpected(row.error());
  // The row is read without testing *row because count(*) without grouping answers exactly one;
  // sql must keep that form.
  return statement->integerColumn(0);
}

// Longer than any entry this program writes (a UUID, a version such as "5.0", a signature).
constexpr std::size_t maxEntryLength = 256;

Error notAStore(const SqliteConnection& connection) {
  return Error::malformedInput(fmt::format("{}: an SQLite file, but not a store", connection.path().string()));
}

}  // namespace

// The entries are checked before they are trusted: text, and short.
Expected<StoreMetadata> readStoreMetadata(SqliteConnection& connection) {
  Expected<SqliteStatement> statement =
      connection.statement(R"(SELECT "key", "value" FROM "_metadata" WHERE "key" IN ('storeUUID', 'modelVersion'))");
  if (!statement) return unexpected(statement.error());
  StoreMetadata metadata;
  std::optional<Uuid> uuid;
  for (;;) {
    Expected<bool> row = statement->step();
    if (!row) return unexpected(row.error());
    if (!*row) break;
    std::string_view key = statement->textColumn(0);
    std::string_view value = statement->textColumn(1);
    // size() counts bytes: a value of 256 passes and one of 257 is refused. The check stands
    // before the assignments below, so a refused value does not reach metadata.
    if (!statement->isText(1) || value.size() > maxEntryLength)
      return unexpected(Error::malformedInput(fmt::format("{}: not a store or damaged: the metadata entry {} holds {}",
                                                          connection.path().string(), key, quotedPeerText(value))));
    if (key == "storeUUID") uuid = Uuid::fromString(value);
    if (key == "modelVersion") metadata.modelVersion = value;
  }
  // The loop does not count rows; a missing entry shows by uuid or modelVersion still being as it
  // began. A stored but empty model version is refused in the same way.
  if (!uuid || metadata.modelVersion.empty())
    return unexpected(
        Error::malformedInput(fmt::format("{}: the store's metadata is incomplete", connection.path().string())));
  metadata.storeUUID = *uuid;
  Expected<StoredSchema> schema = StoredSchema::read(connection);
  if (!schema) return unexpected(schema.error());
  // StoreFile compares this with the signature of the StoreSchema made for a model, so both must
  // be worked out in the same way or matching stores would be refused.
  metadata.schemaSignature = schema->signature();
  return metadata;
}

Expected<void> writeStoreMetadata(SqliteConnection& connection, const StoreMetadata& metadata) {
  const std::pair<std::string_view, std::string> entries[] = {{"storeUUID", metadata.storeUUID.string()},
                                                              {"modelVersion", metadata.modelVersion},
                                                              {"schemaSignature", metadata.schemaSignature}};
  for (const auto& [key, value] : entries) {
    // The statement is asked for anew on each pass; the one before was reset by its destructor at
    // the end of its pass, which leaves it ready to be used again.
    Expected<SqliteStatement> insert =
        connection.statement(R"(INSERT OR REPLACE INTO "_metadata" ("key", "value") VALUES (?1, ?2))");
    if (!insert) return unexpected(insert.error());
    insert->bindText(1, key);
    insert->bindText(2, value);
    // Entries written before a failure stay written unless the caller rolls its transaction back.
    if (Expected<void> inserted = insert->run(); !inserted) return inserted;
  }
  return {};
}

Expected<bool> hasStoreMetadataTable(SqliteConnection& connection) {
  Expected<std::int64_t> tables = countOf(
      connection, R"(SELECT count(*) FROM "sqlite_master" WHERE "type" = 'table' AND "name" = ?1)", "_metadata");
  if (!tables) return unexpected(tables.error());
  return *tables > 0;
}

Expected<bool> isEmptyDatabase(SqliteConnection& connection) {
  // sqlite_master lists indexes, views and triggers as well as tables, so a database that holds
  // just a view is not empty either.
  Expected<std::int64_t> entries = countOf(connection, R"(SELECT count(*) FROM "sqlite_master")", "");
  if (!entries) return unexpected(entries.error());
  return *entries == 0;
}

Expected<void> checkIsStoreOrEmpty(SqliteConnection& connection) {
  Expected<bool> isStore = hasStoreMetadataTable(connection);
  if (!isStore) return unexpected(isStore.error());
  // Must come before the test for emptiness, which a store would fail because its own tables are
  // listed.
  if (*isStore) return {};
  Expected<bool> isEmpty = isEmptyDatabase(connection);
  if (!isEmpty) return unexpected(isEmpty.error());
  if (!*isEmpty) return unexpected(notAStore(connection));
  return {};
}

}  // namespace tessivane
