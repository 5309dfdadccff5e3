// The serial file writer: blocks in order with a small byte capacity, what the observer sees, and
// the first failure kept with nothing written after it.
#include "platform/io/SerialFileWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

TEST(SerialFileWriter, WritesBlocksInOrderAndShowsThemToTheObserver) {
  testing::TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "out.txt";
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(descriptor, 0);
  std::string observed;
  std::string expected;
  {
    std::string recycled;  // the recycler runs on the writer's thread, after the observer
    SerialFileWriter writer(descriptor, file, 16, [&](std::string_view written) { observed += written; },
                            [&](std::string&& block) { recycled += block; });
    std::thread producer([&] {
      for (int i = 0; i < 500; ++i) ASSERT_TRUE(writer.write("block " + std::to_string(i) + ";"));
    });
    for (int i = 0; i < 500; ++i) expected += "block " + std::to_string(i) + ";";
    producer.join();
    ASSERT_TRUE(writer.drain().has_value());
    EXPECT_EQ(writer.bytesWritten(), expected.size());
    EXPECT_EQ(recycled, expected) << "every block comes back whole, in order";
    ASSERT_TRUE(writer.close().has_value());
    EXPECT_FALSE(writer.write("late")) << "a closed writer takes nothing";
  }
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
  EXPECT_EQ(observed, expected);
}

TEST(SerialFileWriter, KeepsTheFirstFailureAndWritesNothingAfterIt) {
  const int descriptor = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) GTEST_SKIP() << "no /dev/full";
  std::size_t observed = 0;
  std::vector<std::string> recycled;
  SerialFileWriter writer(descriptor, "/dev/full", 1024, [&](std::string_view) { ++observed; },
                          [&](std::string&& block) { recycled.push_back(std::move(block)); });
  (void)writer.write("first");
  Expected<void> drained = writer.drain();
  EXPECT_EQ(recycled, std::vector<std::string>{"first"}) << "a block that failed comes back too";
  ASSERT_FALSE(drained.has_value());
  EXPECT_NE(drained.error().message().find("/dev/full"), std::string::npos) << drained.error().message();
  EXPECT_TRUE(writer.hasFailed());
  EXPECT_FALSE(writer.write("second"));
  EXPECT_EQ(observed, 0u);
  EXPECT_EQ(writer.bytesWritten(), 0u);
  EXPECT_FALSE(writer.close().has_value());
}

}  // namespace
}  // namespace tessivane
