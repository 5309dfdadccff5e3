// FetchRequestExecution - runs one fetch request for a context.
#include "platform/store/FetchRequestExecution.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/PredicateEvaluation.h"
#include "platform/store/RowCodec.h"
#include "platform/store/SqliteStatement.h"

namespace tessivane {
namespace {

// Answers a fetch in one of two ways, after prepare() has resolved the store, entity, sort keys
// and properties that the later steps rely on. If neither the context nor its ancestors hold
// pending objects of the entity's tree, SQL does the filtering, sorting and paging. Otherwise the
// matching rows are read unsorted and unpaged, rows of pending objects are replaced by a judgement
// in memory, and the merged list is sorted and paged here. Both ways must give the same order and
// the same values. The resolved paths are appended to members, so an instance serves a single run.
constexpr int keyColumn = 0;
constexpr int entityColumn = 1;
// What starts here depends on the select: the sort values of an unordered one, the version of one
// that loads rows, or the properties of a dictionary fetch done in SQL.
constexpr int firstValueColumn = 2;

std::string foldedCase(std::string text) {
  // The cast keeps bytes above 127 from reaching tolower as negative values, which is undefined.
  // In the C locale only A to Z change, which is also what SQLite's NOCASE folds, so both ways
  // sort alike.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A stored value that cannot be read back is logged and read as nil, as a fault reads it.
PropertyValue readLogged(const SqliteStatement& statement, int column, const AttributeDescription& attribute) {
  Expected<PropertyValue> value = readAttribute(statement, column, attribute);
  if (value) return std::move(*value);
  logWarning("store", fmt::format("{}.{} read as nil: {}", attribute.entity().name(), attribute.name(), value.error().message()));
  return PropertyValue();
}

}  // namespace

Expected<FetchResult> FetchRequestExecution::run() {
  // Comes before the store check, so an invalid request fails even when it is aimed at another
  // store.
  if (Expected<void> prepared = prepare(); !prepared) return unexpected(prepared.error());
  if (request_.affectedStoreIdentifier && *request_.affectedStoreIdentifier != store_->identifier()) return emptyResult();
  ObjectList pending = pendingObjects();
  if (Expected<void> added = addAncestorsPendingObjects(pending); !added) return unexpected(added.error());
  // SQL sees only saved rows. A single pending object of the tree can change what matches, the
  // order and the page bounds, so one is enough to need the merge.
  return pending.empty() ? runInStore() : runMerged(pending);
}

// The ancestors' pending objects of the tree, as this context's objects (faults that read the
// ancestors' values), unless this context has them pending itself.
Expected<void> FetchRequestExecution::addAncestorsPendingObjects(ObjectList& pending) {
  Expected<ManagedObjectContext::PendingReferences> references =
      context_.ancestorsPendingReferences(entity_->rootEntity());
  if (!references) return unexpected(references.error());
  // Seeded with this context's own pending objects, so that their state wins over an ancestor's.
  std::unordered_set<const ManagedObject*> seen(pending.begin(), pending.end());
  // Deleted references go first: an object also listed as changed is then already in seen and
  // stays deleted.
  for (const ObjectReference& reference : references->deleted) {
    ManagedObject* object = context_.objectForReference(reference);
    if (!seen.insert(object).second) continue;
    deletedInAncestors_.insert(object);
    // Deleted objects join the pending list too, because that is how runMerged() learns to drop
    // their stored rows. deletedInAncestors_ keeps them from being matched again.
    pending.push_back(object);
  }
  for (const ObjectReference& reference : references->changed)
    if (ManagedObject* object = context_.objectForReference(reference); seen.insert(object).second)
      pending.push_back(object);
  return {};
}

Expected<void> FetchRequestExecution::prepare() {
  Expected<PersistentStore*> store = context_.store();
  if (!store) return unexpected(store.error());
  store_ = *store;
  Expected<const EntityDescription*> entity = store_->model().entityNamed(request_.entityName);
  if (!entity) return unexpected(entity.error());
  entity_ = *entity;
  // The single validation of the predicate. runMerged() relies on it when it calls
  // evaluateValidatedPredicate() for object after object.
  if (request_.predicate)
    if (Expected<void> valid = validatePredicate(*request_.predicate, *entity_, true); !valid) return valid;
  if (Expected<void> sorted = resolveSortKeys(); !sorted) return sorted;
  if (request_.resultType == FetchRequest::ResultType::dictionary)
    if (Expected<void> properties = resolveProperties(); !properties) return properties;
  // Needs the store and the entity found above. The SQL fragments and bound parameters of the
  // fetch all go through this one builder.
  sql_.emplace(store_->schema(), *entity_, store_->identifier());
  return {};
}

// Fills sortPaths_ in the order of the request's descriptors. selectSql() and sortMatches() pair
// the two by index, so no descriptor may be skipped.
Expected<void> FetchRequestExecution::resolveSortKeys() {
  for (const SortDescriptor& descriptor : request_.sortDescriptors) {
    Expected<ResolvedKeyPath> path = resolveKeyPath(*entity_, Expression::forKeyPath(descriptor.key));
    if (!path) return unexpected(path.error().withContext(fmt::format("sort key \"{}\"", descriptor.key)));
    // Refuses a path that does not end in an attribute, and a transient attribute, since ORDER BY
    // needs a stored value.
    if (path->attribute == nullptr || path->attribute->isTransient())
      return unexpected(Error::invalidArgument(
          fmt::format("sort key \"{}\" of {}: only stored attributes can order a fetch", descriptor.key, entity_->name())));
    sortPaths_.push_back(std::move(*path));
  }
  return {};
}

Expected<void> FetchRequestExecution::resolveProperties() {
  // One list of names is built here and shared by all result rows, instead of a copy in each.
  auto names = std::make_shared<std::vector<std::string>>();
  for (const PropertyToFetch& property : request_.propertiesToFetch) {
    names->push_back(property.name);
    if (property.isEvaluatedObjectID) {
      // An empty path stands for the object ID. It also keeps propertyPaths_ level with
      // propertiesToFetch, which dictionariesInMemory() indexes together.
      propertyPaths_.emplace_back();
      continue;
    }
    const AttributeDescription* attribute = entity_->attribute(property.name);
    const RelationshipDescription* relationship = entity_->relationship(property.name);
    // A to-many relationship is refused because it has no single value to put in a row.
    bool fetchable = (attribute != nullptr && !attribute->isTransient()) || (relationship != nullptr && !relationship->isToMany());
    if (!fetchable)
      return unexpected(Error::invalidArgument(fmt::format(
          "{} has no stored attribute or to-one relationship \"{}\" to fetch", entity_->name(), property.name)));
    propertyPaths_.push_back(ResolvedKeyPath{.toOnes = {}, .attribute = attribute, .relationship = relationship, .counted = false});
  }
  propertyNames_ = std::move(names);
  return {};
}

// The context's inserted, changed and deleted objects of the fetched entity's tree. A deleted object
// is judged in memory too, where it matches nothing.
ObjectList FetchRequestExecution::pendingObjects() const {
  ObjectList pending;
  // Takes the whole tree, which may be wider than the fetched entity. runMerged() sorts out the
  // kinds later.
  const EntityDescription& root = entity_->rootEntity();
  for (const ObjectList* list : {&context_.insertedObjects(), &context_.updatedObjects(), &context_.deletedObjects()})
    for (ManagedObject* object : *list)
      if (&object->entity().rootEntity() == &root) pending.push_back(object);
  return pending;
}

// Gives the empty value of the requested result type, so a caller finds the alternative it asked
// for: an empty list, or 0 for a count.
FetchResult FetchRequestExecution::emptyResult() const {
  switch (request_.resultType) {
    case FetchRequest::ResultType::managedObject: return ObjectList();
    case FetchRequest::ResultType::managedObjectID: return std::vector<ManagedObjectID>();
    case FetchRequest::ResultType::dictionary: return std::vector<FetchedDictionary>();
    case FetchRequest::ResultType::count: return std::size_t{0};
  }
  return ObjectList();
}

// ---- the whole fetch in SQL

Expected<std::string> FetchRequestExecution::selectSql(const std::string& columns, bool ordered, bool paged) {
  std::string where = sql_->entityCondition(request_.includesSubentities);
  if (request_.predicate) {
    Expected<std::string> condition = sql_->condition(*request_.predicate);
    if (!condition) return condition;
    where += " AND " + *condition;
  }
  // The primary key closes the order, which makes it total: rows with equal keys keep one order
  // from page to page, and sortMatches() can repeat it. Each key leaves a trailing comma for it,
  // as in "a ASC, b COLLATE NOCASE DESC, t0._pk ASC".
  std::string order;
  if (ordered) {
    for (std::size_t i = 0; i < sortPaths_.size(); ++i) {
      const SortDescriptor& descriptor = request_.sortDescriptors[i];
      bool folded = descriptor.comparator == SortDescriptor::Comparator::caseInsensitiveCompare;
      order += fmt::format("{}{} {}, ", sql_->valueColumn(sortPaths_[i]), folded ? " COLLATE NOCASE" : "",
                           descriptor.ascending ? "ASC" : "DESC");
    }
    order = " ORDER BY " + order + "t0.\"_pk\" ASC";
  }
  // SQLite accepts OFFSET only after a LIMIT, and a negative limit means none. A fetchLimit of 0
  // with an offset of 20 therefore binds -1 and 20.
  std::string limit;
  if (paged && (request_.fetchLimit > 0 || request_.fetchOffset > 0))
    limit = fmt::format(" LIMIT {} OFFSET {}",
                        sql_->parameter(request_.fetchLimit > 0 ? static_cast<std::int64_t>(request_.fetchLimit) : -1),
                        sql_->parameter(static_cast<std::int64_t>(request_.fetchOffset)));
  // The joins are asked for last, once the columns, the condition and the sort keys have been
  // through sql_. Callers must therefore build their column list before calling this method.
  return fmt::format("SELECT {} FROM {} AS t0{} WHERE {}{}{}", columns, store_->schema().mapping(*entity_).table,
                     sql_->joins(), where, order, limit);
}

// Counts and dictionaries have their own statements. Objects and object IDs both start from the
// key and entity of each row, so they share the default case.
Expected<FetchResult> FetchRequestExecution::runInStore() {
  switch (request_.resultType) {
    case FetchRequest::ResultType::count: {
      Expected<std::size_t> count = countInStore();
      if (!count) return unexpected(count.error());
      return *count;
    }
    case FetchRequest::ResultType::dictionary: {
      Expected<std::vector<FetchedDictionary>> rows = dictionariesInStore();
      if (!rows) return unexpected(rows.error());
      return std::move(*rows);
    }
    default: {
      // No context of the chain holds an object of the tree unsaved, so the rows are what a child's
      // faults would read too.
      loadsRows_ = request_.resultType == FetchRequest::ResultType::managedObject && !request_.returnsObjectsAsFaults;
      Expected<std::vector<Match>> matches = storeMatches(true, true);
      if (!matches) return unexpected(matches.error());
      return results(*matches);
    }
  }
}

Expected<std::size_t> FetchRequestExecution::countInStore() {
  // Asks for no paging, because a LIMIT would apply to the single row that holds the count. The
  // offset and limit are worked out below instead.
  Expected<std::string> sql = selectSql("count(*)", false, false);
  if (!sql) return unexpected(sql.error());
  std::size_t count = 0;
  Expected<void> done = store_->query(
      *sql, [&](SqliteStatement& statement) { sql_->bindAll(statement); },
      [&](const SqliteStatement& statement) -> Expected<void> {
        count = static_cast<std::size_t>(statement.integerColumn(0));
        return {};
      });
  if (!done) return unexpected(done.error());
  // The test keeps the unsigned subtraction from wrapping when the offset passes the end. With 50
  // rows, offset 45 and limit 10 the result is 5; with offset 60 it is 0.
  count = count > request_.fetchOffset ? count - request_.fetchOffset : 0;
  return request_.fetchLimit > 0 ? std::min(count, request_.fetchLimit) : count;
}

// The store's matching rows. ordered: sorted and paged in SQL; otherwise with their sort values, to
// be merged and sorted in memory.
Expected<std::vector<FetchRequestExecution::Match>> FetchRequestExecution::storeMatches(bool ordered, bool paged) {
  // The order must agree with keyColumn and entityColumn. Anything added later starts at
  // firstValueColumn.
  std::string columns = "t0.\"_pk\", t0.\"_entity\"";
  if (!ordered)
    for (const ResolvedKeyPath& path : sortPaths_) columns += ", " + sql_->valueColumn(path);
  // Row values and sort values would claim the same columns, so rows are read only in the ordered
  // form, which has no sort values.
  const bool readsRows = loadsRows_ && ordered;
  if (readsRows) columns += rowValueColumns(firstValueColumn);
  // A merged fetch of dictionaries answers the rows of objects the context has not loaded from
  // these values, without loading the objects.
  const bool readsValues = !ordered && request_.resultType == FetchRequest::ResultType::dictionary;
  // The properties follow the sort values: with two sort keys those take columns 2 and 3, and the
  // properties start at 4.
  const int firstPropertyColumn = firstValueColumn + static_cast<int>(sortPaths_.size());
  if (readsValues) columns += propertyColumns();
  Expected<std::string> sql = selectSql(columns, ordered, paged);
  if (!sql) return unexpected(sql.error());
  std::vector<Match> matches;
  Expected<void> done = store_->query(
      *sql, [&](SqliteStatement& statement) { sql_->bindAll(statement); },
      [&](const SqliteStatement& statement) -> Expected<void> {
        const EntityDescription* entity = entityNamed(statement.textColumn(entityColumn));
        // A row whose entity name the model does not know is left out instead of failing the
        // fetch.
        if (entity == nullptr) return {};
        Match match{entity, statement.integerColumn(keyColumn), {}, std::nullopt};
        // A row of a kind without a layout keeps only its key and entity, and its object is left
        // to be loaded in the usual way.
        if (auto layout = rowColumns_.find(entity); readsRows && layout != rowColumns_.end()) {
          // Unlike a single attribute, which readLogged() turns into nil, a row that cannot be
          // decoded ends the fetch.
          Expected<PersistentStore::Row> row = store_->decodeRow(*entity, match.primaryKey, statement, layout->second);
          if (!row) return unexpected(row.error());
          match.row = std::move(*row);
        }
        // One value per sort key, in descriptor order, as sortMatches() expects. A value with no
        // predicate form sorts as nil.
        if (!ordered)
          for (std::size_t i = 0; i < sortPaths_.size(); ++i)
            match.sortValues.push_back(PredicateValue::fromProperty(
                readLogged(statement, firstValueColumn + static_cast<int>(i), *sortPaths_[i].attribute)).value_or(PredicateValue()));
        if (readsValues) match.values = storedPropertyValues(statement, firstPropertyColumn, *entity, match.primaryKey);
        matches.push_back(std::move(match));
        return {};
      });
  if (!done) return unexpected(done.error());
  return matches;
}

// Adds the version and value columns of the kinds a row can have, and records in rowColumns_ where
// each kind finds its own. With firstColumn 2 the version is at 2. If the fetched entity stores A,
// and a sub-entity stores A and B, then A is read at 3 for both and B at 4.
std::string FetchRequestExecution::rowValueColumns(int firstColumn) {
  std::vector<const EntityDescription*> kinds{entity_};
  // The fetched entity is already first in the list, so it is passed over here, as are names
  // unknown to the model.
  if (request_.includesSubentities)
    for (const std::string& name : store_->schema().mapping(*entity_).kindOfEntityNames)
      if (const EntityDescription* kind = entityNamed(name); kind != nullptr && kind != entity_) kinds.push_back(kind);
  std::string columns = ", t0.\"_version\"";
  std::unordered_map<std::string, int> positions;  // a column shared by several kinds is read once
  int next = firstColumn + 1;
  auto position = [&](const std::string& column) {
    // An empty name marks a property without a column. It gets -1 instead of being left out, so
    // that a layout keeps one position per property.
    if (column.empty()) return -1;
    auto [slot, isNew] = positions.try_emplace(column, next);
    if (isNew) {
      columns += ", t0." + column;
      ++next;
    }
    return slot->second;
  };
  for (const EntityDescription* kind : kinds) {
    const StoreSchema::EntityMapping& mapping = store_->schema().mapping(*kind);
    PersistentStore::RowColumns layout{.version = firstColumn, .attributes = {}, .toOnes = {}};
    for (const std::string& column : mapping.attributeColumns) layout.attributes.push_back(position(column));
    for (const std::string& column : mapping.toOneColumns) layout.toOnes.push_back(position(column));
    // Keyed by entity, because storeMatches() picks the layout by the entity named in each row.
    rowColumns_.insert_or_assign(kind, std::move(layout));
  }
  return columns;
}

// An attribute takes one column, a to-one relationship two (key, then destination entity), and an
// object ID none. storedPropertyValues() advances by the same steps, so the two must change
// together.
std::string FetchRequestExecution::propertyColumns() {
  std::string columns;
  for (const ResolvedKeyPath& path : propertyPaths_) {
    if (path.attribute != nullptr) columns += ", " + sql_->valueColumn(path);
    if (path.relationship != nullptr) columns += ", " + sql_->valueColumn(path) + ", " + sql_->destinationEntityColumn(path);
  }
  return columns;
}

// Turns one row into values in the order of propertyPaths_, starting at the given column. For an
// attribute, a to-one and an object ID from column 2, it reads 2, then 3 and 4, and takes the ID
// from the row's own key.
std::vector<FetchedValue> FetchRequestExecution::storedPropertyValues(const SqliteStatement& statement, int column,
                                                                      const EntityDescription& entity,
                                                                      std::int64_t primaryKey) const {
  const Uuid& storeIdentifier = store_->identifier();
  std::vector<FetchedValue> values;
  values.reserve(propertyPaths_.size());
  for (const ResolvedKeyPath& path : propertyPaths_) {
    if (path.attribute != nullptr) {
      values.emplace_back(readLogged(statement, column++, *path.attribute));
    } else if (path.relationship != nullptr) {
      // The key is tested first, so the entity name is read only when there is a destination. A
      // name the model does not know also gives nil.
      const EntityDescription* destination = statement.isNull(column) ? nullptr : entityNamed(statement.textColumn(column + 1));
      if (destination == nullptr)
        values.emplace_back(PropertyValue());
      else
        values.emplace_back(ManagedObjectID(storeIdentifier, *destination, statement.integerColumn(column)));
      column += 2;
    } else {
      values.emplace_back(ManagedObjectID(storeIdentifier, entity, primaryKey));
    }
  }
  return values;
}

Expected<std::vector<FetchedDictionary>> FetchRequestExecution::dictionariesInStore() {
  // propertyColumns() runs while the arguments are built, so its columns have been through sql_
  // before selectSql() asks for the joins.
  Expected<std::string> sql = selectSql("t0.\"_pk\", t0.\"_entity\"" + propertyColumns(), true, true);
  if (!sql) return unexpected(sql.error());
  std::vector<FetchedDictionary> rows;
  Expected<void> done = store_->query(
      *sql, [&](SqliteStatement& statement) { sql_->bindAll(statement); },
      [&](const SqliteStatement& statement) -> Expected<void> {
        const EntityDescription* entity = entityNamed(statement.textColumn(entityColumn));
        if (entity == nullptr) return {};
        rows.emplace_back(propertyNames_,
                          storedPropertyValues(statement, firstValueColumn, *entity, statement.integerColumn(keyColumn)));
        return {};
      });
  if (!done) return unexpected(done.error());
  if (request_.returnsDistinctResults) removeDuplicates(rows);
  return rows;
}

// ---- the store's rows merged with the context's pending changes

Expected<FetchResult> FetchRequestExecution::runMerged(const ObjectList& pending) {
  // Read without order or page, since pending objects can add or remove matches ahead of the
  // requested page.
  Expected<std::vector<Match>> matches = storeMatches(false, false);
  if (!matches) return unexpected(matches.error());
  std::unordered_set<std::int64_t> judgedInMemory;
  // Covers the stored row of each pending object, whether deleted, changed or no longer matching.
  // Keys are compared without their entity, which is why the pending objects must come from one
  // tree. If rows 1, 2 and 3 match, 2 is pending and no longer matches, and a pending 7 does, the
  // result is 1, 3, 7.
  for (const ManagedObject* object : pending) judgedInMemory.insert(object->objectID().primaryKey());
  std::erase_if(*matches, [&](const Match& match) { return judgedInMemory.contains(match.primaryKey); });
  for (ManagedObject* object : pending) {
    // A deleted object has done its part once its stored row is gone.
    if (object->isDeleted() || deletedInAncestors_.contains(object)) continue;
    // The pending list spans the tree, so the entity test that SQL applied to the rows is repeated
    // here: any sub-entity, or exactly the fetched one.
    bool isKind = request_.includesSubentities ? object->entity().isKindOfEntity(*entity_) : &object->entity() == entity_;
    if (!isKind) continue;
    if (request_.predicate) {
      Expected<bool> matched = evaluateValidatedPredicate(*request_.predicate, *object);
      if (!matched) return unexpected(matched.error());
      if (!*matched) continue;
    }
    Expected<Match> match = inMemoryMatch(*object);
    if (!match) return unexpected(match.error());
    matches->push_back(std::move(*match));
  }
  // Paging must follow sorting, and building the results comes last, so only the objects of the
  // page are loaded.
  sortMatches(*matches);
  page(*matches);
  if (request_.resultType == FetchRequest::ResultType::dictionary) {
    Expected<std::vector<FetchedDictionary>> rows = dictionariesInMemory(*matches);
    if (!rows) return unexpected(rows.error());
    return std::move(*rows);
  }
  return results(*matches);
}

// Reads the sort values from the live object, in descriptor order, so they line up with those
// storeMatches() took from the rows. It leaves match.values unset, which makes
// dictionariesInMemory() read the object itself.
Expected<FetchRequestExecution::Match> FetchRequestExecution::inMemoryMatch(ManagedObject& object) const {
  Match match{&object.entity(), object.objectID().primaryKey(), {}, std::nullopt};
  for (const SortDescriptor& descriptor : request_.sortDescriptors) {
    Expected<PredicateValue> value = keyPathValue(Expression::forKeyPath(descriptor.key), object);
    if (!value) return unexpected(value.error());
    match.sortValues.push_back(std::move(*value));
  }
  return match;
}

// The order SQL gives: each key in turn (nil first when ascending), then the primary key.
void FetchRequestExecution::sortMatches(std::vector<Match>& matches) const {
  // Without sort keys the primary key alone decides, as in the ORDER BY of selectSql().
  if (request_.sortDescriptors.empty()) {
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.primaryKey < b.primaryKey; });
    return;
  }
  auto before = [&](const Match& a, const Match& b) {
    for (std::size_t i = 0; i < request_.sortDescriptors.size(); ++i) {
      const SortDescriptor& descriptor = request_.sortDescriptors[i];
      // Points at the stored values and switches to the folded copies only when needed, so values
      // that are not folded are not copied.
      const PredicateValue* x = &a.sortValues[i];
      const PredicateValue* y = &b.sortValues[i];
      PredicateValue foldedX, foldedY;
      const std::string* textX = std::get_if<std::string>(&x->storage());
      const std::string* textY = std::get_if<std::string>(&y->storage());
      // Folding needs text on both sides. A nil or a number is compared as it is.
      if (descriptor.comparator == SortDescriptor::Comparator::caseInsensitiveCompare && textX && textY) {
        foldedX = foldedCase(*textX);
        foldedY = foldedCase(*textY);
        x = &foldedX;
        y = &foldedY;
      }
      // Two values that have no order between them count as equal on this key, and the next key
      // decides.
      std::partial_ordering order = orderPredicateValues(*x, *y).value_or(std::partial_ordering::equivalent);
      if (order == std::partial_ordering::less) return descriptor.ascending;
      if (order == std::partial_ordering::greater) return !descriptor.ascending;
    }
    // The tie-break ascends even under descending keys, just as in SQL.
    return a.primaryKey < b.primaryKey;
  };
  std::sort(matches.begin(), matches.end(), before);
}

void FetchRequestExecution::page(std::vector<Match>& matches) const {
  // Clamped so that the erase cannot run past the end. With 12 matches, offset 10 and limit 5, two
  // remain; with offset 20, none.
  std::size_t offset = std::min(request_.fetchOffset, matches.size());
  matches.erase(matches.begin(), matches.begin() + static_cast<std::ptrdiff_t>(offset));
  if (request_.fetchLimit > 0 && matches.size() > request_.fetchLimit) matches.resize(request_.fetchLimit);
}

// ---- results

Expected<FetchResult> FetchRequestExecution::results(std::vector<Match>& matches) {
  // Shared by both ways. The matches arrive already paged, so a count is simply their number. The
  // matches may be moved from here and must not be used afterwards.
  switch (request_.resultType) {
    case FetchRequest::ResultType::count: return matches.size();
    case FetchRequest::ResultType::managedObjectID: {
      std::vector<ManagedObjectID> ids;
      ids.reserve(matches.size());
      for (const Match& match : matches) ids.emplace_back(store_->identifier(), *match.entity, match.primaryKey);
      return ids;
    }
    case FetchRequest::ResultType::dictionary: {
      Expected<std::vector<FetchedDictionary>> rows = dictionariesInMemory(matches);
      if (!rows) return unexpected(rows.error());
      return std::move(*rows);
    }
    case FetchRequest::ResultType::managedObject: break;
  }
  Expected<ObjectList> fetched = objects(matches);
  if (!fetched) return unexpected(fetched.error());
  return std::move(*fetched);
}

// Objects the context has loaded keep their values (uniquing; pending changes win); faults take the
// rows the fetch read, if it read them.
Expected<ObjectList> FetchRequestExecution::objects(std::vector<Match>& matches) {
  ObjectList fetched;
  fetched.reserve(matches.size());
  for (Match& match : matches) {
    // Gives the context's object for this key, so a row that is already represented there leads to
    // the same object and not to a second one.
    ManagedObject& object = context_.registeredObject(*match.entity, match.primaryKey);
    // An object that is already loaded is skipped, so the row cannot overwrite its values.
    if (match.row && object.isFault()) context_.fulfillFaultFromRow(object, std::move(*match.row));
    fetched.push_back(&object);
  }
  // Loads what is still a fault, such as matches from a merged fetch, which carry no decoded rows.
  if (!request_.returnsObjectsAsFaults)
    if (Expected<void> loaded = context_.fulfillFaults(fetched); !loaded) return unexpected(loaded.error());
  if (Expected<void> prefetched = prefetch(fetched); !prefetched) return unexpected(prefetched.error());
  return fetched;
}

// A row the store answered for an object this context has not loaded is what loading it would
// read; the others are read from the objects.
Expected<std::vector<FetchedDictionary>> FetchRequestExecution::dictionariesInMemory(std::vector<Match>& matches) {
  // A null entry marks a match that is answered from the values read with its row. The others hold
  // the object to read.
  std::vector<ManagedObject*> objects(matches.size(), nullptr);
  ObjectList toLoad;
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const Match& match = matches[i];
    ManagedObject* registered = context_.findRegistered(*match.entity, match.primaryKey);
    // A fault has no loaded values that could differ from the row, so the stored values serve for
    // it as well as for an object the context does not know.
    if (match.values && (registered == nullptr || registered->isFault())) continue;
    objects[i] = registered != nullptr ? registered : &context_.registeredObject(*match.entity, match.primaryKey);
    toLoad.push_back(objects[i]);
  }
  // The stored rows in one statement per entity, not one read per object.
  ignoreResult(context_.fulfillFaults(toLoad), "an object that cannot be loaded with the others is loaded, and its failure answered, by its own read below");
  std::vector<FetchedDictionary> rows;
  rows.reserve(matches.size());
  for (std::size_t m = 0; m < matches.size(); ++m) {
    if (objects[m] == nullptr) {
      // The match gives up its values here. That is allowed once, as each match yields one row.
      rows.emplace_back(propertyNames_, std::move(*matches[m].values));
      continue;
    }
    ManagedObject& object = *objects[m];
    std::vector<FetchedValue> values;
    for (std::size_t i = 0; i < propertyPaths_.size(); ++i) {
      // Tested before the lookup by name, because the name of an object ID entry is only its label
      // in the dictionary.
      if (request_.propertiesToFetch[i].isEvaluatedObjectID) {
        values.emplace_back(object.objectID());
        continue;
      }
      Expected<PropertyValue> value = object.valueForKey(request_.propertiesToFetch[i].name);
      if (!value) return unexpected(value.error());
      // A destination is answered by its object ID, as storedPropertyValues() does, so rows from
      // either source can be compared and deduplicated together.
      if (ManagedObject** destination = std::get_if<ManagedObject*>(&*value))
        values.emplace_back((*destination)->objectID());
      else
        values.emplace_back(std::move(*value));
    }
    rows.emplace_back(propertyNames_, std::move(values));
  }
  if (request_.returnsDistinctResults) removeDuplicates(rows);
  return rows;
}

// Loads the objects each prefetch key path reaches (to-one and to-many, any depth): each step's
// to-many members in one query, the objects it reaches in one statement per entity.
Expected<void> FetchRequestExecution::prefetch(const ObjectList& objects) const {
  for (const std::string& path : request_.relationshipKeyPathsForPrefetching) {
    // Each path starts again from the fetched objects, while the steps within a path build on each
    // other. For "batch.items" the first step moves from the objects to their batches, and the
    // second from the batches to their items.
    ObjectList current = objects;
    if (Expected<void> loaded = context_.fulfillFaults(current); !loaded) return loaded;
    Expression keyPath = Expression::forKeyPath(path);
    for (const std::string& key : keyPath.keys()) {
      // Comes before the loop, so that valueForKey() below finds the members loaded instead of
      // reading them object by object.
      if (Expected<void> members = context_.loadMembers(current, key); !members)
        return unexpected(members.error().withContext(fmt::format("prefetching \"{}\"", path)));
      ObjectList next;
      for (ManagedObject* object : current) {
        Expected<PropertyValue> value = object->valueForKey(key);
        if (!value) return unexpected(value.error().withContext(fmt::format("prefetching \"{}\"", path)));
        // Only relationship values lead further. A nil or a plain attribute adds nothing, and with
        // no objects left the remaining steps have nothing to follow.
        if (ManagedObject** destination = std::get_if<ManagedObject*>(&*value)) next.push_back(*destination);
        if (ObjectList* members = std::get_if<ObjectList>(&*value)) next.insert(next.end(), members->begin(), members->end());
      }
      // Must finish before the next key is read from these objects, or each fault would be loaded
      // on its own.
      if (Expected<void> loaded = context_.fulfillFaults(next); !loaded) return loaded;
      current = std::move(next);
    }
  }
  return {};
}

// Keeps the first of equal rows, in their order.
void FetchRequestExecution::removeDuplicates(std::vector<FetchedDictionary>& rows) const {
  // Holds indexes and not pointers, because distinct may reallocate as it grows.
  std::unordered_multimap<std::size_t, std::size_t> keptByHash;  // hash -> index into distinct
  std::vector<FetchedDictionary> distinct;
  for (FetchedDictionary& row : rows) {
    const std::size_t hash = row.hash();
    auto [first, last] = keptByHash.equal_range(hash);
    // The hash only narrows the search. Equality decides, so different rows with the same hash are
    // both kept.
    if (std::any_of(first, last, [&](const auto& kept) { return distinct[kept.second] == row; })) continue;
    // The size before the push is the index the row is about to take, so this line must stay ahead
    // of the push.
    keptByHash.emplace(hash, distinct.size());
    distinct.push_back(std::move(row));
  }
  rows = std::move(distinct);
}

// Looks a stored entity name up in the store's model. Callers must check for nullptr: rows of an
// unknown entity are skipped, and a destination of one reads as nil.
const EntityDescription* FetchRequestExecution::entityNamed(std::string_view name) const {
  return store_->model().entity(name);
}

}  // namespace tessivane
