// StoredSchema - the tables, indexes, triggers and views a store file holds, as its "sqlite_master"
// lists them, and their comparison with what a model's schema makes. Whatever a file holds is
// compared, never run: a file is not trusted for being SQLite.
//
// SQLite's own tables and automatic indexes (names beginning "sqlite_") belong to SQLite and are
// passed over; a trigger or view is never passed over.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/StoreSchema.h"

namespace tessivane {

class SqliteConnection;

class StoredSchema {
public:
  [[nodiscard]] static Expected<StoredSchema> read(SqliteConnection& connection);

  // Equal to StoreSchema::signature() when the file holds exactly the schema's tables and indexes.
  std::string signature() const;

  // An error naming the file and the first difference: a trigger or view (no store holds one), a
  // table or index the model does not make, one made differently, or one missing.
  [[nodiscard]] Expected<void> checkMatches(const StoreSchema& schema, const std::filesystem::path& path,
                                            std::string_view modelVersion) const;

private:
  std::vector<StoreSchema::SchemaObject> objects_;
};

}  // namespace tessivane
