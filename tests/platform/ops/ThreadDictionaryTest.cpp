// The thread dictionary: values per thread, looked up by type.
#include "platform/ops/ThreadDictionary.h"

#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace tessivane {
namespace {

// Stores values under the same key from two threads and under different types, and checks that a
// lookup finds only what its own thread stored with the requested type.
TEST(ThreadDictionary, EachThreadSeesOnlyItsOwnValues) {
  ThreadDictionary::setValue("managedObjectContext", std::string("main context"));
  bool otherThreadSawIt = true;
  std::thread([&] {
    otherThreadSawIt = ThreadDictionary::value<std::string>("managedObjectContext") != nullptr;
    ThreadDictionary::setValue("managedObjectContext", std::string("worker context"));
  }).join();
  EXPECT_FALSE(otherThreadSawIt);
  ASSERT_NE(ThreadDictionary::value<std::string>("managedObjectContext"), nullptr);
  EXPECT_EQ(*ThreadDictionary::value<std::string>("managedObjectContext"), "main context");
  // The tests share this thread, so its entries are cleared for the next one.
  ThreadDictionary::clear();
}

TEST(ThreadDictionary, AValueOfAnotherTypeCountsAsNone) {
  auto operation = std::make_shared<int>(7);
  ThreadDictionary::setValue("importOperation", operation);
  // A lookup with the wrong type gives null and leaves the entry in place for the right one.
  EXPECT_EQ(ThreadDictionary::value<std::string>("importOperation"), nullptr);
  ASSERT_NE(ThreadDictionary::value<std::shared_ptr<int>>("importOperation"), nullptr);
  EXPECT_EQ(**ThreadDictionary::value<std::shared_ptr<int>>("importOperation"), 7);

  ThreadDictionary::removeValue("importOperation");
  EXPECT_EQ(ThreadDictionary::value<std::shared_ptr<int>>("importOperation"), nullptr);
  // Only the local pointer is left; the dictionary's copy is gone.
  EXPECT_EQ(operation.use_count(), 1) << "removing the entry releases the value";
  // Removing a missing key does nothing.
  ThreadDictionary::removeValue("never set");
}

}  // namespace
}  // namespace tessivane
