// TidekeeperStoreTest - a store with the system's model and a data library for the tests of the
// deletion program: stored objects made and marked in the test's own context, passes run as the
// program runs them (a container of their own on the store, installed as the process's delegate
// while they run), a socket folder of the test's own for the notifications, and the program's log
// lines recorded.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "foundations/ApplicationDataContainer.h"
#include "foundations/ProcessAlias.h"
#include "foundations/protocols/DeletionInfoFile.h"
#include "platform/io/BoundedFileRead.h"
#include "platform/ipc/DistributedNotificationCenter.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/StoredObject.h"
#include "stored/TessivaneModel.h"
#include "support/store/StoreTestSupport.h"
#include "support/stored/RunStoreTest.h"
#include "tidekeeper/DeleteStoreObjectsOperation.h"
#include "tidekeeper/TidekeeperContainer.h"
#include "tidekeeper/RecordedTidekeeperLog.h"
#include "tidekeeper/TidekeeperLog.h"

namespace tessivane::testing {

// A folder of the test's own in the user's socket folder, so that no notification of a test reaches
// a running application; removed at the end.
class NotificationSocketFolder {
public:
  NotificationSocketFolder() {
    static std::atomic<int> counter{0};
    Expected<std::filesystem::path> runtime = DistributedNotificationCenter::defaultSocketFolder();
    EXPECT_TRUE(runtime.has_value()) << runtime.error().message();
    path_ = *runtime / fmt::format("tidekeeper-test-{}-{}", ::getpid(), counter++);
    std::filesystem::remove_all(path_);
    EXPECT_EQ(::mkdir(path_.c_str(), 0700), 0);
  }
  ~NotificationSocketFolder() { std::filesystem::remove_all(path_); }
  NotificationSocketFolder(const NotificationSocketFolder&) = delete;
  NotificationSocketFolder& operator=(const NotificationSocketFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

class TidekeeperStoreTest : public RunStoreTest {
protected:
  struct PassOutcome {
    std::int64_t numberOfDeletedObjects = 0;
    std::vector<Error> errors;
  };

  std::vector<std::string> logLines() { return log_.lines(); }

  StoredObject* insert(std::string_view entity) { return context().insertNewObject<StoredObject>(entity).value(); }
  static void link(StoredObject* object, std::string_view key, StoredObject* target) {
    const RelationshipDescription* relationship = object->entity().relationship(key);
    ASSERT_NE(relationship, nullptr) << object->entity().name() << " has no relationship " << key;
    if (relationship->isToMany()) {
      ASSERT_TRUE(object->mutableSetValueForKey(key).value().insert(target).has_value());
    } else {
      ASSERT_TRUE(object->setValueForKey(key, PropertyValue(static_cast<ManagedObject*>(target))).has_value());
    }
  }
  StoredObject* insertOwnedBy(std::string_view entity, std::string_view key, StoredObject* owner) {
    StoredObject* object = insert(entity);
    link(object, key, owner);
    return object;
  }
  static void mark(StoredObject* object, bool marked = true) {
    ASSERT_TRUE(object->setValueForKey("destinedForDeletion", PropertyValue(marked)).has_value());
  }

  std::filesystem::path location(const std::string& relativePath) { return library().URLForRelativePath(relativePath).value(); }
  static std::filesystem::path temporaryFolder() {
    return ApplicationDataContainer::storeDirectory() / ApplicationDataContainer::temporaryFolderName;
  }

  std::int64_t rows(const std::string& sql) { return RawDatabase(delegate_.URLForStore()).count(sql); }
  // Rows of exactly entity in its inheritance tree's table.
  std::int64_t rowsOf(std::string_view entity) {
    const EntityDescription& described = *context().persistentStoreCoordinator()->managedObjectModel().entity(entity);
    return rows("SELECT count(*) FROM \"" + described.rootEntity().name() + "\" WHERE \"_entity\" = '" +
                std::string(entity) + "'");
  }

  // Runs one pass as the program does; prepare, when given, sees the pass's container first (its
  // store is loaded), and what it answers is kept until the pass has ended (and destroyed before
  // the container). The test's context is reset afterwards.
  using Prepare = std::function<std::shared_ptr<void>(TidekeeperContainer&)>;
  PassOutcome runPass(const Prepare& prepare = {}) {
    PassOutcome outcome;
    TidekeeperContainer container(tessivaneModel());
    container.setNotificationFolder(sockets_.path());
    Expected<void> loaded = container.loadPersistentStore(tessivaneModelVersion);
    EXPECT_TRUE(loaded.has_value()) << loaded.error().message();
    if (!loaded) return outcome;
    ProcessDelegateProtocol* previous = ProcessAlias::delegate();
    ProcessAlias::setDelegate(&container);
    std::shared_ptr<void> kept = prepare ? prepare(container) : nullptr;
    auto pass = std::make_shared<DeleteStoreObjectsOperation>(container);
    EXPECT_TRUE(container.defaultOperationQueue().addOperation(pass).has_value());
    EXPECT_TRUE(pass->waitUntilFinished().has_value());
    kept.reset();
    ProcessAlias::setDelegate(previous);
    outcome = {pass->numberOfDeletedObjects(), pass->errors()};
    context().reset();
    return outcome;
  }

  // The info files in the temporary folder, by name.
  std::vector<std::string> infoFileNames() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(temporaryFolder(), error))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  DeletionInfoFile readInfoFile(const std::string& name) {
    Expected<std::string> bytes = readFileUpTo(temporaryFolder() / name, std::size_t{64} << 20);
    EXPECT_TRUE(bytes.has_value()) << name;
    if (!bytes) return {};
    Expected<DeletionInfoFile> file = DeletionInfoFile::decode(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    EXPECT_TRUE(file.has_value()) << file.error().message();
    return file ? *file : DeletionInfoFile{};
  }
  static std::vector<Url> urisOf(const std::vector<ManagedObjectID>& ids) {
    std::vector<Url> uris;
    for (const ManagedObjectID& id : ids) uris.push_back(Url{id.uriRepresentation()});
    return uris;
  }

  NotificationSocketFolder sockets_;

private:
  RecordedTidekeeperLog log_;
};

}  // namespace tessivane::testing
