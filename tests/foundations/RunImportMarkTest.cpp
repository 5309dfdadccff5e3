// The mark of a running import: held while the import runs, abandoned when its process is gone
// without completing (also when killed), and gone once the import completes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "foundations/RunImportMark.h"
#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

using State = RunImportMark::State;

// Follows a mark in one folder through placing, letting go, taking over and completing, then looks
// at a folder whose importing process was killed. The life of the RunImportMark object drives the
// state: importing while it exists, abandoned when it is destroyed without complete(), none after
// complete(). The scopes and the order of the checks are therefore part of the test.
TEST(RunImportMark, IsHeldUntilCompletedOrLetGo) {
  testing::TemporaryFolder folder("import-mark");
  EXPECT_EQ(RunImportMark::stateOf(folder.path()), State::none);
  {
    Expected<RunImportMark> mark = RunImportMark::place(folder.path());
    ASSERT_TRUE(mark.has_value()) << mark.error().message();
    EXPECT_EQ(RunImportMark::stateOf(folder.path()), State::importing);
    EXPECT_FALSE(RunImportMark::takeOverAbandoned(folder.path()).has_value()) << "a live import keeps its mark";
  }
  EXPECT_EQ(RunImportMark::stateOf(folder.path()), State::abandoned) << "let go without completing";
  // Kept in a variable up to the end of the test, since a temporary would let go of the mark
  // before the next check.
  std::optional<RunImportMark> takenOver = RunImportMark::takeOverAbandoned(folder.path());
  ASSERT_TRUE(takenOver.has_value());
  EXPECT_EQ(RunImportMark::stateOf(folder.path()), State::importing) << "held by whoever removes the leftovers";
  ASSERT_TRUE(takenOver->complete().has_value());
  EXPECT_EQ(RunImportMark::stateOf(folder.path()), State::none);

  Expected<RunImportMark> again = RunImportMark::place(folder.path());
  ASSERT_TRUE(again.has_value());
  ASSERT_TRUE(again->complete().has_value());
  EXPECT_EQ(RunImportMark::stateOf(folder.path()), State::none);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 0)
      << "nothing of the mark stays";
}

TEST(RunImportMark, AProcessKilledWhileImportingLeavesItAbandoned) {
  testing::TemporaryFolder folder("import-mark");
  // The child leaves through SIGKILL or _exit, which run no destructors, so its copy of folder
  // cannot clean up what the parent still checks.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!RunImportMark::place(folder.path())) ::_exit(1);
    ::raise(SIGKILL);
    ::_exit(2);
  }
  int status = 0;
  // Waiting reaps the child, so the state is read after the process is gone. The signal check then
  // tells the kill from exit code 1, a failed placing.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(RunImportMark::stateOf(folder.path()), State::abandoned);
}

}  // namespace
}  // namespace tessivane
