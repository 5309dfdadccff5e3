// PredicateSql - the SQL of a fetch's conditions and orders over the store's tables.
#include "platform/store/PredicateSql.h"

#include <fmt/format.h>

#include "platform/core/Fatal.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/SqliteStatement.h"

namespace tessivane {
namespace {

using Op = PredicateOperator;

// Covers the operators that take exactly one value on the right. IN, BETWEEN and CONTAINS have
// their own SQL shapes and are handled by the callers first, so one arriving here is a programming
// error and ends in fatalError rather than in wrong SQL.
std::string_view sqlOperator(Op op) {
  switch (op) {
    case Op::equalTo: return "=";
    case Op::notEqualTo: return "<>";
    case Op::lessThan: return "<";
    case Op::lessThanOrEqualTo: return "<=";
    case Op::greaterThan: return ">";
    case Op::greaterThanOrEqualTo: return ">=";
    default: fatalError("no SQL operator for a list comparison");
  }
}

}  // namespace

// Keeps references to schema and entity, so both must outlive this object.
PredicateSql::PredicateSql(const StoreSchema& schema, const EntityDescription& entity, const Uuid& storeIdentifier)
    : schema_(schema), entity_(entity), storeIdentifier_(storeIdentifier) {
  // The empty path stands for the fetched row itself. This entry ends the recursion in aliasFor
  // and makes the first join t1, since an alias takes its number from the size of the map.
  aliases_.emplace(std::vector<const RelationshipDescription*>{}, "t0");
}

// The number is the size after the push, so the first value becomes ?1. Entries of bindings_ must
// never be removed or reordered, because SQL text already handed out refers to them by position.
std::string PredicateSql::parameter(PredicateValue value) {
  bindings_.push_back(std::move(value));
  return fmt::format("?{}", bindings_.size());
}

void PredicateSql::bindAll(SqliteStatement& statement) const {
  for (std::size_t i = 0; i < bindings_.size(); ++i) {
    // SQLite counts parameters from 1, so bindings_[0] belongs to ?1.
    int index = static_cast<int>(i + 1);
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          // Each value must be bound in the form its column holds, or the comparison would miss: a
          // Date as seconds in a double, a Uuid as raw bytes, a Url as text, an object as its
          // primary key. Alternatives not named here are bound as NULL.
          if constexpr (std::is_same_v<T, bool>) statement.bindInteger(index, v ? 1 : 0);
          else if constexpr (std::is_same_v<T, std::int64_t>) statement.bindInteger(index, v);
          else if constexpr (std::is_same_v<T, double>) statement.bindDouble(index, v);
          else if constexpr (std::is_same_v<T, std::string>) statement.bindText(index, v);
          else if constexpr (std::is_same_v<T, Data>) statement.bindBlob(index, v);
          else if constexpr (std::is_same_v<T, Date>) statement.bindDouble(index, v.secondsSince1970);
          else if constexpr (std::is_same_v<T, Uuid>) statement.bindBlob(index, v.bytes());
          else if constexpr (std::is_same_v<T, Url>) statement.bindText(index, v.absoluteString);
          else if constexpr (std::is_same_v<T, ManagedObject*>) statement.bindInteger(index, v->objectID().primaryKey());
          else if constexpr (std::is_same_v<T, ManagedObjectID>) statement.bindInteger(index, v.primaryKey());
          else statement.bindNull(index);
        },
        bindings_[i].storage());
  }
}

std::string PredicateSql::entityCondition(bool includesSubentities) {
  // A table holds a whole entity hierarchy, so a root entity with its sub-entities needs no filter
  // and uses no parameter.
  if (includesSubentities && entity_.parentEntity() == nullptr) return "1";
  const StoreSchema::EntityMapping& mapping = schema_.mapping(entity_);
  if (!includesSubentities) return fmt::format("t0.\"_entity\" = {}", parameter(entity_.name()));
  std::string names;
  // Gives each entity name its own parameter, so three names yield IN (?1, ?2, ?3) when nothing
  // was bound before.
  for (const std::string& name : mapping.kindOfEntityNames) names += (names.empty() ? "" : ", ") + parameter(name);
  return fmt::format("t0.\"_entity\" IN ({})", names);
}

// Key paths with the same leading to-ones share joins: after "a.b.x" has made t1 and t2, "a.b.y"
// finds t2 in the map and adds nothing to joins_.
std::string PredicateSql::aliasFor(const ResolvedKeyPath& path, std::size_t depth) {
  std::vector<const RelationshipDescription*> prefix(path.toOnes.begin(), path.toOnes.begin() + depth);
  if (auto found = aliases_.find(prefix); found != aliases_.end()) return found->second;
  // The owner has to come first. Its join must stand earlier in joins_ because this ON clause
  // names its alias, and it may add a map entry, which changes the number this alias gets.
  std::string owner = aliasFor(path, depth - 1);
  const RelationshipDescription& relationship = *prefix.back();
  std::string alias = fmt::format("t{}", aliases_.size());
  // LEFT JOIN keeps rows whose to-one is empty and gives NULL for the joined columns. An inner
  // join would drop such a row from the whole fetch, even where another branch of an OR matches
  // it.
  joins_ += fmt::format(" LEFT JOIN {} AS {} ON {}.\"_pk\" = {}.{}", schema_.mapping(relationship.destinationEntity()).table,
                        alias, alias, owner, schema_.mapping(relationship.entity()).toOneColumns[relationship.index()]);
  aliases_.emplace(std::move(prefix), alias);
  return alias;
}

// Can add to joins_, so the FROM clause must be put together after the last call. A path that ends
// in a to-one reads the foreign key in the owner's own row and needs no join for the destination.
std::string PredicateSql::valueColumn(const ResolvedKeyPath& path) {
  std::string owner = aliasFor(path, path.toOnes.size());
  if (path.attribute != nullptr)
    return fmt::format("{}.{}", owner, schema_.mapping(path.attribute->entity()).attributeColumns[path.attribute->index()]);
  const RelationshipDescription& relationship = *path.relationship;
  if (!relationship.isToMany())
    return fmt::format("{}.{}", owner, schema_.mapping(relationship.entity()).toOneColumns[relationship.index()]);
  // A fresh alias for each subquery keeps the counted table apart from t0 when both are the same
  // table. If the owner was reached through an empty to-one, its "_pk" is NULL, no row matches and
  // the count is 0.
  std::string counted = fmt::format("s{}", ++subqueries_);
  if (relationship.isManyToMany()) {
    const StoreSchema::JoinMapping& join = schema_.join(relationship);
    return fmt::format("(SELECT count(*) FROM {} AS {} WHERE {}.{} = {}.\"_pk\")", join.table, counted, counted,
                       join.ownerColumn, owner);
  }
  // A one-to-many relationship has no column on the owner's side; the members point back through
  // the inverse to-one, so rows with that foreign key are counted.
  const RelationshipDescription& inverse = relationship.inverseRelationship();
  return fmt::format("(SELECT count(*) FROM {} AS {} WHERE {}.{} = {}.\"_pk\")",
                     schema_.mapping(relationship.destinationEntity()).table, counted, counted,
                     schema_.mapping(inverse.entity()).toOneColumns[inverse.index()], owner);
}

std::string PredicateSql::destinationEntityColumn(const ResolvedKeyPath& path) {
  // Here the last relationship has to be crossed too, so it is appended to a copy of the path and
  // joined like the others. The path must end in a to-one relationship, not in an attribute.
  ResolvedKeyPath through = path;
  through.toOnes.push_back(path.relationship);
  return fmt::format("{}.\"_entity\"", aliasFor(through, through.toOnes.size()));
}

// Primary keys are unique only within one store, so the store identifier is compared before a key
// is handed out. Nil and plain values give nullopt as well.
std::optional<std::int64_t> PredicateSql::keyOf(const PredicateValue& value) const {
  if (ManagedObject* const* object = std::get_if<ManagedObject*>(&value.storage())) {
    ManagedObjectID id = (*object)->objectID();
    if (id.storeIdentifier() == storeIdentifier_) return id.primaryKey();
  }
  if (const ManagedObjectID* id = std::get_if<ManagedObjectID>(&value.storage()))
    if (id->storeIdentifier() == storeIdentifier_) return id->primaryKey();
  return std::nullopt;
}

// Turns the tree into text recursively, adding parameters and joins as it goes. After an error,
// those made for earlier subpredicates stay behind, so the object should not be used for another
// statement.
Expected<std::string> PredicateSql::condition(const Predicate& predicate) {
  // Limits the depth before the recursion below can use up the stack.
  if (Expected<void> bounded = predicate.checkNestingDepth(); !bounded) return unexpected(bounded.error());
  switch (predicate.kind()) {
    case Predicate::Kind::truePredicate: return std::string("1");
    case Predicate::Kind::falsePredicate: return std::string("0");
    case Predicate::Kind::comparison: return comparison(predicate);
    case Predicate::Kind::notPredicate: {
      // A comparison with NULL is NULL in SQL; as a predicate it is false, so NOT must make it true.
      Expected<std::string> inner = condition(predicate.subpredicates().front());
      if (!inner) return inner;
      return fmt::format("NOT coalesce({}, 0)", *inner);
    }
    case Predicate::Kind::andPredicate:
    case Predicate::Kind::orPredicate: {
      std::string joined;
      for (const Predicate& subpredicate : predicate.subpredicates()) {
        Expected<std::string> inner = condition(subpredicate);
        if (!inner) return inner;
        if (!joined.empty()) joined += predicate.kind() == Predicate::Kind::andPredicate ? " AND " : " OR ";
        joined += *inner;
      }
      // An empty AND is true and an empty OR is false.
      if (joined.empty()) return std::string(predicate.kind() == Predicate::Kind::andPredicate ? "1" : "0");
      // The parentheses keep the grouping of the tree: without them, an OR inside an AND would be
      // split, as AND binds tighter in SQL.
      return fmt::format("({})", joined);
    }
  }
  return std::string("0");
}

// Relies on validation for the shape of the list: two values for BETWEEN, any number for IN, and
// exactly one for the other operators, which is why front() may be read.
Expected<std::string> PredicateSql::comparison(const Predicate& predicate) {
  Expected<PredicateValue::List> values = listOf(predicate.rightExpression());
  if (!values) return unexpected(values.error());
  Op op = predicate.predicateOperator();
  if (predicate.leftExpression().kind() == Expression::Kind::evaluatedObject) return selfComparison(op, *values);
  Expected<ResolvedKeyPath> path = resolveKeyPath(entity_, predicate.leftExpression());
  if (!path) return unexpected(path.error());
  // Has to come before valueColumn, which would turn a to-many path into a count.
  if (op == Op::contains) return containsCondition(*path, values->front());
  std::string column = valueColumn(*path);
  // An uncounted relationship path yields a foreign key and is compared by object; a counted one
  // yields a number and is compared like an attribute.
  bool isObjectPath = path->attribute == nullptr && !path->counted;
  return isObjectPath ? objectComparison(column, op, *values) : valueComparison(column, op, *values);
}

std::string PredicateSql::selfComparison(Op op, const PredicateValue::List& values) {
  return objectComparison("t0.\"_pk\"", op, values);
}

// Objects compare by primary key; an object of another store matches nothing.
std::string PredicateSql::objectComparison(const std::string& column, Op op, const PredicateValue::List& values) {
  if (op == Op::in) {
    std::string keys;
    for (const PredicateValue& value : values)
      if (std::optional<std::int64_t> key = keyOf(value)) keys += fmt::format("{}{}", keys.empty() ? "" : ",", *key);
    if (keys.empty()) return "0";
    // All keys travel in one text parameter, such as "[3,7]", which json_each unpacks into rows. A
    // long list therefore doesn't run into SQLite's limit on the number of parameters.
    return fmt::format("{} IN (SELECT value FROM json_each({}))", column, parameter(fmt::format("[{}]", keys)));
  }
  const PredicateValue& value = values.front();
  if (value.isNil()) return fmt::format("{} IS {}NULL", column, op == Op::equalTo ? "" : "NOT ");
  std::optional<std::int64_t> key = keyOf(value);
  // No row can hold an object of another store, so == is false. Otherwise rows with an empty
  // column are still left out, just as <> against a real key would leave them out.
  if (!key) return op == Op::equalTo ? "0" : fmt::format("{} IS NOT NULL", column);
  return fmt::format("{} {} {}", column, sqlOperator(op), parameter(*key));
}

std::string PredicateSql::valueComparison(const std::string& column, Op op, const PredicateValue::List& values) {
  if (op == Op::in) {
    std::string list;
    // Nil is left out because a NULL in the list would make IN answer NULL instead of false for
    // the rows that don't match.
    for (const PredicateValue& value : values)
      if (!value.isNil()) list += (list.empty() ? "" : ", ") + parameter(value);
    return list.empty() ? "0" : fmt::format("{} IN ({})", column, list);
  }
  if (op == Op::between) {
    if (values[0].isNil() || values[1].isNil()) return "0";
    // The compiler may evaluate the two parameter calls in either order. Each placeholder carries
    // its own number, so the right bound is bound to it either way.
    return fmt::format("{} BETWEEN {} AND {}", column, parameter(values[0]), parameter(values[1]));
  }
  const PredicateValue& value = values.front();
  // In SQL, = and <> with NULL give NULL, so nil needs IS. An ordering against nil matches
  // nothing.
  if (value.isNil()) {
    if (op == Op::equalTo) return fmt::format("{} IS NULL", column);
    if (op == Op::notEqualTo) return fmt::format("{} IS NOT NULL", column);
    return "0";
  }
  return fmt::format("{} {} {}", column, sqlOperator(op), parameter(value));
}

std::string PredicateSql::containsCondition(const ResolvedKeyPath& path, const PredicateValue& member) {
  // Nil or a member from another store can't be in the relationship, so the answer is settled
  // before any join or alias is made.
  std::optional<std::int64_t> key = keyOf(member);
  if (!key) return "0";
  std::string owner = aliasFor(path, path.toOnes.size());
  const RelationshipDescription& relationship = *path.relationship;
  std::string alias = fmt::format("s{}", ++subqueries_);
  if (relationship.isManyToMany()) {
    const StoreSchema::JoinMapping& join = schema_.join(relationship);
    // On the fetched entity itself the owners of the member come from the join table's index, and
    // only they are looked up, rather than every candidate row probing the join table in turn. A
    // joined owner may be NULL, which IN would answer with NULL: EXISTS stays there.
    if (path.toOnes.empty())
      return fmt::format("{}.\"_pk\" IN (SELECT {}.{} FROM {} AS {} WHERE {}.{} = {})", owner, alias, join.ownerColumn,
                         join.table, alias, alias, join.memberColumn, parameter(*key));
    return fmt::format("EXISTS (SELECT 1 FROM {} AS {} WHERE {}.{} = {}.\"_pk\" AND {}.{} = {})", join.table, alias, alias,
                       join.ownerColumn, owner, alias, join.memberColumn, parameter(*key));
  }
  // The member's own row holds the link in a one-to-many relationship, so the subquery finds that
  // single row by primary key and tests whether its foreign key names the owner.
  const RelationshipDescription& inverse = relationship.inverseRelationship();
  return fmt::format("EXISTS (SELECT 1 FROM {} AS {} WHERE {}.{} = {}.\"_pk\" AND {}.\"_pk\" = {})",
                     schema_.mapping(relationship.destinationEntity()).table, alias, alias,
                     schema_.mapping(inverse.entity()).toOneColumns[inverse.index()], owner, alias, parameter(*key));
}

}  // namespace tessivane
