// StoreMetadataTable - the "_metadata" table of a store file: reading and writing its entries, and
// telling a store (or an empty database) from any other SQLite file.
//
// Each function runs on the connection it is given, in whatever transaction the caller holds.
#pragma once

#include "platform/core/Error.h"
#include "platform/store/StoreMetadata.h"

namespace tessivane {

class SqliteConnection;

// The storeUUID and modelVersion entries, and the signature of the tables the file holds (computed,
// not read: the "schemaSignature" entry is written for people only). An error naming the file when
// an entry is missing, not text or longer than any this program writes.
[[nodiscard]] Expected<StoreMetadata> readStoreMetadata(SqliteConnection& connection);
[[nodiscard]] Expected<void> writeStoreMetadata(SqliteConnection& connection, const StoreMetadata& metadata);
// True when the database holds a "_metadata" table.
[[nodiscard]] Expected<bool> hasStoreMetadataTable(SqliteConnection& connection);
// True when the database holds no table at all (a new or empty file).
[[nodiscard]] Expected<bool> isEmptyDatabase(SqliteConnection& connection);
// An error naming the file unless it is a store or an empty database; for a file that is neither,
// so that nothing is done to it.
[[nodiscard]] Expected<void> checkIsStoreOrEmpty(SqliteConnection& connection);

}  // namespace tessivane
