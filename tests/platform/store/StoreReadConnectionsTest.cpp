// The store's read connections: reads of several threads run at once, each on a connection of its
// own, and every connection reads what was committed before its read began.
#include "platform/store/PersistentStoreCoordinator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "platform/store/SqliteStatement.h"
#include "support/store/StoreTestSupport.h"

namespace tessivane {
namespace {

using testing::Sample;

class StoreReadConnectionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    container_ = testing::openContainer(folder_.path() / "store.sqlite");
    ASSERT_NE(container_, nullptr);
    sample_ = container_->viewContext().insertNewObject<Sample>("Sample").value();
    sample_->setLabel("first");
    ASSERT_TRUE(container_->viewContext().save().has_value());
  }

  PersistentStore& store() { return *container_->persistentStoreCoordinator()->persistentStore(); }

  // Runs inside on a read of the labels, whose statement is open (on its first row) meanwhile.
  Expected<void> insideRead(const std::function<void(std::string_view label)>& inside) {
    return store().query(R"(SELECT "label" FROM "Sample")", [](SqliteStatement&) {},
                         [&](const SqliteStatement& row) -> Expected<void> {
                           inside(row.textColumn(0));
                           return {};
                         });
  }
  std::vector<std::string> labelsOfNestedReads() { return testing::sampleLabelsOfNestedReads(store(), 3); }

  testing::TemporaryFolder folder_{"tessivane-read-connections"};
  std::unique_ptr<PersistentContainer> container_;
  Sample* sample_ = nullptr;
};

// Each read waits, inside its open statement, until the other one is inside its own: with a shared
// connection the second could not begin before the first ended, and the first would wait in vain.
TEST_F(StoreReadConnectionsTest, ReadsOfTwoThreadsHoldTheirStatementsOpenAtTheSameTime) {
  std::promise<void> secondInside;
  std::future<void> secondRead;
  Expected<void> first = insideRead([&](std::string_view) {
    secondRead = std::async(std::launch::async, [&] {
      Expected<void> second = insideRead([&](std::string_view label) {
        EXPECT_EQ(label, "first");
        secondInside.set_value();
      });
      EXPECT_TRUE(second.has_value()) << second.error().message();
    });
    EXPECT_EQ(secondInside.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the second thread's read did not run while the first one's statement was open";
  });
  ASSERT_TRUE(first.has_value()) << first.error().message();
  secondRead.get();
}

TEST_F(StoreReadConnectionsTest, EveryConnectionReadsTheLastSaveOfThisProcess) {
  EXPECT_EQ(labelsOfNestedReads(), (std::vector<std::string>{"first", "first", "first"}));
  sample_->setLabel("second");
  ASSERT_TRUE(container_->viewContext().save().has_value());
  EXPECT_EQ(labelsOfNestedReads(), (std::vector<std::string>{"second", "second", "second"}))
      << "a connection kept a snapshot from before the save";

  // Another coordinator's save reaches every connection too.
  std::unique_ptr<PersistentContainer> other = testing::openContainer(folder_.path() / "store.sqlite");
  ASSERT_NE(other, nullptr);
  auto* elsewhere = static_cast<Sample*>(other->viewContext().existingObjectWithID(sample_->objectID()).value());
  elsewhere->setLabel("third");
  ASSERT_TRUE(other->viewContext().save().has_value());
  EXPECT_EQ(labelsOfNestedReads(), (std::vector<std::string>{"third", "third", "third"}));
}

}  // namespace
}  // namespace tessivane
