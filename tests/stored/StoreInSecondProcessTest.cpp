// A store made with the system's model opens, reads and writes in a second process.
//
// The parent test writes a store and runs this test executable again with a filter that selects
// only the child test and the store's path in TESSIVANE_SECOND_PROCESS_STORE; without that variable
// the child test has nothing to do and is skipped.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "support/TemporaryFolder.h"
#include "support/stored/StoredTestSupport.h"

extern char** environ;

namespace tessivane {
namespace {

constexpr const char* storeVariable = "TESSIVANE_SECOND_PROCESS_STORE";
constexpr const char* nameFromParent = "written by the first process";
constexpr const char* nameFromChild = "renamed by the second process";

// Runs this executable's child test on store; answers its exit status (-1 when it could not run).
int runChildProcess(const std::filesystem::path& store) {
  std::string executable = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=StoreInSecondProcess.ChildReadsAndWritesTheStore";
  std::string variable = std::string(storeVariable) + "=" + store.string();
  std::vector<char*> arguments = {executable.data(), filter.data(), nullptr};
  std::vector<char*> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
  environment.push_back(variable.data());
  environment.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, executable.c_str(), nullptr, nullptr, arguments.data(), environment.data()) != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

Chromatogram* onlyChromatogram(PersistentContainer& container) {
  Expected<ObjectList> found = container.viewContext().executeFetchRequest({.entityName = "Chromatogram"});
  EXPECT_TRUE(found.has_value() && found->size() == 1);
  return found && found->size() == 1 ? dynamic_cast<Chromatogram*>(found->front()) : nullptr;
}

TEST(StoreInSecondProcess, ParentSeesWhatTheChildWrote) {
  testing::TemporaryFolder folder;
  std::filesystem::path store = folder.path() / "TessivaneStore.tessivane";
  {
    auto container = testing::openStoredModelContainer(store);
    ASSERT_NE(container, nullptr);
    Expected<Chromatogram*> chromatogram = container->viewContext().insertNewObject<Chromatogram>("Chromatogram");
    Expected<Spectrum*> spectrum = container->viewContext().insertNewObject<Spectrum>("Spectrum");
    ASSERT_TRUE(chromatogram && spectrum);
    (*chromatogram)->setChromatogramName(nameFromParent);
    (*spectrum)->setChromatogramNative(*chromatogram);
    ASSERT_TRUE(container->viewContext().save().has_value());

    ASSERT_EQ(runChildProcess(store), 0) << "the child test failed; its output is above";
  }
  auto reopened = testing::openStoredModelContainer(store);
  ASSERT_NE(reopened, nullptr);
  Chromatogram* chromatogram = onlyChromatogram(*reopened);
  ASSERT_NE(chromatogram, nullptr);
  EXPECT_EQ(chromatogram->chromatogramName(), nameFromChild);
}

TEST(StoreInSecondProcess, ChildReadsAndWritesTheStore) {
  const char* store = std::getenv(storeVariable);
  if (store == nullptr) GTEST_SKIP() << "runs only as the child of ParentSeesWhatTheChildWrote";
  auto container = testing::openStoredModelContainer(store);
  ASSERT_NE(container, nullptr);
  Chromatogram* chromatogram = onlyChromatogram(*container);
  ASSERT_NE(chromatogram, nullptr);
  EXPECT_EQ(chromatogram->chromatogramName(), nameFromParent);
  EXPECT_EQ(chromatogram->spectrum().size(), 1u);
  chromatogram->setChromatogramName(nameFromChild);
  Expected<void> saved = container->viewContext().save();
  EXPECT_TRUE(saved.has_value()) << saved.error().description();
}

}  // namespace
}  // namespace tessivane
