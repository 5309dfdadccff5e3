// StoredSchema - the schema a store file holds, compared with a model's.
#include "platform/store/StoredSchema.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/PeerText.h"
#include "platform/store/SqliteConnection.h"

namespace tessivane {
namespace {

// Reads the objects a store file holds and compares them with what a model's schema makes. read()
// fills objects_, and the other methods only question that snapshot, so a changed file has to be
// read again. Objects are matched by type and name, and their SQL is compared as exact text.
// Attribute indexes are told by their name and take a path of their own in each comparison.
bool isTriggerOrView(const StoreSchema::SchemaObject& object) {
  return object.type == "trigger" || object.type == "view";
}

bool isAttributeIndex(const StoreSchema::SchemaObject& object) {
  return object.type == "index" && StoreSchema::isAttributeIndexName(object.name);
}

// "table \"Sample\"": the name as the file has it, quoted and cut short.
std::string describe(const StoreSchema::SchemaObject& object) {
  // The type is the file's own text too, so one outside the four known kinds is quoted like the
  // name.
  bool knownType = object.type == "table" || object.type == "index" || isTriggerOrView(object);
  return fmt::format("{} {}", knownType ? object.type : quotedPeerText(object.type), quotedPeerText(object.name));
}

}  // namespace

Expected<StoredSchema> StoredSchema::read(SqliteConnection& connection) {
  // The underscore is escaped because LIKE takes a bare one for any character and would also pass
  // over a table named "sqlitex1". The type test keeps triggers and views in the result whatever
  // their names, for checkMatches() to refuse.
  Expected<SqliteStatement> select =
      connection.statement(R"(SELECT "type", "name", "sql" FROM "sqlite_master" )"
                           R"(WHERE NOT ("type" IN ('table', 'index') AND "name" LIKE 'sqlite\_%' ESCAPE '\'))");
  if (!select) return unexpected(select.error());
  StoredSchema schema;
  for (;;) {
    Expected<bool> row = select->step();
    if (!row) return unexpected(row.error());
    if (!*row) return schema;
    schema.objects_.push_back(
        {std::string(select->textColumn(0)), std::string(select->textColumn(1)), std::string(select->textColumn(2))});
  }
}

// Attribute indexes are left out by name alone, even one that is not well formed, so an equal
// signature says nothing about them; checkMatches() does look at them.
std::string StoredSchema::signature() const {
  std::vector<std::string> statements;
  for (const StoreSchema::SchemaObject& object : objects_)
    if (!isAttributeIndex(object)) statements.push_back(object.sql);
  return StoreSchema::signatureOf(std::move(statements));
}

Expected<void> StoredSchema::checkMatches(const StoreSchema& schema, const std::filesystem::path& path,
                                          std::string_view modelVersion) const {
  auto mismatch = [&](std::string what) {
    return unexpected(Error::unsupported(
        fmt::format("{}: the store's tables do not match model version {}: {}", path.string(), modelVersion, what)));
  };
  for (const StoreSchema::SchemaObject& stored : objects_) {
    if (isTriggerOrView(stored))
      return unexpected(Error::malformedInput(
          fmt::format("{}: not a store or damaged: it holds the {}; a store holds no triggers or views", path.string(),
                      describe(stored))));
    if (isAttributeIndex(stored)) {
      // A well-formed one passes even when this model does not declare it; attributeIndexChanges()
      // then lists it to be dropped.
      if (schema.isWellFormedAttributeIndex(stored)) continue;
      return mismatch(fmt::format("the {} is no attribute index the store makes", describe(stored)));
    }
    auto made = std::find_if(schema.objects().begin(), schema.objects().end(), [&](const auto& object) {
      return object.type == stored.type && object.name == stored.name;
    });
    if (made == schema.objects().end()) return mismatch(fmt::format("the model makes no {}", describe(stored)));
    if (made->sql != stored.sql) return mismatch(fmt::format("the {} is made differently", describe(stored)));
  }
  // The loop above cannot notice what the file lacks. Type and name suffice here, because a stored
  // object that matches them has already had its SQL compared.
  for (const StoreSchema::SchemaObject& made : schema.objects()) {
    bool found = std::any_of(objects_.begin(), objects_.end(),
                             [&](const auto& stored) { return stored.type == made.type && stored.name == made.name; });
    if (!found) return mismatch(fmt::format("the {} is missing", describe(made)));
  }
  return {};
}

StoredSchema::AttributeIndexChanges StoredSchema::attributeIndexChanges(const StoreSchema& schema) const {
  auto sameIndex = [](const StoreSchema::SchemaObject& a, const StoreSchema::SchemaObject& b) {
    return a.name == b.name && a.sql == b.sql;
  };
  AttributeIndexChanges changes;
  for (const StoreSchema::SchemaObject& stored : objects_) {
    if (!isAttributeIndex(stored)) continue;
    bool wanted = std::any_of(schema.attributeIndexes().begin(), schema.attributeIndexes().end(),
                              [&](const auto& made) { return sameIndex(made, stored); });
    if (!wanted) changes.dropNames.push_back(stored.name);
  }
  for (const StoreSchema::SchemaObject& made : schema.attributeIndexes()) {
    bool present = std::any_of(objects_.begin(), objects_.end(),
                               [&](const auto& stored) { return isAttributeIndex(stored) && sameIndex(made, stored); });
    // An index with the right name but other SQL ends up in both lists, so the drops have to run
    // before the creates, or the name is still taken.
    if (!present) changes.createStatements.push_back(made.sql);
  }
  return changes;
}

}  // namespace tessivane
