// PredicateSql - the SQL of a fetch's conditions and orders over the store's tables: WHERE text with
// numbered parameters, the LEFT JOINs that key paths across to-one relationships need, and the
// values to bind.
//
// Identifiers come only from the schema (quoted); every value is a bound parameter. The fetched
// entity's table has the alias t0; joins are t1, t2, ... Requires predicates checked with
// validatePredicate(..., forStore = true).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/Predicate.h"
#include "platform/store/PredicateValidation.h"
#include "platform/store/StoreSchema.h"

namespace tessivane {

class SqliteStatement;

class PredicateSql {
public:
  PredicateSql(const StoreSchema& schema, const EntityDescription& entity, const Uuid& storeIdentifier);

  // The condition that selects the entity's rows (and its sub-entities' when asked); "1" when the
  // table holds nothing else.
  std::string entityCondition(bool includesSubentities);
  [[nodiscard]] Expected<std::string> condition(const Predicate& predicate);
  // The column (or count subquery) a resolved key path reads, joining what it crosses.
  std::string valueColumn(const ResolvedKeyPath& path);
  // The "_entity" column of the row a to-one key path leads to.
  std::string destinationEntityColumn(const ResolvedKeyPath& path);
  // A new numbered parameter holding value.
  std::string parameter(PredicateValue value);

  const std::string& joins() const { return joins_; }
  const std::vector<PredicateValue>& bindings() const { return bindings_; }
  // Binds every parameter (numbered from 1 in the order they were made).
  void bindAll(SqliteStatement& statement) const;

private:
  [[nodiscard]] Expected<std::string> comparison(const Predicate& predicate);
  std::string selfComparison(PredicateOperator op, const PredicateValue::List& values);
  std::string objectComparison(const std::string& column, PredicateOperator op, const PredicateValue::List& values);
  std::string valueComparison(const std::string& column, PredicateOperator op, const PredicateValue::List& values);
  std::string containsCondition(const ResolvedKeyPath& path, const PredicateValue& member);
  // The alias of the row reached through the first `depth` to-ones of path.
  std::string aliasFor(const ResolvedKeyPath& path, std::size_t depth);
  // The primary key of an object value of this store; nullopt for another store's.
  std::optional<std::int64_t> keyOf(const PredicateValue& value) const;

  const StoreSchema& schema_;
  const EntityDescription& entity_;
  Uuid storeIdentifier_;
  std::string joins_;
  std::map<std::vector<const RelationshipDescription*>, std::string> aliases_;
  std::vector<PredicateValue> bindings_;
  int subqueries_ = 0;
};

}  // namespace tessivane
