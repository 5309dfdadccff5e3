// The serial file writer: blocks in order with a small byte capacity, what the observer sees, the
// file in place only once closed, and the first failure kept with nothing written after it and the
// file it would have replaced left as it was.
#include "platform/io/SerialFileWriter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

std::string textOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SerialFileWriter, WritesBlocksInOrderAndShowsThemToTheObserver) {
  testing::TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "out.txt";
  std::ofstream(file) << "old";
  std::string observed;
  std::string expected;
  {
    std::string recycled;  // the recycler runs on the writer's thread, after the observer
    SerialFileWriter writer(AtomicFileWriter::open(file).value(), file, 16,
                            [&](std::string_view written) { observed += written; },
                            [&](std::string&& block) { recycled += block; });
    std::thread producer([&] {
      for (int i = 0; i < 500; ++i) ASSERT_TRUE(writer.write("block " + std::to_string(i) + ";"));
    });
    for (int i = 0; i < 500; ++i) expected += "block " + std::to_string(i) + ";";
    producer.join();
    ASSERT_TRUE(writer.drain().has_value());
    EXPECT_EQ(writer.bytesWritten(), expected.size());
    EXPECT_EQ(recycled, expected) << "every block comes back whole, in order";
    EXPECT_EQ(textOf(file), "old") << "the file it replaces stays until it is closed";
    ASSERT_TRUE(writer.close().has_value());
    EXPECT_FALSE(writer.write("late")) << "a closed writer takes nothing";
  }
  EXPECT_EQ(textOf(file), expected);
  EXPECT_EQ(observed, expected);
}

// A file size limit makes the writes fail (EFBIG, with SIGXFSZ ignored), as a full disk would.
TEST(SerialFileWriter, KeepsTheFirstFailureAndWritesNothingAfterIt) {
  testing::TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "full.txt";
  std::ofstream(file) << "old";
  std::size_t observed = 0;
  std::vector<std::string> recycled;
  rlimit former{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &former), 0);
  const auto formerHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = former;
  limited.rlim_cur = 4;
  {
    SerialFileWriter writer(AtomicFileWriter::open(file).value(), file, 1024, [&](std::string_view) { ++observed; },
                            [&](std::string&& block) { recycled.push_back(std::move(block)); });
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    (void)writer.write("first");
    Expected<void> drained = writer.drain();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &former), 0);
    EXPECT_EQ(recycled, std::vector<std::string>{"first"}) << "a block that failed comes back too";
    ASSERT_FALSE(drained.has_value());
    EXPECT_NE(drained.error().message().find("full.txt"), std::string::npos) << drained.error().message();
    EXPECT_TRUE(writer.hasFailed());
    EXPECT_FALSE(writer.write("second"));
    EXPECT_EQ(observed, 0u);
    EXPECT_EQ(writer.bytesWritten(), 0u);
    EXPECT_FALSE(writer.close().has_value());
  }
  std::signal(SIGXFSZ, formerHandler);
  EXPECT_EQ(textOf(file), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 1)
      << "the temporary file goes";
}

// A writer dropped without being closed, or discarded, leaves the destination as it was.
TEST(SerialFileWriter, ADiscardedFileNeverReachesItsDestination) {
  testing::TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "dropped.txt";
  {
    SerialFileWriter writer(AtomicFileWriter::open(file).value(), file, 1024);
    ASSERT_TRUE(writer.write("half"));
  }
  EXPECT_FALSE(std::filesystem::exists(file));
  SerialFileWriter writer(AtomicFileWriter::open(file).value(), file, 1024);
  ASSERT_TRUE(writer.write("half"));
  writer.discard();
  EXPECT_FALSE(writer.close().has_value());
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace tessivane
