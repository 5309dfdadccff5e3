// The ion group file import: the first data line by at most 2 non-digits in fields of at least 2
// characters, one ion per line after it, lines whose fields are no numbers left out, empty groups
// that stay, line ends of every kind, and the ion profile among the sample files.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "stored/IonGroup.h"
#include "stored/ions/ChromatographicIon.h"
#include "support/TestData.h"
#include "textimport/IonGroupImportOperation.h"
#include "textimport/TextImportTestSupport.h"

namespace tessivane::testing {
namespace {

using MzAndTime = std::pair<double, double>;

// Runs the ion group import on small text files and compares the stored ions as sorted pairs of
// m/z and time. A test describes a file by hand or has it analysed, importOf() runs the operation
// on the descriptions, and onlyGroup() and importedIons() read the result back through the main
// context. The operation reports group IDs rather than objects, so each check of stored data
// starts with a lookup by ID.
class IonGroupImportOperationTest : public TextImportTest {
protected:
  // The operation takes the progress manager held in progress_ at this moment, so a test that
  // wants another one must replace it before the call. The operation is returned after its run so
  // that its errors, IDs and counts can be read.
  std::shared_ptr<IonGroupImportOperation> importOf(std::vector<TextFileDescription> descriptions) {
    auto operation = std::make_shared<IonGroupImportOperation>(delegate_.services());
    operation->setProgressManager(progress_);
    operation->setImportFiles(std::move(descriptions));
    run(operation);
    return operation;
  }

  // Column numbers count from 1, so the defaults describe a file with m/z first and time second; 0
  // stands for no column. The description is marked importable here because no analysis has done
  // so.
  TextFileDescription described(std::string_view name, std::string_view text, std::string separator = "\t",
                                std::int64_t mzColumn = 1, std::int64_t timeColumn = 2) {
    TextFileDescription description;
    description.fileURL = file(name, text);
    description.columnSeparationString = std::move(separator);
    description.columnNumberOfMZValues = mzColumn;
    description.columnOfRetentionTimeValues = timeColumn;
    description.setImportable(true);
    return description;
  }

  IonGroup* onlyGroup(const IonGroupImportOperation& operation) {
    EXPECT_EQ(operation.importedIonGroupIDs().size(), 1u);
    // EXPECT_EQ reports a wrong count but lets the function go on, so the empty case must leave
    // before begin() is dereferenced. Callers have to expect null.
    if (operation.importedIonGroupIDs().empty()) return nullptr;
    return static_cast<IonGroup*>(mainContext().objectWithID(*operation.importedIonGroupIDs().begin()));
  }

  // The ions of the group by m/z; each must carry the group's ID and charge state 0.
  std::vector<MzAndTime> importedIons(IonGroup* group) {
    std::vector<MzAndTime> ions;
    if (group == nullptr) return ions;
    for (const std::shared_ptr<ChromatographicIon>& ion : group->ionSet()) {
      // The ion refers to its group by ID, so being in the group's set does not by itself prove
      // that this reference is right.
      EXPECT_EQ(ion->ionGroupID(), group->objectID());
      EXPECT_EQ(ion->chargeState(), 0);
      ions.emplace_back(ion->mzValue(), ion->elutionTime());
    }
    // Pairs sort by m/z and then by time, which makes the comparison independent of the order in
    // which the set yields its ions.
    std::ranges::sort(ions);
    return ions;
  }

  std::vector<MzAndTime> ionsOf(const TextFileDescription& description) {
    // Several calls in one test each get a recorder of their own; it has to be in place before
    // importOf() passes it on.
    progress_ = std::make_shared<RecordingProgressManager>();
    auto operation = importOf({description});
    EXPECT_TRUE(operation->errors().empty());
    return importedIons(onlyGroup(*operation));
  }
};

TEST_F(IonGroupImportOperationTest, ImportsOneIonPerDataLine) {
  const TextFileDescription analysed =
      IonGroupImportOperation::analyzeIonProfileFile(file("Profile.txt", "m/z\tRT\tInt\n500.25\t10.5\t100\n600.5\t12.25\t200\n"));
  ASSERT_EQ(analysed.columnNumberOfMZValues, 1);
  ASSERT_EQ(analysed.columnOfRetentionTimeValues, 2);
  auto operation = importOf({analysed});

  EXPECT_TRUE(operation->errors().empty());
  IonGroup* group = onlyGroup(*operation);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(importedIons(group), (std::vector<MzAndTime>{{500.25, 10.5}, {600.5, 12.25}}));
  EXPECT_EQ(group->ionGroupName(), "Profile");
  // Unlike the marker and protein groups, an imported ion group is not flagged as an object store
  // member.
  EXPECT_FALSE(group->objectStoreMember());
  EXPECT_EQ(group->numberOfIons(), 2);
  EXPECT_EQ(operation->numberOfImportedFiles(), 1);
  EXPECT_EQ(operation->numberOfImportedIons(), 2u);
}

TEST_F(IonGroupImportOperationTest, FindsTheFirstDataLineAndLeavesOutLinesWithoutNumbers) {
  struct Case {
    const char* what;
    std::string_view text;
    std::vector<MzAndTime> ions;
  };
  // The start rule looks at single fields. In the first case the time "5" has one character, so
  // the data begins at 600.5, and from there on the short "8" is accepted. "1.5e-3" fails by its
  // point, letter and minus sign, three non-digits where two are allowed. "mz" and "RT" have two
  // characters and two non-digits each, within both limits, and still must give no ion. In the
  // last case the line with 600.5 alone is skipped without ending the import.
  const Case cases[] = {
      {"a single-digit time starts nothing; after the start it is taken", "500.25\t5\n600.5\t12.5\n700.5\t8\n",
       {{600.5, 12.5}, {700.5, 8}}},
      {"an exponent with a sign is three non-digits", "1.5e-3\t10.5\n500.5\t11.5\n", {{500.5, 11.5}}},
      {"blanks inside fields are removed", "5 00.5\t1 0.5\n", {{500.5, 10.5}}},
      {"a header of two letters is no data line", "mz\tRT\n500.5\t10.5\n", {{500.5, 10.5}}},
      {"a trailing line without numbers makes no ion", "500.5\t10.5\nend\tof file\n\t\n", {{500.5, 10.5}}},
      {"lines without the columns are passed over", "500.5\t10.5\n600.5\n700.5\t12.5\n", {{500.5, 10.5}, {700.5, 12.5}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ionsOf(described(std::string(c.what) + ".txt", c.text)), c.ions) << c.what;
}

TEST_F(IonGroupImportOperationTest, LineEndsOfEveryKindGiveTheSameIons) {
  const std::vector<MzAndTime> expected = {{500.25, 10.5}, {600.5, 11.5}};
  for (std::string_view lineEnd : {"\n", "\r\n", "\r"}) {
    // The m/z value stands last on the line, so a carriage return left over from "\r\n" would end
    // up in a field that is read.
    std::string text = "10.5\tx\t500.25";
    text += lineEnd;
    text += "11.5\ty\t600.5";
    text += lineEnd;
    EXPECT_EQ(ionsOf(described("Ends.txt", text, "\t", 3, 1)), expected) << "line end of " << lineEnd.size();
  }
}

TEST_F(IonGroupImportOperationTest, AFileWithoutDataLinesGivesAnEmptyGroupThatStays) {
  // Split at ";" each tab-separated line is one single field, so column 2 does not exist. The
  // second file has usable lines but column numbers of 0. Both count as imported files without an
  // error, whereas the marker import answers a missing m/z column with error 56.
  auto operation = importOf({described("OtherSeparator.txt", "500.5\t10.5\n600.5\t11.5\n", ";"),
                             described("NoColumns.txt", "500.5\t10.5\n", "\t", 0, 0)});
  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(operation->numberOfImportedFiles(), 2);
  EXPECT_EQ(operation->numberOfImportedIons(), 0u);
  ASSERT_EQ(operation->importedIonGroupIDs().size(), 2u);
  for (const ManagedObjectID& id : operation->importedIonGroupIDs()) {
    auto* group = static_cast<IonGroup*>(mainContext().objectWithID(id));
    EXPECT_TRUE(group->ionSet().empty());
    EXPECT_EQ(group->numberOfIons(), 0);
  }
}

TEST_F(IonGroupImportOperationTest, TheSampleIonProfileHasOnlySingleDigitTimes) {
  // "#MZ SEC INT", then "500.0 0 50" to "900.0 2 200": every time is one digit, so no line starts
  // the data and the group stays empty.
  const TextFileDescription analysed =
      IonGroupImportOperation::analyzeIonProfileFile(testDataPath("text/FileInfo_2_input.dta2d"));
  // The analysis accepts the file, so the empty group below comes from the start rule of the
  // import and not from a refused file.
  ASSERT_TRUE(analysed.isImportable());
  auto operation = importOf({analysed});
  EXPECT_TRUE(operation->errors().empty());
  IonGroup* group = onlyGroup(*operation);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->ionGroupName(), "FileInfo_2_input");
  EXPECT_TRUE(group->ionSet().empty());
  EXPECT_EQ(operation->numberOfImportedIons(), 0u);
}

}  // namespace
}  // namespace tessivane::testing
