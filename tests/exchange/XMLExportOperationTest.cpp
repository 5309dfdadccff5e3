// The batch export into a folder: free and safe file names, one fresh context per object, one
// error per failed file, skipped objects, and cancel.
#include "exchange/XMLExportOperation.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExchangeTestModel.h"
#include "XMLImportTestSupport.h"
#include "foundations/ErrorDomains.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/ProteinGroup.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/XMLExportFileName.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;
using Kind = ProgressUpdate::Kind;

// Runs batch exports of ProteinGroup objects and compares the folder, the error list and the
// recorded progress with what each case expects. A test inserts groups, keeps their IDs, saves,
// and hands the IDs to run, which builds an operation, runs it and returns it for inspection. The
// save has to come before the run because the operation is given IDs and not objects. The registry
// entry made in SetUp supplies the name and the kind, and two tests replace it to shape file names
// or to cancel from inside the run.
class XMLExportOperationTest : public ::testing::Test {
protected:
  void SetUp() override {
    delegate_.openStore(tessivaneModel());
    registerProteinGroupExport({});
  }

  // beforeName runs each time the export asks an object for its name.
  void registerProteinGroupExport(std::function<void()> beforeName) {
    // A second registration under the same entity name takes the place of the first, so a test can
    // call this again after SetUp. The hook is captured by copy and stays valid after the argument
    // is gone.
    delegate_.services().registry<ExchangeRegistry>().registerEntity(
        "ProteinGroup", {.exportable = XMLExportable{.objectName = [beforeName](ManagedObject& object) {
                                                       // SetUp passes an empty function, and calling an
                                                       // empty std::function throws, hence the check.
                                                       if (beforeName) beforeName();
                                                       return dynamic_cast<ProteinGroup&>(object).objectName();
                                                     },
                                                     .kindOfObject = [](ManagedObject&) { return std::string("Protein Group"); }}});
  }

  // The ID is taken before the save and still has to find the object after it. Without a name the
  // group tests a file name that ends at the hyphen.
  ManagedObjectID group(std::optional<std::string> name) {
    auto* made = *delegate_.managedObjectContext().insertNewObject<ProteinGroup>("ProteinGroup");
    made->setName(std::move(name));
    return made->objectID();
  }

  void save() { ASSERT_TRUE(delegate_.managedObjectContext().save().has_value()); }

  std::shared_ptr<XMLExportOperation> run(std::vector<ManagedObjectID> ids, const std::filesystem::path& folder) {
    auto operation = std::make_shared<XMLExportOperation>(delegate_.services(), std::move(ids), folder, progress_);
    // Set before the run starts, so that a hook called during the run can reach the operation.
    // Being weak, it does not keep the operation alive after the test drops it.
    operation_ = operation;
    testing::runOperation(operation);
    return operation;
  }

  std::int64_t count(Kind kind) const { return testing::countUpdates(*progress_, kind); }

  testing::TestProcessDelegate delegate_;
  testing::TemporaryFolder folder_;
  std::shared_ptr<RecordingProgressManager> progress_ = std::make_shared<RecordingProgressManager>();
  std::weak_ptr<XMLExportOperation> operation_;
};

TEST_F(XMLExportOperationTest, EmptyListWritesNothing) {
  std::shared_ptr<XMLExportOperation> operation = run({}, folder_.path());
  EXPECT_EQ(operation->numberOfExportedFiles(), 0);
  EXPECT_THAT(testing::folderEntries(folder_.path()), IsEmpty());
  // These updates may come in any order among the others; only the close has a fixed place, at the
  // very end.
  EXPECT_THAT(progress_->updates(), ::testing::IsSupersetOf({ProgressUpdate{Kind::maximumIndicatorValue, 0, ""},
                                                             ProgressUpdate{Kind::messageText, 0, "Exporting Objects to xml"}}));
  EXPECT_EQ(progress_->updates().back().kind, Kind::close);
}

// Names that are taken get the next suffix; an existing file is never overwritten.
TEST_F(XMLExportOperationTest, TakenNamesGetSuffixesAndExistingFilesStayUntouched) {
  // The plain name is occupied before the run, so the three groups named Liver move on to _0, _1
  // and _2. The nameless group meets no clash and needs no suffix.
  testing::writeTextFile(folder_.path() / "Protein Group-Liver.ruvXML", "mine");
  std::vector<ManagedObjectID> ids{group("Liver"), group("Liver"), group("Liver"), group(std::nullopt)};
  save();
  std::shared_ptr<XMLExportOperation> operation = run(ids, folder_.path());
  EXPECT_THAT(operation->errors(), IsEmpty());
  EXPECT_EQ(operation->numberOfExportedFiles(), 4);
  EXPECT_THAT(testing::folderEntries(folder_.path()),
              UnorderedElementsAre("Protein Group-Liver.ruvXML", "Protein Group-Liver_0.ruvXML", "Protein Group-Liver_1.ruvXML",
                                   "Protein Group-Liver_2.ruvXML", "Protein Group-.ruvXML"));
  EXPECT_EQ(testing::fileText(folder_.path() / "Protein Group-Liver.ruvXML"), "mine");
  // The suffix belongs to the file name alone; the name inside the document stays as stored.
  EXPECT_THAT(testing::fileText(folder_.path() / "Protein Group-Liver_2.ruvXML"), HasSubstr("<name>Liver</name>"));
  EXPECT_THAT(progress_->updates(), ::testing::Contains(ProgressUpdate{Kind::infoText, 0, "Exporting a Protein Group"}));
  EXPECT_EQ(count(Kind::incrementIndicator), 4);
}

TEST_F(XMLExportOperationTest, NamesBecomeOneSafePathComponent) {
  ManagedObjectID climbing = group("../../escape");
  ManagedObjectID hidden = group("x");
  save();
  delegate_.services().registry<ExchangeRegistry>().registerEntity(
      "ProteinGroup", {.exportable = XMLExportable{.objectName = [](ManagedObject& object) {
                                                     return dynamic_cast<ProteinGroup&>(object).objectName();
                                                   },
                                                   .kindOfObject = [](ManagedObject& object) {
                                                     return dynamic_cast<ProteinGroup&>(object).objectName() == "x"
                                                                ? std::string(".hidden\nkind")
                                                                : std::string("Protein Group");
                                                   }}});
  testing::TemporaryFolder outside;
  // The export folder lies two levels down, so a name that really climbed by "../.." would land in
  // the outside folder, where the last check allows nothing but "a".
  const std::filesystem::path folder = outside.path() / "a" / "b";
  std::filesystem::create_directories(folder);
  std::shared_ptr<XMLExportOperation> operation = run({climbing, hidden}, folder);
  EXPECT_EQ(operation->numberOfExportedFiles(), 2);
  // Slashes become hyphens while the dots between them stay, which turns "../../escape" into
  // "..-..-escape". In ".hidden\nkind" the leading dot and the line break each become a hyphen.
  EXPECT_THAT(testing::folderEntries(folder),
              UnorderedElementsAre("Protein Group-..-..-escape.ruvXML", "-hidden-kind-x.ruvXML"));
  EXPECT_THAT(testing::folderEntries(outside.path()), ElementsAre("a"));
}

TEST(XMLExportFileNameTest, BaseNames) {
  EXPECT_EQ(ruvXMLExportBaseName("Protein Group", "Liver"), "Protein Group-Liver");
  EXPECT_EQ(ruvXMLExportBaseName("Database Search Result", ""), "Database Search Result-");
  EXPECT_EQ(ruvXMLExportBaseName("", "a/b"), "-a-b");
  // Kind and name join to ".-.", and then only the dot at the very front is replaced, giving
  // "--.".
  EXPECT_EQ(ruvXMLExportBaseName(".", "."), "--.");
  EXPECT_EQ(ruvXMLExportBaseName("Spectrum", "C:\\run 1: scan 5"), "Spectrum-C--run 1- scan 5");
  // The explicit length 4 keeps the zero byte in the string; without it the name would end after
  // "a". The zero byte and the 0x7F byte each become a hyphen.
  EXPECT_EQ(ruvXMLExportBaseName("K", std::string("a\0b\x7F", 4)), "K-a-b-");
  // A euro sign across the 200th byte is left out whole.
  EXPECT_EQ(ruvXMLExportBaseName("K", std::string(197, 'a') + "\xE2\x82\xAC"), "K-" + std::string(197, 'a'));
}

TEST_F(XMLExportOperationTest, DeletedObjectIsSkippedWithoutErrorAndStillAdvancesTheProgress) {
  ManagedObjectID kept = group("kept");
  ManagedObjectID gone = group("gone");
  save();
  ManagedObjectContext& context = delegate_.managedObjectContext();
  ASSERT_TRUE(context.deleteObject(context.objectWithID(gone)).has_value());
  // The deletion is saved as well, so the ID has no stored object left when the export looks for
  // it.
  save();
  // The deleted object comes first, so the file for "kept" also shows that the run goes on after a
  // skip.
  std::shared_ptr<XMLExportOperation> operation = run({gone, kept}, folder_.path());
  EXPECT_THAT(operation->errors(), IsEmpty());
  EXPECT_EQ(operation->numberOfExportedFiles(), 1);
  EXPECT_THAT(testing::folderEntries(folder_.path()), ElementsAre("Protein Group-kept.ruvXML"));
  EXPECT_EQ(count(Kind::incrementIndicator), 2);
}

TEST_F(XMLExportOperationTest, RemovedFolderGivesOneErrorPerObject) {
  std::vector<ManagedObjectID> ids{group("Liver"), group("Kidney")};
  save();
  // This folder is never created. Both objects are still tried, and each failure is reported by
  // itself instead of ending the run at the first one.
  std::shared_ptr<XMLExportOperation> operation = run(ids, folder_.path() / "removed");
  ASSERT_THAT(operation->errors(), SizeIs(2));
  for (const Error& error : operation->errors()) {
    EXPECT_EQ(error.domain(), tessivaneErrorDomain);
    EXPECT_EQ(error.code(), 155);
    EXPECT_THAT(error.message(), ::testing::StartsWith("Error when trying to export the ProteinGroup object \""));
    // The reason is set off by a carriage return, not a line feed, so code that splits the message
    // must look for "\r".
    EXPECT_THAT(error.message(), HasSubstr("\rReason: "));
    EXPECT_THAT(error.message(), HasSubstr("removed"));
  }
  EXPECT_EQ(operation->numberOfExportedFiles(), 0);
}

TEST_F(XMLExportOperationTest, FailedWriteLeavesNoFileBehind) {
  // The name alone is four times the limit of 1000 set below, so the document cannot fit. The file
  // name made from it is shortened, which leaves the write as the step that fails.
  std::vector<ManagedObjectID> ids{group(std::string(4000, 'L'))};
  save();
  {
    // The block ends the limit before the folder is listed and the rest of the test runs.
    testing::FileSizeLimitScope limit(1000);
    std::shared_ptr<XMLExportOperation> operation = run(ids, folder_.path());
    ASSERT_THAT(operation->errors(), SizeIs(1));
    EXPECT_EQ(operation->numberOfExportedFiles(), 0);
  }
  EXPECT_THAT(testing::folderEntries(folder_.path()), IsEmpty()) << "neither the reservation nor a temporary file";
}

TEST_F(XMLExportOperationTest, CancelFinishesTheFileInHandAndWritesNoFurther) {
  int asked = 0;
  registerProteinGroupExport([&] {
    // The cancel arrives while the second object is being asked for its name, so "two" is still
    // written and "three" is not begun. This counts on one question per object: a second question
    // for "one" would cancel during the first file.
    if (++asked == 2) operation_.lock()->cancel();
  });
  std::vector<ManagedObjectID> ids{group("one"), group("two"), group("three")};
  save();
  std::shared_ptr<XMLExportOperation> operation = run(ids, folder_.path());
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_THAT(operation->errors(), IsEmpty());
  EXPECT_EQ(operation->numberOfExportedFiles(), 2);
  EXPECT_THAT(testing::folderEntries(folder_.path()),
              UnorderedElementsAre("Protein Group-one.ruvXML", "Protein Group-two.ruvXML"));
}

}  // namespace
}  // namespace tessivane
