// The mark of an import: held while the import runs, left when its process is gone (also when
// killed), with the witness that tells a complete import from leftovers, and gone once removed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundations/ImportMark.h"
#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

using State = ImportMark::State;

TEST(ImportMark, IsHeldUntilRemovedOrLetGoAndRecordsItsWitness) {
  testing::TemporaryFolder folder("import-mark");
  const std::filesystem::path file = ImportMark::inFolder(folder.path());
  EXPECT_EQ(ImportMark::stateOf(file), State::none);
  Uuid witness;
  {
    Expected<ImportMark> mark = ImportMark::place(file, "tessivane-store://store/DatabaseSearchResult/p7");
    ASSERT_TRUE(mark.has_value()) << mark.error().message();
    witness = mark->witness();
    EXPECT_EQ(ImportMark::stateOf(file), State::importing);
    EXPECT_FALSE(ImportMark::takeOverLeft(file).has_value()) << "a live import keeps its mark";
  }
  EXPECT_EQ(ImportMark::stateOf(file), State::left) << "let go without being removed";
  std::optional<ImportMark> takenOver = ImportMark::takeOverLeft(file);
  ASSERT_TRUE(takenOver.has_value());
  EXPECT_EQ(ImportMark::stateOf(file), State::importing) << "held by whoever settles it";
  EXPECT_EQ(takenOver->record().process, ::getpid());
  EXPECT_EQ(takenOver->record().objectURI, "tessivane-store://store/DatabaseSearchResult/p7");
  EXPECT_TRUE(takenOver->isWitnessedBy(witness));
  EXPECT_FALSE(takenOver->isWitnessedBy(Uuid::random()));
  EXPECT_FALSE(takenOver->isWitnessedBy(std::nullopt));
  ASSERT_TRUE(takenOver->remove().has_value());
  EXPECT_EQ(ImportMark::stateOf(file), State::none);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 0)
      << "nothing of the mark stays";
}

// A mark written by an older version, or cut short, names no witness: it never passes for the mark
// of a complete import.
TEST(ImportMark, AMarkWithoutAWholeWitnessIsWitnessedByNothing) {
  testing::TemporaryFolder folder("import-mark");
  const std::filesystem::path file = ImportMark::inFolder(folder.path());
  for (const char* text : {"4242\n", "process 4242\nwitness 0f8c3b", ""}) {
    std::ofstream(file, std::ios::trunc) << text;
    std::optional<ImportMark> mark = ImportMark::takeOverLeft(file);
    ASSERT_TRUE(mark.has_value());
    EXPECT_FALSE(mark->record().witness.has_value()) << text;
  }
}

TEST(ImportMark, AProcessKilledWhileImportingLeavesItLeft) {
  testing::TemporaryFolder folder("import-mark");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!ImportMark::place(ImportMark::inFolder(folder.path()))) ::_exit(1);
    ::raise(SIGKILL);
    ::_exit(2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(ImportMark::stateOf(ImportMark::inFolder(folder.path())), State::left);
  std::optional<ImportMark> mark = ImportMark::takeOverLeft(ImportMark::inFolder(folder.path()));
  ASSERT_TRUE(mark.has_value());
  EXPECT_EQ(mark->record().process, child);
}

}  // namespace
}  // namespace tessivane
