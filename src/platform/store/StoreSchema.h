// StoreSchema - how a model maps onto SQLite tables: table and column names, the schema text and
// the statements the store runs for each entity.
//
// Built once per store from the model; immutable afterwards. Every identifier in the SQL comes from
// the model (whose names are checked identifiers) and is quoted; every value is a bound parameter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/store/ManagedObjectModel.h"

namespace tessivane {

class StoreSchema {
public:
  // The SQL of one entity. Attribute and to-one columns are listed by the entity's attribute and
  // relationship indexes; transient attributes and to-many relationships have no column ("").
  struct EntityMapping {
    std::string table;  // quoted name of the root entity's table
    std::vector<std::string> attributeColumns;
    std::vector<std::string> toOneColumns;
    // INSERT with ?1 = _pk, ?2 = _version, ?3 = entity name, then from ?4 on the stored attributes
    // and to-ones in index order.
    std::string insertSql;
    // SELECT _entity, _version, stored attributes, to-ones WHERE _pk = ?1.
    std::string selectSql;
    // SELECT _pk, then the columns of selectSql, of the rows whose keys ?1 lists as a JSON array.
    std::string selectManySql;
    // UPDATE of every stored column with the same parameters as insertSql, and ?3 the version
    // expected in the row: it only changes a row that nobody else saved since it was read.
    std::string updateSql;
    // SELECT _pk, _entity of the entity's rows (?1 = entity name), and of the rows of the entity
    // and its sub-entities (parameters: kindOfEntityNames in order).
    std::string selectKeysSql;
    std::string selectKeysWithSubentitiesSql;
    std::vector<std::string> kindOfEntityNames;
    // DELETE of the row with _pk ?1 when its _version is ?2, and of the row with _pk ?1 whatever its
    // version.
    std::string deleteSql;
    std::string deleteAnyVersionSql;
  };

  // The table of a many-to-many pair, seen from one of its two relationships.
  struct JoinMapping {
    std::string table;
    std::string ownerColumn;   // holds the primary key of the relationship's own object
    std::string memberColumn;  // holds the primary key of the destination
    // Adds the pair (?1 = owner key, ?2 = member key) unless it is there; removes it.
    std::string linkSql;
    std::string unlinkSql;
  };

  // A table or index of the schema as "sqlite_master" lists it: the name unquoted, the statement
  // as SQLite keeps it.
  struct SchemaObject {
    std::string type;  // "table" or "index"
    std::string name;
    std::string sql;
  };

  // The SQL that deletes rows of one inheritance tree by key, in two forms: for the keys of a JSON
  // array bound to ?1, and for every key from ?1 to ?2 (a range the caller has found to hold only
  // rows to delete, which spares SQLite a search per key).
  struct BatchDeletion {
    std::string selectSql;  // SELECT _pk, _entity of the rows that exist
    // Clears what refers to the rows: every foreign key column holding one of the keys is set to
    // NULL (and its row's version raised, as any change of the row does); join rows go.
    std::vector<std::string> clearReferencesSql;
    std::string deleteSql;
  };

  explicit StoreSchema(const ManagedObjectModel& model);

  const EntityMapping& mapping(const EntityDescription& entity) const { return entities_.at(&entity); }
  // Requires: relationship.isManyToMany().
  const JoinMapping& join(const RelationshipDescription& relationship) const { return joins_.at(&relationship); }
  // The SQL that lists the destinations (_pk, _entity) of a to-many relationship for ?1 = owner key.
  const std::string& toManyKeysSql(const RelationshipDescription& relationship) const {
    return toManySql_.at(&relationship);
  }
  // The same for every owner key in the JSON array ?1: (owner, _pk, _entity), by owner, then key.
  const std::string& toManyKeysOfOwnersSql(const RelationshipDescription& relationship) const {
    return toManyOfOwnersSql_.at(&relationship);
  }
  // Requires: root is an inheritance root of the model.
  const BatchDeletion& batchDeletion(const EntityDescription& root) const { return batchDeletions_.at(&root); }
  const BatchDeletion& batchDeletionOfRange(const EntityDescription& root) const {
    return rangeBatchDeletions_.at(&root);
  }

  // Every table and index of the model version, in the order they are made.
  const std::vector<SchemaObject>& objects() const { return objects_; }
  // The indexes of indexed attributes. They belong to no model version: the signature leaves them
  // out, a store is not refused for lacking them or for holding other well-formed ones, and opening
  // a store for writing makes its attribute indexes these.
  const std::vector<SchemaObject>& attributeIndexes() const { return attributeIndexes_; }
  // A hash of the schema text of objects(): equal signatures mean the same tables and columns.
  const std::string& signature() const { return signature_; }
  // The signature of a schema made of these statements, in whatever order.
  static std::string signatureOf(std::vector<std::string> statements);

  // Of a many-to-many pair, the relationship whose object's key goes into "_owner".
  static const RelationshipDescription& joinOwnerSide(const RelationshipDescription& relationship);

  // "_index.<root entity>.<column>": the name of an attribute index, a form no other table or index
  // of a store has.
  static bool isAttributeIndexName(std::string_view name);
  // The index of column in table as attributeIndexes() make it: the one form a file's attribute
  // index may take.
  static SchemaObject attributeIndex(std::string_view table, std::string_view column);
  // Whether a file's object is an attribute index on one of the model's entity tables, named and
  // made as attributeIndex() makes it (the column may be one the model no longer indexes).
  bool isWellFormedAttributeIndex(const SchemaObject& object) const;

  // The identifier as SQL quotes it ("name", an inner '"' doubled), so that it is only ever a name.
  static std::string quoted(std::string_view identifier);

private:
  void mapRoot(const EntityDescription& root);
  void mapEntity(const EntityDescription& entity, const std::unordered_map<const void*, std::string>& columns);
  void mapJoin(const RelationshipDescription& relationship);
  void mapToMany(const RelationshipDescription& relationship);
  void mapBatchDeletion(const EntityDescription& root);
  void addObject(std::string_view type, std::string name, std::string sql);

  std::unordered_map<const EntityDescription*, EntityMapping> entities_;
  std::unordered_map<const RelationshipDescription*, JoinMapping> joins_;
  std::unordered_map<const RelationshipDescription*, std::string> toManySql_;
  std::unordered_map<const RelationshipDescription*, std::string> toManyOfOwnersSql_;
  std::unordered_map<const EntityDescription*, BatchDeletion> batchDeletions_;
  std::unordered_map<const EntityDescription*, BatchDeletion> rangeBatchDeletions_;
  // SQL that clears references to a root's rows, up to "WHERE <column>" (the key condition follows),
  // gathered while the tables are mapped.
  std::unordered_map<const EntityDescription*, std::vector<std::string>> referenceClearing_;
  std::vector<SchemaObject> objects_;
  std::vector<SchemaObject> attributeIndexes_;
  std::string signature_;
};

}  // namespace tessivane
