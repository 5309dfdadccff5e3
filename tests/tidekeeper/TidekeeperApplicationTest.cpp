// A whole run of the deletion program in this process: the store refused or opened, the passes, the
// one report of their errors, the log lines from start to end, and the exit status.
#include "tidekeeper/TidekeeperApplication.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/RecordingReportSink.h"
#include "platform/ops/MainQueue.h"
#include "stored/Chromatogram.h"
#include "tidekeeper/TidekeeperErrors.h"
#include "tidekeeper/TidekeeperStoreTest.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;
using testing::RawDatabase;

class TidekeeperApplicationTest : public testing::TidekeeperStoreTest {
protected:
  int runProgram() {
    TidekeeperApplication::Settings settings{.model = nullptr, .notificationFolder = sockets_.path(), .reports = reports_};
    return TidekeeperApplication(MainQueue::shared(), std::move(settings)).run();
  }
  // A marked run with two spectra, saved; its ID.
  ManagedObjectID markedRun() {
    Chromatogram* run = newRun();
    mark(run);
    insertOwnedBy("Spectrum", "chromatogramNative", run);
    insertOwnedBy("Spectrum", "chromatogramNative", run);
    save();
    return run->objectID();
  }

  std::shared_ptr<RecordingReportSink> reports_ = std::make_shared<RecordingReportSink>();
};

TEST_F(TidekeeperApplicationTest, RunDeletesWhatIsMarkedAndEndsAfterThePassThatDeletedNothing) {
  const ManagedObjectID run = markedRun();
  EXPECT_EQ(runProgram(), TidekeeperApplication::exitCodeSucceeded);
  context().reset();
  EXPECT_FALSE(context().existingObjectWithID(run).has_value());
  EXPECT_THAT(reports_->reports(), IsEmpty());
  EXPECT_THAT(logLines(),
              ElementsAre(TidekeeperLog::startingApplication, TidekeeperLog::startingPass,
                          TidekeeperLog::startingChromatogram, TidekeeperLog::endingChromatogram,
                          TidekeeperLog::endingPass, TidekeeperLog::startingPass, TidekeeperLog::endingPass,
                          TidekeeperLog::endingApplication));
  EXPECT_THAT(infoFileNames(), ElementsAre("tidekeeper.info"));
}

// The errors of the passes come in one report at the end, and the exit status says there were
// some: here every info file name is taken, so the pass that deleted the run cannot tell of it.
TEST_F(TidekeeperApplicationTest, ErrorsOfThePassesAreReportedOnceAndEndTheRunWithAFailure) {
  const ManagedObjectID run = markedRun();
  std::filesystem::create_directories(temporaryFolder());
  std::ofstream(temporaryFolder() / DeletionInfoFile::fileName()) << "taken";
  for (int number = 0; number <= DeletionInfoFile::lastNumber; ++number)
    std::ofstream(temporaryFolder() / DeletionInfoFile::fileName(number)) << "taken";
  EXPECT_EQ(runProgram(), TidekeeperApplication::exitCodePassErrors);
  context().reset();
  EXPECT_FALSE(context().existingObjectWithID(run).has_value());
  const std::vector<Report> reports = reports_->reports();
  ASSERT_THAT(reports, SizeIs(1));
  EXPECT_EQ(reports[0].style, ReportStyle::warning) << "an alert of errors";
  EXPECT_EQ(reports[0].messageText, "An error ocurred  in course of chromatogram deletion.");
  EXPECT_EQ(reports[0].informativeText, fmt::format("Error: {}", TidekeeperErrors::infoFileNotWrittenMessage));
  EXPECT_EQ(logLines().back(), TidekeeperLog::endingApplication);
  EXPECT_THAT(infoFileNames(), SizeIs(DeletionInfoFile::lastNumber + 2));
}

// A store that cannot be opened ends the run at once: a critical report, the status 1, no pass, no
// file, and nothing made where the store should be.
TEST_F(TidekeeperApplicationTest, StoreThatCannotBeOpenedEndsTheRunWithACriticalReport) {
  const std::filesystem::path store = delegate_.URLForStore();
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* reason;
  };
  const Case cases[] = {
      {"no store file", [&] { std::filesystem::remove(store); }, "no store file"},
      {"not a store", [&] { std::ofstream(store) << "a text file"; }, ""},
      {"a store of another model version",
       [&] { RawDatabase(store).execute(R"(UPDATE "_metadata" SET "value" = '4.2' WHERE "key" = 'modelVersion')"); },
       "the store was made with the object model \"4.2\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    delegate_.openStore(tessivaneModel());
    const std::filesystem::path storeFile = delegate_.URLForStore();
    delegate_.setPersistentDataContainer(nullptr);
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(storeFile.string() + suffix);
    c.damage();
    reports_ = std::make_shared<RecordingReportSink>();
    EXPECT_EQ(runProgram(), TidekeeperApplication::exitCodeStoreFailure);
    const std::vector<Report> reports = reports_->reports();
    ASSERT_THAT(reports, SizeIs(1));
    const Report& report = reports.front();
    EXPECT_EQ(report.style, ReportStyle::critical);
    EXPECT_EQ(report.messageText, TidekeeperErrors::storeFailureAlert);
    EXPECT_THAT(report.informativeText, StartsWith("Failure to add the Tessivane store.\rReason: "));
    EXPECT_THAT(report.informativeText, HasSubstr(c.reason));
    ASSERT_TRUE(report.error.has_value());
    EXPECT_TRUE(report.error->is(TidekeeperErrors::domain, TidekeeperErrors::storeNotAddedCode));
    EXPECT_THAT(infoFileNames(), IsEmpty());
    EXPECT_EQ(std::filesystem::exists(storeFile), std::string_view(c.what) != "no store file");
  }
  EXPECT_THAT(logLines(), ElementsAre(TidekeeperLog::startingApplication, TidekeeperLog::startingApplication,
                                      TidekeeperLog::startingApplication));
}

}  // namespace
}  // namespace tessivane
