// StoredSchema - the tables, indexes, triggers and views a store file holds, as its "sqlite_master"
// lists them, and their comparison with what a model's schema makes. Whatever a file holds is
// compared, never run: a file is not trusted for being SQLite.
//
// SQLite's own tables and automatic indexes (names beginning "sqlite_") belong to SQLite and are
// passed over; a trigger or view is never passed over. Attribute indexes (named as
// StoreSchema::isAttributeIndexName says) belong to no model version: they are left out of the
// signature, a store may lack them or hold ones the model no longer declares, and they are brought
// in line when a store is opened for writing (attributeIndexChanges). One that is not made exactly
// as the store makes them (StoreSchema::isWellFormedAttributeIndex) is refused like any index the
// model does not make.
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

  // What makes a file's attribute indexes those of a schema: the names of the ones to drop (not the
  // schema's, or made differently) and the statements of the ones to make.
  struct AttributeIndexChanges {
    std::vector<std::string> dropNames;
    std::vector<std::string> createStatements;
  };

  // Equal to StoreSchema::signature() when the file holds exactly the schema's tables and indexes
  // (attribute indexes aside).
  std::string signature() const;

  // An error naming the file and the first difference: a trigger or view (no store holds one), a
  // table or index the model does not make, one made differently, or one missing.
  [[nodiscard]] Expected<void> checkMatches(const StoreSchema& schema, const std::filesystem::path& path,
                                            std::string_view modelVersion) const;

  AttributeIndexChanges attributeIndexChanges(const StoreSchema& schema) const;

private:
  std::vector<StoreSchema::SchemaObject> objects_;
};

}  // namespace tessivane
