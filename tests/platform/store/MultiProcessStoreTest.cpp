// Several processes on one store file: two writers and a reader at the same time, and deletions made
// by another process merged into a context by ID.
//
// A parent test runs this executable again for each child, with a filter that selects one child
// test and the child's role in environment variables; without them the child tests have nothing to
// do and are skipped. Nothing here waits for a time: children end when their work is done, and the
// reader ends when it sees the mark the parent saves after both writers have ended.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "support/store/StoreTestSupport.h"

extern char** environ;

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using testing::Batch;
using testing::Sample;

constexpr const char* storeVariable = "TESSIVANE_CHILD_STORE";
constexpr const char* argumentVariable = "TESSIVANE_CHILD_ARGUMENT";
constexpr int savesPerWriter = 100;
constexpr int attemptsPerSave = 1000;
// Written samples carry count32 1; the parent's mark that the writers have ended carries 2; each
// writer saves a mark 3 when it is ready, and begins when both are.
constexpr std::int32_t writtenMark = 1;
constexpr std::int32_t writersEndedMark = 2;
constexpr std::int32_t writerReadyMark = 3;

// Starts this executable running only childTest, with the store and an argument in its environment.
pid_t startChild(const std::string& childTest, const std::filesystem::path& store, const std::string& argument) {
  std::string executable = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=MultiProcessStoreChild." + childTest;
  std::vector<std::string> added = {std::string(storeVariable) + "=" + store.string(),
                                    std::string(argumentVariable) + "=" + argument};
  std::vector<char*> arguments = {executable.data(), filter.data(), nullptr};
  std::vector<char*> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
  for (std::string& variable : added) environment.push_back(variable.data());
  environment.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, executable.c_str(), nullptr, nullptr, arguments.data(), environment.data()) != 0) return -1;
  return child;
}

// The child's exit status; -1 when it did not end normally.
int waitForChild(pid_t child) {
  int status = 0;
  if (child <= 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Busy waits of children are bounded by retries generous enough for a slow machine.
std::unique_ptr<PersistentContainer> openForChild(const std::filesystem::path& store, bool readOnly) {
  auto container = std::make_unique<PersistentContainer>("TestStore", testing::testModel());
  container->setPersistentStoreDescription(
      {.url = store, .readOnly = readOnly, .busyTimeout = std::chrono::minutes(2), .busyRetryLimit = 100'000});
  Expected<void> loaded = container->loadPersistentStores();
  EXPECT_TRUE(loaded.has_value()) << loaded.error().message();
  return loaded ? std::move(container) : nullptr;
}

std::size_t countMarked(ManagedObjectContext& context, std::int32_t mark) {
  FetchRequest request{.entityName = "Sample", .predicate = Predicate::withFormat("count32 == %@", {mark}).value()};
  Expected<std::size_t> count = context.countForFetchRequest(request);
  EXPECT_TRUE(count.has_value()) << count.error().message();
  return count.value_or(0);
}

std::int64_t counterValue(PersistentContainer& container, const std::string& counterUri) {
  ManagedObjectContext& context = container.viewContext();
  context.reset();
  auto id = container.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(counterUri);
  Expected<ManagedObject*> counter = context.existingObjectWithID(id.value());
  EXPECT_TRUE(counter.has_value()) << counter.error().message();
  return counter ? dynamic_cast<Sample*>(*counter)->count64().value_or(-1) : -1;
}

class MultiProcessStoreTest : public ::testing::Test {
protected:
  std::filesystem::path storePath() const { return folder_.path() / "shared.sqlite"; }
  testing::TemporaryFolder folder_{"tessivane-processes"};
};

// Each writer saves 100 times a new sample together with the shared counter raised by one; a save
// that meets the other writer's newer counter fails, rolls back and is tried again. No save is lost
// and no reader ever sees a counter ahead of the samples saved with it.
TEST_F(MultiProcessStoreTest, TwoWritersAndAReaderShareOneStoreFile) {
  std::string counterUri;
  {
    auto container = testing::openContainer(storePath());
    ASSERT_NE(container, nullptr);
    Sample* counter = container->viewContext().insertNewObject<Sample>("Sample").value();
    counter->setCount64(0);
    ASSERT_TRUE(container->viewContext().save().has_value());
    counterUri = counter->objectID().uriRepresentation();
  }
  pid_t reader = startChild("Reader", storePath(), counterUri);
  pid_t writerA = startChild("Writer", storePath(), "A " + counterUri);
  pid_t writerB = startChild("Writer", storePath(), "B " + counterUri);
  EXPECT_EQ(waitForChild(writerA), 0) << "writer A failed; its output is above";
  EXPECT_EQ(waitForChild(writerB), 0) << "writer B failed; its output is above";
  {
    auto container = testing::openContainer(storePath());
    ASSERT_NE(container, nullptr);
    container->viewContext().insertNewObject<Sample>("Sample").value()->setCount32(writersEndedMark);
    ASSERT_TRUE(container->viewContext().save().has_value());
  }
  ASSERT_EQ(waitForChild(reader), 0) << "the reader failed; its output is above";

  auto container = testing::openContainer(storePath());
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(counterValue(*container, counterUri), 2 * savesPerWriter);
  FetchRequest written{.entityName = "Sample", .predicate = Predicate::withFormat("count32 == 1").value()};
  std::set<std::string> labels;
  Expected<ObjectList> samples = container->viewContext().executeFetchRequest(written);
  ASSERT_TRUE(samples.has_value()) << samples.error().message();
  for (ManagedObject* object : *samples)
    labels.insert(dynamic_cast<Sample*>(object)->label().value_or(""));
  EXPECT_EQ(labels.size(), 2u * savesPerWriter);
  EXPECT_TRUE(labels.contains("A-0") && labels.contains(fmt::format("B-{}", savesPerWriter - 1)));
  testing::RawDatabase raw(storePath());
  EXPECT_EQ(raw.count("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), 0);
}

// Another process batch-deletes a sample this context holds: told the ID, the context lets it go.
TEST_F(MultiProcessStoreTest, DeletionByAnotherProcessIsMergedByID) {
  auto container = testing::openContainer(storePath());
  ASSERT_NE(container, nullptr);
  ManagedObjectContext& context = container->viewContext();
  Batch* batch = context.insertNewObject<Batch>("Batch").value();
  batch->setName("batch");
  Sample* kept = context.insertNewObject<Sample>("Sample").value();
  Sample* doomed = context.insertNewObject<Sample>("Sample").value();
  kept->setBatch(batch);
  doomed->setBatch(batch);
  ASSERT_TRUE(context.save().has_value());
  const ManagedObjectID doomedID = doomed->objectID();
  int heard = 0;
  Subscription subscription =
      doomed->observe(std::string(ManagedObject::isDeletedKey), [&](const Change&) { ++heard; });

  ASSERT_EQ(waitForChild(startChild("Deleter", storePath(), doomedID.uriRepresentation())), 0)
      << "the deleting process failed; its output is above";
  EXPECT_FALSE(doomed->isDeleted()) << "nothing is merged before the context is told";

  ManagedObjectContext* contexts[] = {&context};
  ASSERT_TRUE(ManagedObjectContext::mergeChangesFromRemoteContextSave({.deleted = {doomedID}}, contexts).has_value());
  EXPECT_TRUE(doomed->isDeleted());
  EXPECT_EQ(heard, 1);
  EXPECT_THAT(batch->samples(), ElementsAre(kept));
  batch->setName("renamed");
  EXPECT_TRUE(context.save().has_value());
}

// ---- the children

TEST(MultiProcessStoreChild, Writer) {
  const char* store = std::getenv(storeVariable);
  const char* argument = std::getenv(argumentVariable);
  if (store == nullptr || argument == nullptr) GTEST_SKIP() << "runs only as a child of MultiProcessStoreTest";
  std::istringstream words(argument);
  std::string name, counterUri;
  words >> name >> counterUri;
  auto container = openForChild(store, false);
  ASSERT_NE(container, nullptr);
  ManagedObjectContext& context = container->viewContext();
  auto counterID = container->persistentStoreCoordinator()->managedObjectIDForURIRepresentation(counterUri);
  ASSERT_TRUE(counterID.has_value());
  context.insertNewObject<Sample>("Sample").value()->setCount32(writerReadyMark);
  ASSERT_TRUE(context.save().has_value());
  while (countMarked(context, writerReadyMark) < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  int conflicts = 0;
  for (int save = 0; save < savesPerWriter; ++save) {
    Expected<void> saved = unexpected(Error::internal("never tried"));
    for (int attempt = 0; attempt < attemptsPerSave && !saved; ++attempt) {
      auto* counter = dynamic_cast<Sample*>(context.existingObjectWithID(*counterID).value());
      counter->setCount64(counter->count64().value_or(0) + 1);
      Sample* sample = context.insertNewObject<Sample>("Sample").value();
      sample->setLabel(fmt::format("{}-{}", name, save));
      sample->setCount32(writtenMark);
      saved = context.save();
      if (saved) continue;
      context.rollback();  // the other writer saved the counter first: read it again
      ++conflicts;
    }
    ASSERT_TRUE(saved.has_value()) << "save " << save << ": " << saved.error().message();
  }
  std::printf("writer %s: %d saves, %d refused by the other writer's newer counter\n", name.c_str(), savesPerWriter,
              conflicts);
}

TEST(MultiProcessStoreChild, Reader) {
  const char* store = std::getenv(storeVariable);
  const char* counterUri = std::getenv(argumentVariable);
  if (store == nullptr || counterUri == nullptr) GTEST_SKIP() << "runs only as a child of MultiProcessStoreTest";
  auto container = openForChild(store, true);
  ASSERT_NE(container, nullptr);
  ManagedObjectContext& context = container->viewContext();
  std::int64_t lastCounter = 0;
  std::size_t lastWritten = 0;
  for (bool writersEnded = false; !writersEnded;) {
    writersEnded = countMarked(context, writersEndedMark) > 0;
    std::int64_t counter = counterValue(*container, counterUri);
    std::size_t written = countMarked(context, writtenMark);
    ASSERT_LE(counter, static_cast<std::int64_t>(written)) << "a counter ahead of the samples saved with it";
    ASSERT_GE(counter, lastCounter);
    ASSERT_GE(written, lastWritten);
    lastCounter = counter;
    lastWritten = written;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // pacing only: the writers need the processors
  }
  EXPECT_EQ(lastCounter, 2 * savesPerWriter);
  EXPECT_EQ(lastWritten, 2u * savesPerWriter);
}

TEST(MultiProcessStoreChild, Deleter) {
  const char* store = std::getenv(storeVariable);
  const char* uri = std::getenv(argumentVariable);
  if (store == nullptr || uri == nullptr) GTEST_SKIP() << "runs only as a child of MultiProcessStoreTest";
  auto container = openForChild(store, false);
  ASSERT_NE(container, nullptr);
  auto id = container->persistentStoreCoordinator()->managedObjectIDForURIRepresentation(uri);
  ASSERT_TRUE(id.has_value());
  Expected<std::vector<ManagedObjectID>> deleted = container->viewContext().executeBatchDeleteRequest({{*id}});
  ASSERT_TRUE(deleted.has_value()) << deleted.error().message();
  EXPECT_THAT(*deleted, ElementsAre(*id));
}

}  // namespace
}  // namespace tessivane
