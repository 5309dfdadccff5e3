// ThreadHandles: each thread gets the same object under a count of its own, and the object lives
// no longer than the ThreadHandles and the users of its handles, whatever weak references remain.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

#include "platform/core/ThreadHandles.h"

namespace tessivane {
namespace {

TEST(ThreadHandles, HandsEachThreadTheObjectUnderItsOwnCountAndLetsItGoWithThem) {
  auto object = std::make_shared<const int>(42);
  const std::weak_ptr<const int> objectHeld = object;
  std::optional<ThreadHandles<int>> handles(std::in_place, std::move(object));

  std::shared_ptr<const int> mine = handles->ofCallingThread();
  std::shared_ptr<const int> theirs;
  std::thread([&] { theirs = handles->ofCallingThread(); }).join();
  ASSERT_TRUE(mine && theirs);
  EXPECT_EQ(mine.get(), handles->object().get());
  EXPECT_EQ(theirs.get(), mine.get());
  EXPECT_EQ(handles->ofCallingThread(), mine) << "one handle per thread";
  const long objectCount = objectHeld.use_count();
  {
    const std::shared_ptr<const int> copy = mine;
    EXPECT_EQ(mine.use_count(), 3) << "the ThreadHandles, mine and its copy";
    EXPECT_EQ(objectHeld.use_count(), objectCount) << "a copy of a handle leaves the object's count alone";
  }

  const std::weak_ptr<const int> mineRemembered = mine;
  handles.reset();
  EXPECT_FALSE(objectHeld.expired()) << "still in use through the handles";
  EXPECT_EQ(*theirs, 42);
  theirs.reset();
  EXPECT_FALSE(objectHeld.expired());
  mine.reset();
  EXPECT_TRUE(objectHeld.expired()) << "a weak reference to a handle holds no object";
  EXPECT_TRUE(mineRemembered.expired());
}

TEST(ThreadHandles, HandsOutNothingForNoObject) {
  const ThreadHandles<int> none(nullptr);
  EXPECT_EQ(none.ofCallingThread(), nullptr);
}

}  // namespace
}  // namespace tessivane
