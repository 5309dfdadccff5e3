// A program killed while it deletes a run of 10,000 spectra leaves a consistent store: no key points
// at a row that is gone, and every spectrum row that remains still has its file. What it leaves
// behind is orphans, which the clean-up removes, and a run whose deletion can be finished.
//
// The parent test makes the run and runs this test executable again, with a filter that selects
// only the child test and the parent's home folder in TESSIVANE_KILLED_DELETION_HOME. It kills the
// child (SIGKILL) as soon as the child's first slice of spectra has gone from the store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "stored/Chromatogram.h"
#include "stored/deletion/DatabaseCleanOperation.h"
#include "stored/deletion/DeletionStoreTest.h"

extern char** environ;

namespace tessivane {
namespace {

using ::testing::IsEmpty;

constexpr const char* homeVariable = "TESSIVANE_KILLED_DELETION_HOME";
constexpr int spectrumCount = 10'000;

class KilledDeletionTest : public testing::DeletionStoreTest {
protected:
  // The run "Doomed" with spectrumCount MS1 spectra, each with its file in the run's folder and a
  // spectrum view in a collection, a few precursor selections and a derived trace.
  void makeRun() {
    Chromatogram* run = newRun();
    run->setChromatogramName("Doomed");
    std::string folder = library().createDataFolderForChromatogramWithBaseName("Doomed").value();
    run->setDataFolderRelativePath(folder);
    std::filesystem::create_directories(location(folder + "/acquired"));
    StoredObject* collection = insert("DataCollection");
    for (int i = 0; i < spectrumCount; ++i) {
      StoredObject* spectrum = insertOwnedBy("Spectrum", "chromatogramNative", run);
      std::string path = folder + "/acquired/" + std::to_string(i) + ".dat";
      ASSERT_TRUE(spectrum->setValueForKey("dataFileRelativePath", PropertyValue(path)).has_value());
      std::ofstream(location(path)) << i;
      if (i % 100 == 0) link(insertOwnedBy("SpectrumView", "spectrum", spectrum), "dataCollection", collection);
      if (i % 1000 == 0) insertOwnedBy("PrecursorSelection", "chromatogram", run);
    }
    insertOwnedBy("ChromatogramSpectrum", "chromatogramDerived", run);
    save();
    context().reset();
  }

  // Runs the child test; kills it once fewer than spectrumCount spectra are stored (or lets it end).
  // Answers whether it was killed.
  bool runChildAndKillIt() {
    std::string executable = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=KilledDeletionTest.ChildDeletesTheRun";
    std::string home = std::string(homeVariable) + "=" + std::getenv("TESSIVANE_HOME");
    std::filesystem::path childTemporary = std::filesystem::path(std::getenv("TESSIVANE_HOME")) / "child-tmp";
    std::filesystem::create_directories(childTemporary);
    std::string temporary = "TMPDIR=" + childTemporary.string();
    std::vector<char*> arguments = {executable.data(), filter.data(), nullptr};
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
      if (std::string_view(*entry).substr(0, 7) != "TMPDIR=") environment.push_back(*entry);
    environment.push_back(home.data());
    environment.push_back(temporary.data());
    environment.push_back(nullptr);
    pid_t child = 0;
    EXPECT_EQ(posix_spawn(&child, executable.c_str(), nullptr, nullptr, arguments.data(), environment.data()), 0);
    if (child == 0) return false;
    bool killed = false;
    for (int status = 0; waitpid(child, &status, WNOHANG) == 0;) {
      if (!killed && rowsOf("Spectrum") < spectrumCount) {
        ::kill(child, SIGKILL);
        killed = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return killed;
  }

  // The invariants a killed deletion must keep.
  void expectConsistentStore() {
    EXPECT_EQ(rows("SELECT count(*) FROM pragma_foreign_key_check"), 0) << "no key points at a row that is gone";
    Expected<ObjectList> spectra = context().executeFetchRequest({.entityName = "SpectrumSingle"});
    ASSERT_TRUE(spectra.has_value());
    for (ManagedObject* spectrum : *spectra) {
      Expected<PropertyValue> path = spectrum->valueForKey("dataFileRelativePath");
      const std::string* relative = path ? std::get_if<std::string>(&*path) : nullptr;
      if (relative != nullptr) {
        EXPECT_TRUE(exists(*relative)) << *relative << " went while its row remains";
      }
    }
  }
};

TEST_F(KilledDeletionTest, StoreStaysConsistentAndTheDeletionCanBeFinished) {
  makeRun();
  const bool killed = runChildAndKillIt();
  EXPECT_LT(rowsOf("Spectrum"), spectrumCount) << "the child deleted nothing";
  if (!killed) GTEST_LOG_(INFO) << "the child ended before it could be killed";
  expectConsistentStore();

  auto clean = std::make_shared<DatabaseCleanOperation>(delegate_.services(), nullptr);
  OperationQueue queue;
  ASSERT_TRUE(queue.addOperation(clean).has_value());
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return clean->isFinished(); }, std::chrono::minutes(5)));
  EXPECT_THAT(clean->errors(), IsEmpty());
  EXPECT_EQ(rows(R"(SELECT count(*) FROM "SpectrumView" WHERE "spectrum" IS NULL)"), 0) << "orphans are cleaned up";
  expectConsistentStore();

  Expected<ObjectList> runs = context().executeFetchRequest({.entityName = "Chromatogram"});
  ASSERT_TRUE(runs.has_value());
  if (!runs->empty()) {
    auto* run = dynamic_cast<Chromatogram*>(runs->front());
    ASSERT_TRUE(run->willBeDeleted(nullptr).succeeded());
    ASSERT_TRUE(context().deleteObject(run).has_value());
    save();
  }
  EXPECT_EQ(rows(R"(SELECT count(*) FROM "SpectrumSingle")"), 0);
  EXPECT_EQ(rowsOf("Chromatogram"), 0);
  EXPECT_TRUE(std::filesystem::is_empty(location("/MassSpectrometry Data/Chromatograms")));
  EXPECT_THAT(delegate_.recordingSink().reports(), IsEmpty());
}

// Deletes the run as a program does: its dependants by batch, then the run itself.
TEST_F(KilledDeletionTest, ChildDeletesTheRun) {
  const char* home = std::getenv(homeVariable);
  if (home == nullptr) GTEST_SKIP() << "runs only as the child of StoreStaysConsistentAndTheDeletionCanBeFinished";
  ::setenv("TESSIVANE_HOME", home, 1);
  delegate_.reopenStore(tessivaneModel());
  Expected<ObjectList> runs = context().executeFetchRequest({.entityName = "Chromatogram"});
  ASSERT_TRUE(runs.has_value() && runs->size() == 1);
  auto* run = dynamic_cast<Chromatogram*>(runs->front());
  ASSERT_TRUE(run->willBeDeleted(nullptr).succeeded());
  ASSERT_TRUE(context().deleteObject(run).has_value());
  save();
}

}  // namespace
}  // namespace tessivane
