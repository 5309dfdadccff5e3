// The info files in the temporary folder: the first free name, never one that anything holds, the
// folder made when missing, and which entries count as waiting info files.
#include "tidekeeper/DeletionInfoFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "foundations/protocols/DeletionInfoFile.h"
#include "platform/core/Uuid.h"
#include "platform/io/BoundedFileRead.h"
#include "support/TemporaryFolder.h"
#include "support/store/TestModel.h"
#include "tidekeeper/TidekeeperErrors.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

class DeletionInfoFolderTest : public ::testing::Test {
protected:
  // Only the path: the folder is not made here, so a test that takes no name starts without one.
  std::filesystem::path folder() const { return root_.path() / "temporaryFiles"; }
  // Occupies a name, making the folder if needed. The fixed content lets a test tell afterwards
  // whether the file was overwritten.
  void take(const std::string& name) {
    std::filesystem::create_directories(folder());
    std::ofstream(folder() / name) << "someone else's";
  }
  // The names come in no particular order, so lists of several need an unordered comparison. The
  // folder must exist, as the iterator throws otherwise.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) names.push_back(entry.path().filename().string());
    return names;
  }
  Expected<std::filesystem::path> write(bool chromatogramDeleted = true) const {
    return DeletionInfoFolder(folder()).writeInfoFile(ids_, chromatogramDeleted);
  }

  testing::TemporaryFolder root_{"tidekeeper-info"};
  std::shared_ptr<const ManagedObjectModel> model_ = testing::testModel();
  // The initializer reads model_, so this member has to stay declared after it. The IDs are sorted
  // neither by entity name nor by number (Sample 4 before Batch 1), so a writer that sorted them
  // would fail the order check.
  std::vector<ManagedObjectID> ids_ = [this] {
    const Uuid store = Uuid::random();
    return std::vector<ManagedObjectID>{{store, *model_->entity("Sample"), 4}, {store, *model_->entity("Batch"), 1}};
  }();
};

TEST_F(DeletionInfoFolderTest, MissingFolderIsMadeAndTheFileHoldsTheURIsInOrder) {
  Expected<std::filesystem::path> written = write(false);
  ASSERT_TRUE(written.has_value()) << written.error().message();
  EXPECT_EQ(*written, folder() / "tidekeeper.info");
  // Listing the whole folder, not just looking for the expected name, also catches a leftover from
  // an unfinished write.
  EXPECT_THAT(entries(), ElementsAre("tidekeeper.info")) << "no temporary file is left";
  Expected<std::string> bytes = readFileUpTo(*written, 1 << 20);
  ASSERT_TRUE(bytes.has_value());
  Expected<DeletionInfoFile> file =
      DeletionInfoFile::decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  ASSERT_TRUE(file.has_value()) << file.error().message();
  EXPECT_FALSE(file->chromatogramDeleted);
  EXPECT_THAT(file->uris, ElementsAre(Url{ids_[0].uriRepresentation()}, Url{ids_[1].uriRepresentation()}));
}

TEST_F(DeletionInfoFolderTest, TakesTheFirstFreeNameAndReplacesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> taken;
    std::string expected;
  };
  // In the gap case the plain name and number 0 are held and 1 is free, so 1 is chosen although 2
  // exists: the search does not continue from the highest number.
  const Case cases[] = {
      {"the plain name taken", {"tidekeeper.info"}, "tidekeeper_0.info"},
      {"a gap among the numbers", {"tidekeeper.info", "tidekeeper_0.info", "tidekeeper_2.info"}, "tidekeeper_1.info"},
      {"other files do not count", {"tidekeeper.dat", "other.info"}, "tidekeeper.info"},
  };
  for (const Case& c : cases) {
    // Each case needs an empty folder, or the files of the case before would hold names too.
    std::filesystem::remove_all(folder());
    for (const std::string& name : c.taken) take(name);
    Expected<std::filesystem::path> written = write();
    ASSERT_TRUE(written.has_value()) << c.what;
    EXPECT_EQ(written->filename(), c.expected) << c.what;
    for (const std::string& name : c.taken) {
      Expected<std::string> kept = readFileUpTo(folder() / name, 100);
      EXPECT_EQ(kept, std::string("someone else's")) << c.what << ": " << name;
    }
  }
}

// A folder, or a link to nowhere, holds its name too; neither counts as a waiting info file.
TEST_F(DeletionInfoFolderTest, FoldersAndLinksHoldTheirNamesButAreNoInfoFiles) {
  // This also makes the parent folder, which the link on the next line needs.
  std::filesystem::create_directories(folder() / "tidekeeper.info");
  // The target does not exist, so a check that follows links would call this name free, and a
  // plain open for writing would then create the target.
  std::filesystem::create_symlink(root_.path() / "nowhere", folder() / "tidekeeper_0.info");
  // The leading dot makes this a different name: it neither counts as a waiting info file nor
  // keeps tidekeeper_1.info from being used.
  take(".tidekeeper_1.info");
  const DeletionInfoFolder infoFolder(folder());
  EXPECT_FALSE(infoFolder.infoFilesPresent());
  Expected<std::filesystem::path> written = write();
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->filename(), "tidekeeper_1.info");
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "nowhere")) << "the link was not followed";
  EXPECT_TRUE(infoFolder.infoFilesPresent());
  // A missing folder means no waiting files, not a failure.
  EXPECT_FALSE(DeletionInfoFolder(root_.path() / "missing").infoFilesPresent());
}

TEST_F(DeletionInfoFolderTest, EveryNameTakenOrAnUnwritableFolderIsTheProgramsErrorAndWritesNothing) {
  take("tidekeeper.info");
  // With the plain name above, this fills lastNumber + 2 names, both ends of the number range
  // included.
  for (int number = 0; number <= DeletionInfoFile::lastNumber; ++number) take(DeletionInfoFile::fileName(number));
  const std::vector<std::string> before = entries();
  Expected<std::filesystem::path> refused = write();
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().is(TidekeeperErrors::domain, TidekeeperErrors::infoFileNotWrittenCode));
  EXPECT_EQ(refused.error().message(), TidekeeperErrors::infoFileNotWrittenMessage);
  EXPECT_THAT(entries(), UnorderedElementsAreArray(before)) << "nothing was added";

  // Root may write whatever the mode says, so the second half could not fail as intended; the
  // first half has been checked by now.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  std::filesystem::remove_all(folder());
  std::filesystem::create_directories(folder());
  // Mode 0500 lets the owner list and enter the folder but create nothing in it. The mode is
  // restored before the assertions, because a failed ASSERT leaves the test at once.
  ASSERT_EQ(::chmod(folder().c_str(), 0500), 0);
  Expected<std::filesystem::path> unwritable = write();
  ::chmod(folder().c_str(), 0700);
  ASSERT_FALSE(unwritable.has_value());
  EXPECT_TRUE(unwritable.error().is(TidekeeperErrors::domain, TidekeeperErrors::infoFileNotWrittenCode));
  // The refused write must not leave a partial or temporary file either.
  EXPECT_TRUE(std::filesystem::is_empty(folder()));
}

}  // namespace
}  // namespace tessivane
