// StoreSchema - how a model maps onto SQLite tables.
#include "platform/store/StoreSchema.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <utility>

namespace tessivane {
namespace {

// Turns a ManagedObjectModel into the SQL text of a SQLite store: tables, indexes and the
// statements for entities, relationships and batch deletions. The constructor works in passes
// whose order matters: root tables with their entities, then join tables, then to-many queries,
// then batch deletions, each looking up what earlier passes left in entities_, joins_ and
// referenceClearing_. Lookups go by the address of a description, so the model must outlive the
// schema. The statements gathered in objects_ are hashed into signature_, so even a change of
// spacing in their text gives another signature.
std::string_view columnType(AttributeType type) {
  switch (type) {
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
    case AttributeType::boolean: return "INTEGER";
    case AttributeType::doubleNumber:
    case AttributeType::floatNumber:
    case AttributeType::date: return "REAL";
    case AttributeType::string:
    case AttributeType::uri: return "TEXT";
    case AttributeType::binaryData:
    case AttributeType::uuid:
    case AttributeType::transformable: return "BLOB";
  }
  // The switch has no default label, so a compiler that checks enum switches can report an
  // enumerator left without a case. This return covers a value outside the listed ones.
  return "BLOB";
}

// The entities of root's tree, root first, parents before children.
std::vector<const EntityDescription*> treeOf(const EntityDescription& root) {
  std::vector<const EntityDescription*> tree{&root};
  // The vector grows while it is walked, so the loop uses an index: push_back may reallocate and
  // would invalidate an iterator. The order is breadth first: A with subs B and C, and D under B,
  // gives A, B, C, D.
  for (std::size_t i = 0; i < tree.size(); ++i)
    for (const EntityDescription* sub : tree[i]->subEntities()) tree.push_back(sub);
  return tree;
}

// Compares addresses, not names, so an attribute that also appears in a sub-entity's list is
// counted and given a column once, with its declaring entity.
bool isDeclaredBy(const EntityDescription& entity, const AttributeDescription& attribute) {
  return &attribute.entity() == &entity;
}

std::string fnv1aHex(const std::vector<std::string>& texts) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const std::string& text : texts) {
    // The unsigned char keeps bytes above 127 from being sign-extended before the xor, so the hash
    // does not depend on whether char is signed. The multiplication wraps at 64 bits, as FNV-1a
    // expects.
    for (unsigned char c : text) hash = (hash ^ c) * 0x100000001B3ull;
    // The separator makes the boundaries between texts count: {"ab", "c"} hashes "ab;c;" while
    // {"a", "bc"} hashes "a;bc;".
    hash = (hash ^ static_cast<unsigned char>(';')) * 0x100000001B3ull;
  }
  return fmt::format("{:016x}", hash);
}

// "?1, ?2, ... ?count"
std::string parameterList(std::size_t count) {
  std::string list;
  // SQLite numbers parameters from 1, hence the start. A count of 0 gives an empty string, which
  // mapEntity never asks for because an entity's tree holds at least the entity itself.
  for (std::size_t i = 1; i <= count; ++i) list += fmt::format("{}?{}", i > 1 ? ", " : "", i);
  return list;
}

// The keys of a JSON array bound to ?1.
constexpr std::string_view keysFromJson = "(SELECT \"value\" FROM json_each(?1))";

constexpr std::string_view attributeIndexPrefix = "_index.";

// Expects table and columns already quoted and pastes them in as they are. mapJoin calls it with
// the columns swapped for the inverse side, so ?1 stays the key of the relationship's own object
// from either side.
StoreSchema::JoinMapping joinMapping(const std::string& table, std::string ownerColumn, std::string memberColumn) {
  // OR IGNORE relies on the join table's primary key over both columns: linking a pair that is
  // already there changes nothing and raises no error.
  std::string linkSql =
      fmt::format("INSERT OR IGNORE INTO {} ({}, {}) VALUES (?1, ?2)", table, ownerColumn, memberColumn);
  std::string unlinkSql = fmt::format("DELETE FROM {} WHERE {} = ?1 AND {} = ?2", table, ownerColumn, memberColumn);
  // The column names are moved only here, after both statements have been built from them.
  return {table, std::move(ownerColumn), std::move(memberColumn), std::move(linkSql), std::move(unlinkSql)};
}

}  // namespace

std::string StoreSchema::quoted(std::string_view identifier) {
  std::string text = "\"";
  // An inner quote is doubled, so a"b becomes "a""b". The one-character view points at the loop's
  // own copy of c, which lives until the append is done.
  for (char c : identifier) text += c == '"' ? std::string_view("\"\"") : std::string_view(&c, 1);
  return text + '"';
}

bool StoreSchema::isAttributeIndexName(std::string_view name) { return name.starts_with(attributeIndexPrefix); }

// Takes unquoted names and quotes them itself. Table Item and column title give the name
// _index.Item.title and the statement CREATE INDEX "_index.Item.title" ON "Item" ("title").
StoreSchema::SchemaObject StoreSchema::attributeIndex(std::string_view table, std::string_view column) {
  std::string name = fmt::format("{}{}.{}", attributeIndexPrefix, table, column);
  std::string sql = fmt::format("CREATE INDEX {} ON {} ({})", quoted(name), quoted(table), quoted(column));
  return {"index", std::move(name), std::move(sql)};
}

// Entity names hold no '.', so the table is what comes before the first one.
bool StoreSchema::isWellFormedAttributeIndex(const SchemaObject& object) const {
  if (object.type != "index" || !isAttributeIndexName(object.name)) return false;
  std::string_view tableAndColumn = std::string_view(object.name).substr(attributeIndexPrefix.size());
  // Only the first dot splits, because a prefixed column holds a dot of its own:
  // _index.Media.Book.title means table Media and column Book.title.
  std::size_t dot = tableAndColumn.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view table = tableAndColumn.substr(0, dot);
  // Only root entities have a table, so an index that names a sub-entity as its table is refused.
  bool isEntityTable = std::any_of(entities_.begin(), entities_.end(), [&](const auto& entry) {
    return entry.first->parentEntity() == nullptr && entry.first->name() == table;
  });
  // The statement is rebuilt and compared character by character, so a UNIQUE, a WHERE clause or
  // other spacing makes it fail. The name needs no separate check, since the rebuilt statement
  // contains it.
  return isEntityTable && attributeIndex(table, tableAndColumn.substr(dot + 1)).sql == object.sql;
}

const RelationshipDescription& StoreSchema::joinOwnerSide(const RelationshipDescription& relationship) {
  const RelationshipDescription& inverse = relationship.inverseRelationship();
  auto key = [](const RelationshipDescription& r) { return std::pair(r.entity().name(), r.name()); };
  // Both sides compare the same two keys, so they agree on the owner: of Book.authors and
  // Author.books it is Author.books, as "Author" sorts first. With a relationship that is its own
  // inverse the keys are equal and it is returned itself.
  return key(relationship) <= key(inverse) ? relationship : inverse;
}

std::string StoreSchema::signatureOf(std::vector<std::string> statements) {
  // Sorts the function's own copy, so the order of creation does not affect the hash and the
  // caller's list stays as it was.
  std::sort(statements.begin(), statements.end());
  return fnv1aHex(statements);
}

void StoreSchema::addObject(std::string_view type, std::string name, std::string sql) {
  objects_.push_back({std::string(type), std::move(name), std::move(sql)});
}

StoreSchema::StoreSchema(const ManagedObjectModel& model) {
  addObject("table", "_metadata", R"(CREATE TABLE "_metadata" ("key" TEXT PRIMARY KEY, "value" TEXT NOT NULL))");
  addObject("table", "_keys", R"(CREATE TABLE "_keys" ("rootEntity" TEXT PRIMARY KEY, "nextKey" INTEGER NOT NULL))");
  for (const EntityDescription* entity : model.entities())
    if (entity->parentEntity() == nullptr) mapRoot(*entity);
  // Joins come before the to-many pass, which reads joins_ with at() and would throw on a missing
  // entry. They also add to referenceClearing_, which mapBatchDeletion reads last.
  for (const EntityDescription* entity : model.entities())
    for (const RelationshipDescription* relationship : entity->relationships()) {
      if (&relationship->entity() != entity) continue;  // inherited: mapped with its declaring entity
      if (relationship->isManyToMany()) mapJoin(*relationship);
    }
  // Runs after every root is mapped, because a to-many query may need the foreign key column of an
  // entity in another tree.
  for (const EntityDescription* entity : model.entities())
    for (const RelationshipDescription* relationship : entity->relationships())
      if (&relationship->entity() == entity && relationship->isToMany()) mapToMany(*relationship);
  for (const EntityDescription* entity : model.entities())
    if (entity->parentEntity() == nullptr) mapBatchDeletion(*entity);
  // These fragments have been copied into the batch deletions by now and are not needed after
  // construction.
  referenceClearing_.clear();
  std::vector<std::string> statements;
  for (const SchemaObject& object : objects_) statements.push_back(object.sql);
  signature_ = signatureOf(std::move(statements));
}

// One table for the tree; a property declared by two entities of the tree is prefixed by its entity.
// Generated names join model names with '.', which no model name contains, so they never collide.
void StoreSchema::mapRoot(const EntityDescription& root) {
  std::vector<const EntityDescription*> tree = treeOf(root);
  // Counted over the whole tree before any column is named, since a later entity may declare the
  // same name. With title in both Book and Film the columns are "Book.title" and "Film.title";
  // declared once, it stays "title".
  std::map<std::string, int> declarations;
  for (const EntityDescription* entity : tree) {
    for (const AttributeDescription* attribute : entity->attributes())
      if (isDeclaredBy(*entity, *attribute) && !attribute->isTransient()) ++declarations[attribute->name()];
    // To-one relationships share the counter with attributes because both become columns of the
    // same table. To-many ones get no column and so cause no prefix.
    for (const RelationshipDescription* relationship : entity->relationships())
      if (&relationship->entity() == entity && !relationship->isToMany()) ++declarations[relationship->name()];
  }
  auto columnName = [&](const EntityDescription& owner, const std::string& name) {
    return quoted(declarations[name] > 1 ? owner.name() + "." + name : name);
  };
  // Keyed by untyped address so that attributes and relationships fit in one map, which mapEntity
  // then searches for each entity of the tree.
  std::unordered_map<const void*, std::string> columns;
  std::string table = quoted(root.name());
  std::string definition = fmt::format(
      "CREATE TABLE {} (\"_pk\" INTEGER PRIMARY KEY, \"_entity\" TEXT NOT NULL, \"_version\" INTEGER NOT NULL", table);
  // Held back until the table's definition is complete, so that objects_ lists the table before
  // the indexes on it.
  std::vector<std::pair<std::string, std::string>> indexes;  // name, statement
  auto addIndex = [&](const std::string& name, const std::string& column) {
    indexes.emplace_back(name, fmt::format("CREATE INDEX {} ON {} ({})", quoted(name), table, column));
  };
  addIndex(root.name() + "._entity", "\"_entity\"");
  for (const EntityDescription* entity : tree) {
    for (const AttributeDescription* attribute : entity->attributes()) {
      if (!isDeclaredBy(*entity, *attribute) || attribute->isTransient()) continue;
      std::string column = columnName(*entity, attribute->name());
      definition += fmt::format(", {} {}", column, columnType(attribute->attributeType()));
      columns.emplace(attribute, column);
      // The substr strips the outer quotes, because attributeIndex() adds its own.
      if (attribute->isIndexed())
        attributeIndexes_.push_back(attributeIndex(root.name(), column.substr(1, column.size() - 2)));
    }
    for (const RelationshipDescription* relationship : entity->relationships()) {
      if (&relationship->entity() != entity || relationship->isToMany()) continue;
      std::string column = columnName(*entity, relationship->name());
      // The deferred check waits for the commit, so within a transaction a row may be inserted
      // before the row it refers to.
      definition += fmt::format(", {} INTEGER REFERENCES {} (\"_pk\") ON DELETE SET NULL DEFERRABLE INITIALLY DEFERRED",
                                column, quoted(relationship->destinationEntity().rootEntity().name()));
      // Serves the to-many queries that search by this column, and spares SQLite a scan for
      // referring rows when a destination row is deleted.
      addIndex(root.name() + "." + column.substr(1, column.size() - 2), column);
      columns.emplace(relationship, column);
      // Filed under the destination's root, because it runs when rows of that tree are deleted. ON
      // DELETE SET NULL alone would clear the column without raising "_version".
      referenceClearing_[&relationship->destinationEntity().rootEntity()].push_back(
          fmt::format("UPDATE {table} SET {column} = NULL, \"_version\" = \"_version\" + 1 WHERE {column}",
                      fmt::arg("table", table), fmt::arg("column", column)));
    }
  }
  addObject("table", root.name(), definition + ")");
  for (auto& [name, statement] : indexes) addObject("index", std::move(name), std::move(statement));
  // Waits until the column map is full. A row of one entity leaves the columns declared only by
  // its siblings NULL, as its insert does not name them.
  for (const EntityDescription* entity : tree) mapEntity(*entity, columns);
}

void StoreSchema::mapEntity(const EntityDescription& entity, const std::unordered_map<const void*, std::string>& columns) {
  EntityMapping mapping;
  mapping.table = quoted(entity.rootEntity().name());
  std::vector<std::string> stored;
  for (const AttributeDescription* attribute : entity.attributes()) {
    auto column = columns.find(attribute);
    // The empty string keeps the place of an attribute without a column, so positions still match
    // the entity's attribute indexes; stored takes only real columns, which keeps parameter
    // numbers free of gaps.
    mapping.attributeColumns.push_back(column == columns.end() ? std::string() : column->second);
    if (column != columns.end()) stored.push_back(column->second);
  }
  for (const RelationshipDescription* relationship : entity.relationships()) {
    auto column = columns.find(relationship);
    mapping.toOneColumns.push_back(column == columns.end() ? std::string() : column->second);
    if (column != columns.end()) stored.push_back(column->second);
  }
  std::string insertColumns = "\"_pk\", \"_version\", \"_entity\"";
  std::string insertValues = "?1, ?2, ?3";
  std::string selectColumns = "\"_entity\", \"_version\"";
  std::string updates = "\"_version\" = ?2";
  for (std::size_t i = 0; i < stored.size(); ++i) {
    // The first three parameters are taken, so stored columns start at ?4: with title and author,
    // title is ?4 and author ?5 in both insert and update. In selectSql the same columns are
    // results 2 and 3, and in selectManySql 3 and 4.
    std::string parameter = fmt::format("?{}", i + 4);
    insertColumns += ", " + stored[i];
    insertValues += ", " + parameter;
    selectColumns += ", " + stored[i];
    updates += fmt::format(", {} = {}", stored[i], parameter);
  }
  mapping.insertSql = fmt::format("INSERT INTO {} ({}) VALUES ({})", mapping.table, insertColumns, insertValues);
  mapping.selectSql = fmt::format("SELECT {} FROM {} WHERE \"_pk\" = ?1", selectColumns, mapping.table);
  mapping.selectManySql =
      fmt::format("SELECT \"_pk\", {} FROM {} WHERE \"_pk\" IN {}", selectColumns, mapping.table, keysFromJson);
  // A row whose version has moved on makes this change no rows instead of failing, so the outcome
  // shows only in the count of changed rows.
  mapping.updateSql =
      fmt::format("UPDATE {} SET {} WHERE \"_pk\" = ?1 AND \"_version\" = ?3", mapping.table, updates);
  mapping.selectKeysSql =
      fmt::format("SELECT \"_pk\", \"_entity\" FROM {} WHERE \"_entity\" = ?1 ORDER BY \"_pk\"", mapping.table);
  mapping.deleteSql = fmt::format(R"(DELETE FROM {} WHERE "_pk" = ?1 AND "_version" = ?2)", mapping.table);
  mapping.deleteAnyVersionSql = fmt::format(R"(DELETE FROM {} WHERE "_pk" = ?1)", mapping.table);
  mapping.kindOfEntityNames.clear();
  // The entity itself comes first, then its sub-entities; the names are bound to ?1 onwards in
  // this order.
  for (const EntityDescription* kind : treeOf(entity)) mapping.kindOfEntityNames.push_back(kind->name());
  mapping.selectKeysWithSubentitiesSql =
      fmt::format("SELECT \"_pk\", \"_entity\" FROM {} WHERE \"_entity\" IN ({}) ORDER BY \"_pk\"", mapping.table,
                  parameterList(mapping.kindOfEntityNames.size()));
  entities_.emplace(&entity, std::move(mapping));
}

void StoreSchema::mapJoin(const RelationshipDescription& relationship) {
  const RelationshipDescription& owner = joinOwnerSide(relationship);
  if (&owner != &relationship) return;  // mapped from the owner side, for both sides
  std::string tableName = "_join." + owner.entity().name() + "." + owner.name();
  std::string table = quoted(tableName);
  std::string ownerRoot = quoted(owner.entity().rootEntity().name());
  std::string memberRoot = quoted(owner.destinationEntity().rootEntity().name());
  // WITHOUT ROWID stores the rows in primary key order, so one owner's members are found together
  // and already sorted. The key also rules out a duplicate pair.
  addObject(
      "table", tableName,
      fmt::format(
          "CREATE TABLE {} (\"_owner\" INTEGER NOT NULL REFERENCES {} (\"_pk\") ON DELETE CASCADE DEFERRABLE INITIALLY "
          "DEFERRED, \"_member\" INTEGER NOT NULL REFERENCES {} (\"_pk\") ON DELETE CASCADE DEFERRABLE INITIALLY "
          "DEFERRED, "
          "PRIMARY KEY (\"_owner\", \"_member\")) WITHOUT ROWID",
          table, ownerRoot, memberRoot));
  // The primary key helps only searches that start from "_owner"; the inverse side's queries and
  // deletions of member rows search by "_member".
  addObject("index", tableName + "._member",
            fmt::format("CREATE INDEX {} ON {} (\"_member\")", quoted(tableName + "._member"), table));
  joins_.emplace(&owner, joinMapping(table, "\"_owner\"", "\"_member\""));
  // When both ends lie in one tree, both deletions are filed under the same root, so a join row
  // goes whichever of its columns holds a deleted key.
  for (const auto& [side, column] : {std::pair(&owner.entity().rootEntity(), "\"_owner\""),
                                     std::pair(&owner.destinationEntity().rootEntity(), "\"_member\"")})
    referenceClearing_[side].push_back(fmt::format("DELETE FROM {} WHERE {}", table, column));
  if (&owner.inverseRelationship() != &owner)
    joins_.emplace(&owner.inverseRelationship(), joinMapping(table, "\"_member\"", "\"_owner\""));
}

void StoreSchema::mapToMany(const RelationshipDescription& relationship) {
  const RelationshipDescription& inverse = relationship.inverseRelationship();
  std::string destinationTable = quoted(relationship.destinationEntity().rootEntity().name());
  if (relationship.isManyToMany()) {
    const JoinMapping& join = joins_.at(&relationship);
    // A join row holds only keys, so the destination table is joined in to tell which entity of
    // its tree each member is.
    toManySql_.emplace(&relationship,
                       fmt::format("SELECT j.{member}, d.\"_entity\" FROM {join} AS j JOIN {dest} AS d ON d.\"_pk\" = "
                                   "j.{member} WHERE j.{owner} = ?1 ORDER BY j.{member}",
                                   fmt::arg("member", join.memberColumn), fmt::arg("join", join.table),
                                   fmt::arg("dest", destinationTable), fmt::arg("owner", join.ownerColumn)));
    // The owners arrive as one JSON parameter, so the statement text stays the same for any number
    // of them.
    toManyOfOwnersSql_.emplace(
        &relationship, fmt::format("SELECT j.{owner}, j.{member}, d.\"_entity\" FROM {join} AS j JOIN {dest} AS d ON "
                                   "d.\"_pk\" = j.{member} WHERE j.{owner} IN {keys} ORDER BY j.{owner}, j.{member}",
                                   fmt::arg("member", join.memberColumn), fmt::arg("join", join.table),
                                   fmt::arg("dest", destinationTable), fmt::arg("owner", join.ownerColumn),
                                   fmt::arg("keys", keysFromJson)));
    return;
  }
  // The relationship has no column itself; its to-one inverse holds the owner's key in the
  // destination's table. For Author.books this finds "author", and the query reads "Book" where
  // "author" = ?1.
  const std::string& column = entities_.at(&inverse.entity()).toOneColumns.at(inverse.index());
  toManySql_.emplace(&relationship, fmt::format("SELECT \"_pk\", \"_entity\" FROM {} WHERE {} = ?1 ORDER BY \"_pk\"",
                                                destinationTable, column));
  // Rows whose foreign key is NULL match no key in the list, so objects without an owner are left
  // out.
  toManyOfOwnersSql_.emplace(&relationship,
                             fmt::format("SELECT {column}, \"_pk\", \"_entity\" FROM {table} WHERE {column} IN {keys} "
                                         "ORDER BY {column}, \"_pk\"",
                                         fmt::arg("column", column), fmt::arg("table", destinationTable),
                                         fmt::arg("keys", keysFromJson)));
}

void StoreSchema::mapBatchDeletion(const EntityDescription& root) {
  std::string table = quoted(root.name());
  // The condition follows "_pk" in the select and delete, and the referring column in each
  // clearing statement, so all statements of one deletion take the same parameters.
  auto deletion = [&](std::string_view keyCondition) {
    BatchDeletion sql{fmt::format("SELECT \"_pk\", \"_entity\" FROM {} WHERE \"_pk\" {}", table, keyCondition), {},
                      fmt::format("DELETE FROM {} WHERE \"_pk\" {}", table, keyCondition)};
    // A root that nothing refers to gets an empty list here and so no clearing statements.
    // Clearing belongs before the delete: once ON DELETE SET NULL has emptied the columns, the
    // updates would match no rows and raise no versions.
    for (const std::string& clearing : referenceClearing_[&root])
      sql.clearReferencesSql.push_back(fmt::format("{} {}", clearing, keyCondition));
    return sql;
  };
  batchDeletions_.emplace(&root, deletion(fmt::format("IN {}", keysFromJson)));
  // BETWEEN includes both ends: 5 and 8 cover the keys 5, 6, 7 and 8.
  rangeBatchDeletions_.emplace(&root, deletion("BETWEEN ?1 AND ?2"));
}

}  // namespace tessivane
