// DeletionStoreTest - a store with the system's model and a data library for the deletion tests:
// objects inserted by entity name and linked by key, data files written where stored paths say,
// and a look at the rows behind the store's back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/store/ManagedObjectContext.h"
#include "stored/StoredObject.h"
#include "support/store/StoreTestSupport.h"
#include "support/stored/RunStoreTest.h"

namespace tessivane::testing {

class DeletionStoreTest : public RunStoreTest {
protected:
  StoredObject* insert(std::string_view entity) { return context().insertNewObject<StoredObject>(entity).value(); }
  // Sets the to-one key of object to target (or adds target to the to-many key).
  static void link(StoredObject* object, std::string_view key, StoredObject* target) {
    const RelationshipDescription* relationship = object->entity().relationship(key);
    ASSERT_NE(relationship, nullptr) << object->entity().name() << " has no relationship " << key;
    if (relationship->isToMany()) {
      ASSERT_TRUE(object->mutableSetValueForKey(key).value().insert(target).has_value());
    } else {
      ASSERT_TRUE(object->setValueForKey(key, PropertyValue(static_cast<ManagedObject*>(target))).has_value());
    }
  }
  // An object of entity whose to-one key points at owner.
  StoredObject* insertOwnedBy(std::string_view entity, std::string_view key, StoredObject* owner) {
    StoredObject* object = insert(entity);
    link(object, key, owner);
    return object;
  }

  std::filesystem::path location(const std::string& relativePath) { return library().URLForRelativePath(relativePath).value(); }
  // A small file at the library-relative path, its folders made.
  void writeFile(const std::string& relativePath) {
    std::filesystem::path file = location(relativePath);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "points";
  }
  bool exists(const std::string& relativePath) { return std::filesystem::exists(location(relativePath)); }

  std::int64_t rows(const std::string& sql) { return RawDatabase(delegate_.URLForStore()).count(sql); }
  // Rows of exactly entity in its inheritance tree's table.
  std::int64_t rowsOf(std::string_view entity) {
    const EntityDescription& described = *context().persistentStoreCoordinator()->managedObjectModel().entity(entity);
    return rows("SELECT count(*) FROM \"" + described.rootEntity().name() + "\" WHERE \"_entity\" = '" +
                std::string(entity) + "'");
  }
  // Refuses, inside the store, to delete the rows of root's table that match condition (SQL on the
  // row), as a store damaged or written by another program could: a table the model does not know
  // holds a key to each of them. The deletion fails with refusedDeletionText. allowDeletions()
  // lifts every refusal.
  void refuseDeletion(std::string_view root, std::string_view condition) {
    const std::string table = "refusal" + std::to_string(refusals_++);
    RawDatabase(delegate_.URLForStore())
        .execute("CREATE TABLE \"" + table + "\" (\"key\" INTEGER REFERENCES \"" + std::string(root) +
                 "\" (\"_pk\")); INSERT INTO \"" + table + "\" SELECT \"_pk\" FROM \"" + std::string(root) +
                 "\" WHERE " + std::string(condition));
  }
  void allowDeletions() {
    RawDatabase database(delegate_.URLForStore());
    for (; refusals_ > 0; --refusals_) database.execute("DROP TABLE \"refusal" + std::to_string(refusals_ - 1) + "\"");
  }
  static constexpr const char* refusedDeletionText = "FOREIGN KEY constraint failed";

private:
  int refusals_ = 0;
};

}  // namespace tessivane::testing
