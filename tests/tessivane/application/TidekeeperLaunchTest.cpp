// The start of the deletion program: the executable beside us, with no arguments, and a missing
// one as an error.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/ipc/ChildProcessWatch.h"
#include "platform/ops/Operation.h"
#include "platform/ops/OperationQueue.h"
#include "support/TemporaryFolder.h"
#include "tessivane/application/TidekeeperLaunch.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// A stand-in program that writes its number of arguments into the file that the environment names.
void writeStandIn(const fs::path& folder) {
  const fs::path program = folder / TidekeeperLaunch::executableName;
  std::ofstream(program) << "#!/bin/sh\necho $# > \"$TIDEKEEPER_LAUNCH_TEST_OUTPUT\"\n";
  fs::permissions(program, fs::perms::owner_all);
}

std::string contents(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(TidekeeperLaunch, StartsTheProgramBesideTheExecutableWithoutArguments) {
  testing::TemporaryFolder folder;
  writeStandIn(folder.path());
  const fs::path output = folder.path() / "arguments";
  ::setenv("TIDEKEEPER_LAUNCH_TEST_OUTPUT", output.c_str(), 1);
  Expected<std::shared_ptr<ChildProcessWatch>> started = TidekeeperLaunch::launch(folder.path());
  ASSERT_TRUE(started.has_value()) << started.error().description();
  ASSERT_TRUE((*started)->waitForExit(std::chrono::minutes(2)).has_value());
  EXPECT_EQ(contents(output), "0\n");
}

TEST(TidekeeperLaunch, AMissingProgramIsAnErrorAndTheOperationStillEnds) {
  testing::TemporaryFolder folder;
  Expected<std::shared_ptr<ChildProcessWatch>> started = TidekeeperLaunch::launch(folder.path());
  ASSERT_FALSE(started.has_value());
  EXPECT_NE(started.error().message().find("tidekeeper"), std::string::npos);

  OperationQueue queue;
  std::shared_ptr<Operation> operation = TidekeeperLaunch::makeOperation(folder.path());
  ASSERT_TRUE(queue.addOperation(operation).has_value());
  ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished().has_value());
  EXPECT_TRUE(operation->isFinished());
}

}  // namespace
}  // namespace tessivane
