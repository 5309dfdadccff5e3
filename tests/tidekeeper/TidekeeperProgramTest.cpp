// The program tidekeeper as the application starts it: without arguments, on the store of the
// application data folder; its log lines, its exit status, and what it leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "stored/Chromatogram.h"
#include "tidekeeper/ChildProgram.h"
#include "tidekeeper/TidekeeperApplication.h"
#include "tidekeeper/TidekeeperStoreTest.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Each test prepares the store through the fixture's own context, then runs the built executable
// as a child process on it and judges the run by its exit status, its standard error and what is
// left on disk.
class TidekeeperProgramTest : public testing::TidekeeperStoreTest {
protected:
  // Runs the program to its end; answers its exit status.
  std::optional<int> runTidekeeper() {
    // TESSIVANE_HOME must be set by now, since a path cannot be built from the null that getenv
    // gives for a missing variable.
    testing::ChildProgram program(std::filesystem::path(TESSIVANE_TIDEKEEPER_DIR) / "tidekeeper", {},
                                  {"TESSIVANE_TIDEKEEPER_NOTIFICATION_FOLDER=" + sockets_.path().string()},
                                  std::filesystem::path(std::getenv("TESSIVANE_HOME")) / "tidekeeper.log");
    std::optional<int> status = program.exitStatus();
    standardError_ = program.standardError();
    // An empty status equals no exit code, so the callers' EXPECT_EQ fails on it.
    return status;
  }
  // The program's own log lines, in order.
  std::vector<std::string> programLogLines() const {
    std::vector<std::string> lines;
    std::istringstream text(standardError_);
    const std::string prefix = "tessivane[tidekeeper] info: ";
    // Lines without the prefix, such as failure messages, are dropped; "tessivane[tidekeeper]
    // info: X" yields "X".
    for (std::string line; std::getline(text, line);)
      if (line.starts_with(prefix)) lines.push_back(line.substr(prefix.size()));
    return lines;
  }

  // Empty until runTidekeeper() has run, and replaced by each run.
  std::string standardError_;
};

TEST_F(TidekeeperProgramTest, DeletesWhatIsMarkedAndEnds) {
  Chromatogram* run = newRun();
  mark(run);
  insertOwnedBy("Spectrum", "chromatogramNative", run);
  // The child process sees only what has been saved to the store, not this context's unsaved
  // objects.
  save();
  const ManagedObjectID id = run->objectID();
  context().reset();
  EXPECT_EQ(runTidekeeper(), TidekeeperApplication::exitCodeSucceeded) << standardError_;
  EXPECT_FALSE(context().existingObjectWithID(id).has_value());
  EXPECT_EQ(readInfoFile("tidekeeper.info").uris.back().absoluteString, id.uriRepresentation());
  // The first pass deletes the one marked chromatogram; the second finds none, so its start and
  // end lines are adjacent, and the program ends.
  EXPECT_THAT(programLogLines(),
              ElementsAre(TidekeeperLog::startingApplication, TidekeeperLog::startingPass,
                          TidekeeperLog::startingChromatogram, TidekeeperLog::endingChromatogram,
                          TidekeeperLog::endingPass, TidekeeperLog::startingPass, TidekeeperLog::endingPass,
                          TidekeeperLog::endingApplication));
}

TEST_F(TidekeeperProgramTest, StoreThatCannotBeOpenedIsLoggedAndEndsWithAFailure) {
  const std::filesystem::path store = delegate_.URLForStore();
  delegate_.setPersistentDataContainer(nullptr);
  std::filesystem::remove(store);
  EXPECT_EQ(runTidekeeper(), TidekeeperApplication::exitCodeStoreFailure);
  EXPECT_THAT(standardError_, HasSubstr("Failure when trying to delete a large object from the store."));
  EXPECT_THAT(standardError_, HasSubstr("Failure to add the Tessivane store."));
  // The start line stands alone: no pass begins, and the ending line is not logged after a store
  // failure.
  EXPECT_THAT(programLogLines(), ElementsAre(TidekeeperLog::startingApplication));
  // A missing store must not be replaced by a new, empty one.
  EXPECT_FALSE(std::filesystem::exists(store));
}

}  // namespace
}  // namespace tessivane
