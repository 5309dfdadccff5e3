// PersistentStore - writing: a save's rows and join rows in one transaction, with the merge of rows
// saved by others since they were read, and the bulk insertion of new rows.
#include "platform/store/PersistentStore.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/BulkObjectValues.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/RelationshipDescription.h"
#include "platform/store/RowCodec.h"
#include "platform/store/SqliteConnection.h"
#include "platform/store/StoreStatements.h"
#include "platform/store/StoreVersionConnection.h"

namespace tessivane {

using storestatements::inImmediateTransaction;
using storestatements::jsonKeyArray;
using storestatements::largestBulkInsert;

namespace {

// Transformables of a save encoded before the writer is taken hold at most this many bytes together;
// the values past it (a save of many runs with their maps) are encoded one at a time as their rows
// are written, so that a save never holds the stored form of all its values at once.
constexpr std::size_t largestEncodedAhead = std::size_t{64} << 20;

using Trees = WrittenTrees;

// Notes the root of the entity's inheritance tree, once. Roots are compared by address, so two
// subentities of one root give a single entry.
void addTree(std::vector<const EntityDescription*>& trees, const EntityDescription& entity) {
  const EntityDescription* root = &entity.rootEntity();
  if (std::ranges::find(trees, root) == trees.end()) trees.push_back(root);
}

// A row of entity changes its own tree's rows, and the to-many members of the trees its to-ones
// lead to: those are read from its foreign keys.
void addTreesOfRows(Trees& trees, const EntityDescription& entity) {
  addTree(trees.rows, entity);
  // To-many relationships are passed over because a row holds no key for them; changes to
  // many-to-many links are noted by addTreesOfJoin.
  for (const RelationshipDescription* relationship : entity.relationships())
    if (!relationship->isToMany()) addTree(trees.members, relationship->destinationEntity());
}

void addTreesOfJoin(Trees& trees, const RelationshipDescription& relationship) {
  // A link shows up in the to-many members seen from either end, so both trees are noted.
  addTree(trees.members, relationship.entity());
  addTree(trees.members, relationship.destinationEntity());
}

// A deleted row changes what its rows would, and the schema's foreign key actions reach the rows
// that point at its tree: to-one columns become NULL (rows of their tree change) and join rows go
// (members of both trees of the join change). The actions do not cascade further.
void addTreesOfDeletedRows(Trees& trees, const EntityDescription& entity, const ManagedObjectModel& model) {
  addTreesOfRows(trees, entity);
  const EntityDescription* root = &entity.rootEntity();
  for (const EntityDescription* other : model.entities())
    for (const RelationshipDescription* relationship : other->relationships()) {
      // Compared by root, since a relationship may lead to a parent or a sibling of the deleted
      // entity. If Note has a to-one to Task, deleting a Task puts Note's tree among the changed
      // rows, because its column becomes NULL.
      const bool pointsHere = &relationship->destinationEntity().rootEntity() == root;
      if (relationship->isManyToMany() && (pointsHere || &relationship->entity().rootEntity() == root))
        addTreesOfJoin(trees, *relationship);
      else if (!relationship->isToMany() && pointsHere)
        addTree(trees.rows, relationship->entity());
    }
}

// The trees a save changes.
Trees treesWrittenBy(const StoreSaveRequest& request, const ManagedObjectModel& model) {
  Trees trees;
  // Skips the walk over relationships for runs of rows of one entity. Entities that alternate are
  // walked again, which costs time but adds no duplicates, as addTree refuses them.
  const EntityDescription* lastEntity = nullptr;
  for (const std::vector<RowWrite>* rows : {&request.inserts, &request.updates})
    for (const RowWrite& row : *rows)
      if (row.entity != lastEntity) addTreesOfRows(trees, *(lastEntity = row.entity));
  for (const StoreSaveRequest::JoinChange& change : request.joinChanges) addTreesOfJoin(trees, *change.relationship);
  // The distinct entities are gathered first because addTreesOfDeletedRows walks the whole model:
  // deleting 1000 rows of one entity then costs one walk, not 1000.
  std::vector<const EntityDescription*> deleted;
  for (const RowWrite& row : request.deletes)
    if (std::ranges::find(deleted, row.entity) == deleted.end()) deleted.push_back(row.entity);
  for (const EntityDescription* entity : deleted) addTreesOfDeletedRows(trees, *entity, model);
  return trees;
}

}  // namespace

Expected<void> PersistentStore::writeNotingTrees(const std::optional<WrittenTrees>& trees,
                                                 const std::function<Expected<void>()>& write) {
  // beginWrite and endWrite bracket the write, and endWrite is reached when the write returns an
  // error too. Both callers hold writeMutex_, so that the commit count compared below moves only
  // through their own write.
  versionConnection_->beginWrite();
  // The trees are passed on only if exactly one commit was counted: 7 before and 8 after. With a
  // failed write, or a count that stayed at 7, endWrite gets nullopt and so no claim about which
  // trees changed.
  const std::uint64_t commitsBefore = writerCommits_;
  Expected<void> written = write();
  // A commit that did not reach the log is not told from another connection's.
  versionConnection_->endWrite(written && writerCommits_ == commitsBefore + 1 ? trees : std::nullopt);
  return written;
}

// Encoding and the listing of trees come before writeMutex_ is taken, so other writers wait only
// for the work on the database itself.
Expected<void> PersistentStore::save(const SaveRequest& request) {
  if (isReadOnly()) return unexpected(Error::unsupported(fmt::format("{}: the store is read-only", path().string())));
  std::optional<EncodedValues> encodedHere;
  if (!request.encoded) {
    Expected<EncodedValues> encoded = encodedValuesOf(request);
    if (!encoded) return unexpected(encoded.error());
    encodedHere = std::move(*encoded);
  }
  // A reference either to what encodeAhead left in the request or to encodedHere. The owner must
  // live until the write ends, because writeRow binds these bytes without copying them.
  const EncodedValues& encoded = request.encoded ? *request.encoded : *encodedHere;
  const Trees trees = treesWrittenBy(request, *model_);
  std::lock_guard lock(writeMutex_);
  return writeNotingTrees(trees, [&] { return writeSaveRequest(request, encoded); });
}

Expected<void> PersistentStore::writeSaveRequest(const SaveRequest& request, const EncodedValues& encoded) {
  return inImmediateTransaction(*writer_, [&]() -> Expected<void> {
    // Runs inside the transaction but before the first row is written, so a refusal ends the save
    // with nothing to undo.
    if (saveCheck_)
      if (Expected<void> allowed = saveCheck_(request); !allowed) return allowed;
    // Inserts come first so that updates and join rows can name the keys of new rows. Deletes come
    // last so that their foreign key actions also reach rows and links written by this same save.
    if (Expected<void> inserted = writeRows(request.inserts, true, request.resolveConflict, encoded.inserts); !inserted)
      return inserted;
    if (Expected<void> updated = writeRows(request.updates, false, request.resolveConflict, encoded.updates); !updated)
      return updated;
    if (Expected<void> joined = writeJoinChanges(request.joinChanges); !joined) return joined;
    // With a resolver a delete goes through whatever version the stored row has; without one a
    // changed row refuses the save.
    for (const RowWrite& row : request.deletes)
      if (Expected<void> deleted = deleteRow(row, static_cast<bool>(request.resolveConflict)); !deleted) return deleted;
    return {};
  });
}

// Lets a caller do the encoding before it calls save. A failure is dropped here and leaves
// request.encoded as it was; if that is empty, save encodes again and reports the error itself.
void PersistentStore::encodeAhead(SaveRequest& request) const {
  if (Expected<EncodedValues> encoded = encodedValuesOf(request)) request.encoded = std::move(*encoded);
}

Expected<PersistentStore::EncodedValues> PersistentStore::encodedValuesOf(const SaveRequest& request) const {
  // Inserts and updates are encoded apart because each entry names its row by its index in its own
  // list, and writeRows receives the two lists separately. Deletes write no values and need none.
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
  // Filled in row order and, within a row, in the order of the entity's attributes. writeRows and
  // writeRow consume it from the front and depend on that order.
  std::vector<EncodedValue> encoded;
  std::size_t encodedBytes = 0;
  std::vector<std::pair<const EntityDescription*, std::vector<const AttributeDescription*>>> transformables;
  std::size_t current = 0;
  // The size is tested before each row, so the row that crosses the limit is still encoded whole:
  // at 60 MiB a row of 10 MiB is taken, and the loop ends at 70 MiB. The rows left over are
  // encoded by bindAttribute as they are written.
  for (std::size_t index = 0; index < rows.size() && encodedBytes < largestEncodedAhead; ++index) {
    const RowWrite& row = rows[index];
    // Both indices start at 0 with an empty list, so the first row also takes the search and then
    // fills the list.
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
      // A value skipped here is not lost: writeRow hands any attribute it writes without an
      // encoded entry to bindAttribute.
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

// Stops at the first error. A false from writeRow is no error: it means that no stored row had the
// expected version, and the row goes to resolveConflict. Inserts do not take that path, since
// writeRow answers true for them once they have run.
Expected<void> PersistentStore::writeRows(const std::vector<RowWrite>& rows, bool inserting,
                                          const ConflictResolver& resolver, std::span<const EncodedValue> encoded) {
  // Rows of a few entities alternate (containers and their children): each statement is looked up
  // once.
  using Statement = std::pair<const std::string*, SqliteStatement>;
  std::vector<Statement> statements;
  std::size_t current = 0;
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const RowWrite& row = rows[index];
    // Statements are told apart by the address of their SQL, not by its text, so updateSqlFor must
    // return the same string object for the same set of columns, and that object must stay in
    // place during the loop.
    const std::string& sql = inserting ? schema_.mapping(*row.entity).insertSql : updateSqlFor(row);
    if (current == statements.size() || statements[current].first != &sql) {
      // Kept as an index rather than a pointer, since adding a statement may move the vector's
      // elements.
      current = std::ranges::find(statements, &sql, &Statement::first) - statements.begin();
      if (current == statements.size()) {
        Expected<SqliteStatement> next = writer_->statement(sql);
        if (!next) return unexpected(next.error());
        statements.emplace_back(&sql, std::move(*next));
      }
    }
    // Takes the run of entries at the front that belong to this row. With entries for rows 0, 0
    // and 2, row 0 gets two, row 1 none and row 2 one. An entry out of row order would block those
    // behind it.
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
  // Read through the writer's own connection, so it also sees what this transaction has already
  // written.
  Expected<std::optional<Row>> stored = fetchRowOn(*writer_, *row.entity, row.primaryKey);
  if (!stored) return unexpected(stored.error());
  if (!stored->has_value())
    return unexpected(Error::notFound(fmt::format("{}: the object was deleted from the store since it was read; "
                                                  "the save is refused", objectName)));
  // The resolver returns a pointer to a row it owns, which must stay valid until the merged row is
  // written below.
  Expected<const ResolvedRow*> resolved = resolver(row, **stored);
  if (!resolved) return unexpected(resolved.error());
  // The version to expect is now the stored one. If the row was read at 3 and the store holds 5,
  // the first update looked for 3 and matched nothing; this one looks for 5 and writes the
  // resolver's version. No set of changed properties is given, so the merged row is written whole.
  RowWrite merged{row.entity, row.primaryKey, (*resolved)->version, (*stored)->version, (*resolved)->attributes,
                  (*resolved)->toOneKeys};
  Expected<bool> written = writeRow(merged, false);
  if (!written) return unexpected(written.error());
  // A second miss is not resolved again; it ends the save as a conflict.
  if (!*written) return unexpected(conflictError(objectName));
  return {};
}

// Keyed by the entity's name and a digit per column, 1 where the row writes it.
const std::string& PersistentStore::updateSqlFor(const RowWrite& row) {
  const StoreSchema::EntityMapping& mapping = schema_.mapping(*row.entity);
  // Without a set of changed properties the row writes all its columns.
  if (row.changed == nullptr) return mapping.updateSql;
  const std::size_t attributeCount = row.entity->attributes().size();
  // Attributes first, then to-ones, each in the entity's order. writeRow binds its values in this
  // same order and skips the same properties; a change to one without the other would put values
  // into the wrong columns.
  std::vector<std::pair<const std::string*, std::size_t>> columns;  // with their properties
  for (const AttributeDescription* attribute : row.entity->attributes())
    columns.emplace_back(&mapping.attributeColumns[attribute->index()], attribute->index());
  // Attributes and relationships share one set of bits, with relationships after the attributes:
  // with 5 attributes, the relationship of index 2 is bit 7.
  for (const RelationshipDescription* relationship : row.entity->relationships())
    columns.emplace_back(&mapping.toOneColumns[relationship->index()], attributeCount + relationship->index());
  std::string key = row.entity->name();
  // Divides the name from the digits, so that "Item" with "10" and "Item1" with "0" stay different
  // keys. A Note with three columns of which the second changed gives "Note", the zero byte, then
  // "010".
  key += '\0';
  for (const auto& [column, property] : columns)
    if (!column->empty()) key += row.changed->test(property) ? '1' : '0';
  // No 0 among the digits means that the full statement does the job. The search starts behind the
  // name and its divider because a name may itself contain a 0.
  if (key.find('0', row.entity->name().size() + 1) == std::string::npos) return mapping.updateSql;
  // A new entry starts as an empty string and is filled below; later calls with the same key
  // return that same string. This changes a member, so callers need writeMutex_.
  auto [found, isNew] = partialUpdateSql_.try_emplace(std::move(key));
  if (!isNew) return found->second;
  // Parameters 1 to 3 are the key, the new version and the expected version, so columns start at
  // ?4. If only the second of three columns changed, it becomes ?4, not ?5. The version is set
  // even when no column is.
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
  // Serves a single row with nothing encoded ahead, such as a merged one; its transformables are
  // encoded while they are bound.
  Expected<SqliteStatement> statement = writer_->statement(inserting ? mapping.insertSql : updateSqlFor(row));
  if (!statement) return unexpected(statement.error());
  return writeRow(*statement, row, inserting);
}

Expected<bool> PersistentStore::writeRow(SqliteStatement& statement, const RowWrite& row, bool inserting,
                                         std::span<const EncodedValue> encoded) {
  // Resets the statement on every return, errors included. SQLite refuses new bindings on a
  // statement that has run and was not reset, and writeRows and insertRows use one statement for
  // many rows.
  struct ResetAtEnd {
    SqliteStatement& statement;
    ~ResetAtEnd() { statement.reset(); }
  } resetAtEnd{statement};
  const StoreSchema::EntityMapping& mapping = schema_.mapping(*row.entity);
  auto objectName = [&] { return ManagedObjectID(identifier(), *row.entity, row.primaryKey).uriRepresentation(); };
  statement.bindInteger(1, row.primaryKey);
  statement.bindInteger(2, row.version);
  // The third parameter differs by statement: an insert stores the entity's name, an update
  // compares the expected version in its WHERE clause.
  if (inserting)
    statement.bindTextWithoutCopy(3, row.entity->name());
  else
    statement.bindInteger(3, row.expectedVersion);
  // Advances only for columns that are written, which keeps it in step with the numbering in
  // updateSqlFor.
  int parameter = 4;
  for (const AttributeDescription* attribute : row.entity->attributes()) {
    if (mapping.attributeColumns[attribute->index()].empty() || !writesProperty(row, inserting, attribute->index()))
      continue;
    // Entries come in attribute order, so looking at the first is enough. One that does not match
    // stays for a later attribute, and this one is encoded by bindAttribute.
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
    // Key 0 stands for no destination and is stored as NULL; a stored 0 would be a foreign key to
    // a row.
    if (key == 0)
      statement.bindNull(parameter++);
    else
      statement.bindInteger(parameter++, key);
  }
  if (Expected<void> ran = statement.run(); !ran) return unexpected(ran.error().withContext(objectName()));
  // An update that changed no row met another version or a deleted row, and resolveConflict finds
  // out which. An insert that fails has already returned its error.
  return inserting || statement.changes() > 0;
}

// Join rows go with the row (ON DELETE CASCADE); foreign keys that pointed at it become NULL.
Expected<void> PersistentStore::deleteRow(const RowWrite& row, bool anyVersion) {
  const StoreSchema::EntityMapping& mapping = schema_.mapping(*row.entity);
  Expected<SqliteStatement> statement = writer_->statement(anyVersion ? mapping.deleteAnyVersionSql : mapping.deleteSql);
  if (!statement) return unexpected(statement.error());
  statement->bindInteger(1, row.primaryKey);
  // The any-version statement is given only the key, so the version is bound just for the other
  // one.
  if (!anyVersion) statement->bindInteger(2, row.expectedVersion);
  std::string objectName = ManagedObjectID(identifier(), *row.entity, row.primaryKey).uriRepresentation();
  if (Expected<void> ran = statement->run(); !ran) return unexpected(ran.error().withContext(objectName));
  // When any version will do, a row that is already gone counts as deleted; otherwise it is a
  // conflict like a changed one.
  if (!anyVersion && statement->changes() == 0) return unexpected(conflictError(objectName));
  return {};
}

// Changes come grouped by relationship (a context keeps them sorted): the statement is looked up
// once per run of changes of one relationship and direction.
Expected<void> PersistentStore::writeJoinChanges(std::span<const JoinChange> changes) {
  std::optional<SqliteStatement> statement;
  const JoinChange* previous = nullptr;
  for (const JoinChange& change : changes) {
    // Grouping only saves lookups: changes in mixed order would still be written correctly, with a
    // new lookup at each switch.
    if (previous == nullptr || previous->relationship != change.relationship || previous->linked != change.linked) {
      // Empties the optional and so lets go of the previous statement; the reset after run() below
      // is the statement's own, which readies it for the next pair of keys.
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
    // Comes before the error is looked at, so a failed statement is reset as well.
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
  // Returns before the lock is taken and before any keys are reserved.
  if (count == 0) return std::vector<std::int64_t>();
  if (count > largestBulkInsert)
    return unexpected(Error::limitExceeded(fmt::format("{}: {} rows are too many for one bulk insert", path().string(), count)));
  std::lock_guard lock(writeMutex_);
  // Reserved under writeMutex_ but before the rows' transaction begins. The block is consecutive:
  // with next at 101 and a count of 3, the rows get 101, 102 and 103. The limit above also keeps
  // the cast of count in range.
  Expected<KeyBlock> keys = reserveKeyBlock(entity.rootEntity(), static_cast<std::int64_t>(count));
  if (!keys) return unexpected(keys.error());
  std::vector<std::int64_t> inserted;
  inserted.reserve(count);
  // One object serves all rows, which is why it is reset before each fill; without that a row
  // would inherit values and members from the one before.
  BulkObjectValues row(entity);
  Trees trees;
  addTreesOfRows(trees, entity);
  // The trees are listed before fill has produced a row, so the many-to-many relationships are all
  // counted, whether or not a row turns out to have members.
  for (const RelationshipDescription* relationship : entity.relationships())
    if (relationship->isManyToMany()) addTreesOfJoin(trees, *relationship);
  Expected<void> written = writeNotingTrees(trees, [&] {
    return inImmediateTransaction(*writer_, [&]() -> Expected<void> {
      Expected<SqliteStatement> insert = writer_->statement(schema_.mapping(entity).insertSql);
      if (!insert) return unexpected(insert.error());
      for (std::size_t index = 0; index < count; ++index) {
        row.reset();
        // fill runs with writeMutex_ held and the transaction open, so it should be quick and must
        // not write to this store itself. An error from it ends the whole insertion.
        if (Expected<void> filled = fill(index, row); !filled) return filled;
        const std::int64_t key = keys->next + static_cast<std::int64_t>(index);
        // New rows start at version 1. The 0 is the expected version, which an insert does not
        // bind.
        Expected<bool> done = writeRow(*insert, RowWrite{&entity, key, 1, 0, row.attributes(), row.toOneKeys()}, true);
        if (!done) return unexpected(done.error());
        // Links follow their row, so that the owner's key exists when the join row names it.
        for (const BulkObjectValues::Member& member : row.members()) {
          const JoinChange change{member.relationship, key, member.object.primaryKey(), true};
          if (Expected<void> joined = writeJoinChanges(std::span(&change, 1)); !joined) return joined;
        }
        inserted.push_back(key);
      }
      return {};
    });
  });
  // The keys gathered so far are dropped on an error: the caller gets the keys of all rows or
  // none.
  if (!written) return unexpected(written.error());
  return inserted;
}

}  // namespace tessivane
