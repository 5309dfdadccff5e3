// What the application names in a request: file names made into one safe path component, the
// files it chose checked against the disk, and the store it names checked before it is opened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "foundations/ApplicationDataContainer.h"
#include "platform/io/FileReference.h"
#include "rawforge/MassDataImportRequest.h"
#include "rawforge/SafePathComponent.h"
#include "service/ServiceHandshake.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;

TEST(SafePathComponent, NamesNeverLeaveTheirFolder) {
  // One row of the table: the name as given, the component it must become, and a label that tells
  // a failing row apart.
  struct Case {
    const char* what;
    std::string name;
    std::string expected;
  };
  // Separators and control characters each turn into one underscore, so "../../etc/passwd" keeps
  // its dots but is a single component. "." and ".." hold no separator and would still name a
  // folder, so they give way to the fallback. The long name has 199 + 2 + 2 = 203 bytes and comes
  // back with 199: a two-byte character that does not fit is dropped whole, never split.
  const Case cases[] = {
      {"plain", "Run 12 (repeat)", "Run 12 (repeat)"},
      {"climbing", "../../etc/passwd", ".._.._etc_passwd"},
      {"absolute", "/tmp/x", "_tmp_x"},
      {"dot dot alone", "..", "Spectrum"},
      {"dot alone", ".", "Spectrum"},
      {"empty", "", "Spectrum"},
      {"control characters", std::string("a\nb\0c", 5), "a_b_c"},
      {"long UTF-8 cut at a character", std::string(199, 'x') + "\xc3\xa9\xc3\xa9", std::string(199, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(safePathComponent(c.name, "Spectrum"), c.expected) << c.what;
}

TEST(MassDataImportRequest, ReadsTheChoicesAndChecksTheFile) {
  testing::TemporaryFolder folder("request");
  std::filesystem::path file = folder.path() / "run.mzML";
  // The temporary stream closes at the end of this statement, so the file is on disk before a
  // reference to it is made below.
  std::ofstream(file) << "<mzML>";
  MassDataImportRequest request = MassDataImportRequest::fromDictionary(
      {{"fileURLData", FileReference::toFile(file)->toValue()},
       {"fileName", "run"},
       {"typeOfData", "mzML"},
       {"isMSCentroided", "Yes"},
       {"isMSMSCentroided", "yes"}});
  ASSERT_TRUE(request.fileURL.has_value());
  // Compared in canonical form, because the temporary folder may itself be reached through a link.
  EXPECT_EQ(*request.fileURL, std::filesystem::canonical(file));
  EXPECT_TRUE(request.isMSCentroided);
  EXPECT_FALSE(request.isMSMSCentroided) << "only \"Yes\" means yes";

  // A dictionary without a file still gives a request; the reason is kept in fileProblem for the
  // caller to report.
  MassDataImportRequest missing = MassDataImportRequest::fromDictionary({{"typeOfData", "mzML"}});
  EXPECT_FALSE(missing.fileURL.has_value());
  ASSERT_TRUE(missing.fileProblem.has_value());
  EXPECT_THAT(missing.fileProblem->message(), HasSubstr("names no file"));
}

class StoreCheckTest : public ::testing::Test {
protected:
  // Opening the store puts its file on disk, which the references and the copy in the test need.
  void SetUp() override { delegate_.openStore(tessivaneModel()); }

  Expected<std::filesystem::path> check(const Value& version, const Value& reference) {
    return ServiceHandshake::checkedStorePath(version, reference, *ApplicationDataContainer::defaultDirectoryURL());
  }

  testing::TestProcessDelegate delegate_;
};

TEST_F(StoreCheckTest, OnlyTheLibrarysStoreOfThisModelIsOpened) {
  const Value version{std::string(tessivaneModelVersion)};
  Value store = FileReference::toFile(delegate_.URLForStore())->toValue();
  // The accepted pair comes first: each refused row below changes just one of its two arguments.
  ASSERT_TRUE(check(version, store).has_value()) << check(version, store).error().message();

  testing::TemporaryFolder elsewhere("elsewhere");
  std::filesystem::path copy = elsewhere.path() / "Tessivane.storedata";
  // A copy has the same content as the real store, so only its place can be the reason to refuse
  // it.
  std::filesystem::copy_file(delegate_.URLForStore(), copy);
  std::filesystem::create_symlink(delegate_.URLForStore(), elsewhere.path() / "link");
  // This file lies beside the store, so being inside the library is not enough to be accepted.
  std::filesystem::path notAStore = delegate_.URLForStore().parent_path() / "notes.txt";
  std::ofstream(notAStore) << "not a store";
  struct Case {
    const char* what;
    Value version;
    Value reference;
    const char* message;
  };
  // The made-up reference gives the store's true path with device 1 and inode 1, so a correct path
  // alone must not pass.
  const Case cases[] = {
      {"another model", Value("4.2"), store, "not the service's"},
      {"no model", Value(), store, "named no object model"},
      {"no store", version, Value(), "named no store"},
      {"a store outside the library", version, FileReference::toFile(copy)->toValue(), "does not lie in the data library"},
      {"a file of the library that is no store", version, FileReference::toFile(notAStore)->toValue(), ""},
      {"a made-up reference", version,
       Value(Value::Dictionary{{"path", delegate_.URLForStore().string()}, {"device", 1}, {"inode", 1}}), ""},
  };
  for (const Case& c : cases) {
    Expected<std::filesystem::path> path = check(c.version, c.reference);
    // Asserted rather than expected, since the error read next exists only when there is no path.
    ASSERT_FALSE(path.has_value()) << c.what;
    EXPECT_THAT(path.error().description(), HasSubstr(c.message)) << c.what;
  }
  // A link from outside to the library's store resolves to the store itself.
  EXPECT_TRUE(check(version, FileReference::toFile(elsewhere.path() / "link")->toValue()).has_value());
}

}  // namespace
}  // namespace tessivane
