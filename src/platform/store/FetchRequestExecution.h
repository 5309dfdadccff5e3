// FetchRequestExecution - runs one fetch request for a context.
//
// A fetch answers what the context would see if its pending changes were saved: the store's matching
// rows, without the rows of objects the context has changed, plus the context's inserted and changed
// objects that match in memory; order, offset and limit apply after that merge. An object the context
// has not changed is judged on its stored row (also where a key path reaches a related object that
// the context has changed). Without pending changes of the entity's tree the whole fetch runs in SQL.
// In a child context the ancestors' pending objects count as pending too (the nearest context's
// state wins; an object deleted anywhere in the chain matches nothing).
#pragma once

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/FetchResult.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/PredicateSql.h"

namespace tessivane {

class ManagedObjectContext;
class SqliteStatement;

class FetchRequestExecution {
public:
  FetchRequestExecution(ManagedObjectContext& context, const FetchRequest& request)
      : context_(context), request_(request) {}

  [[nodiscard]] Expected<FetchResult> run();

private:
  // A matching object: its row, the values of the sort keys, the row's values when the fetch
  // read them with the keys, and the stored values of the properties to fetch when it read those.
  struct Match {
    const EntityDescription* entity;
    std::int64_t primaryKey;
    std::vector<PredicateValue> sortValues;
    std::optional<PersistentStore::Row> row{};
    std::optional<std::vector<FetchedValue>> values{};
  };

  [[nodiscard]] Expected<void> prepare();
  [[nodiscard]] Expected<void> resolveSortKeys();
  [[nodiscard]] Expected<void> resolveProperties();
  ObjectList pendingObjects() const;
  [[nodiscard]] Expected<void> addAncestorsPendingObjects(ObjectList& pending);
  FetchResult emptyResult() const;

  [[nodiscard]] Expected<FetchResult> runInStore();
  [[nodiscard]] Expected<FetchResult> runMerged(const ObjectList& pending);
  [[nodiscard]] Expected<std::size_t> countInStore();
  [[nodiscard]] Expected<std::vector<Match>> storeMatches(bool ordered, bool paged);
  [[nodiscard]] Expected<std::string> selectSql(const std::string& columns, bool ordered, bool paged);
  // The value columns of the rows of every entity the fetch may answer, for loading the objects from
  // the fetch's own statement; fills rowColumns_ with where each entity's values lie.
  std::string rowValueColumns(int firstColumn);
  [[nodiscard]] Expected<Match> inMemoryMatch(ManagedObject& object) const;
  void sortMatches(std::vector<Match>& matches) const;
  void page(std::vector<Match>& matches) const;

  [[nodiscard]] Expected<FetchResult> results(std::vector<Match>& matches);
  [[nodiscard]] Expected<ObjectList> objects(std::vector<Match>& matches);
  [[nodiscard]] Expected<std::vector<FetchedDictionary>> dictionariesInStore();
  // The columns of the properties to fetch, and their values read from a statement from column on.
  std::string propertyColumns();
  std::vector<FetchedValue> storedPropertyValues(const SqliteStatement& statement, int column,
                                                 const EntityDescription& entity, std::int64_t primaryKey) const;
  [[nodiscard]] Expected<std::vector<FetchedDictionary>> dictionariesInMemory(std::vector<Match>& matches);
  [[nodiscard]] Expected<void> prefetch(const ObjectList& objects) const;
  void removeDuplicates(std::vector<FetchedDictionary>& rows) const;
  const EntityDescription* entityNamed(std::string_view name) const;

  ManagedObjectContext& context_;
  const FetchRequest& request_;
  PersistentStore* store_ = nullptr;
  const EntityDescription* entity_ = nullptr;
  std::optional<PredicateSql> sql_;
  std::vector<ResolvedKeyPath> sortPaths_;
  std::vector<ResolvedKeyPath> propertyPaths_;  // per property to fetch; empty for the object's ID
  std::shared_ptr<const std::vector<std::string>> propertyNames_;
  std::unordered_set<const ManagedObject*> deletedInAncestors_;
  bool loadsRows_ = false;  // objects with their values, read by the fetch's own statement
  std::unordered_map<const EntityDescription*, PersistentStore::RowColumns> rowColumns_;
};

}  // namespace tessivane
