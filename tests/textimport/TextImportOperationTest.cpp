// The run the three text imports share: nothing without an importable file, the critical alert
// without a store, a file gone since its analysis, one progress step per imported file, and a
// cancel that lets the file being imported finish.
#include <string>
#include <vector>

#include "platform/core/RecordingReportSink.h"
#include "stored/IonGroup.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/ProteinGroup.h"
#include "textimport/IonGroupImportOperation.h"
#include "textimport/MolecularMarkerImportOperation.h"
#include "textimport/ProteinsImportOperation.h"
#include "textimport/TextImportTestSupport.h"

namespace tessivane::testing {
namespace {

constexpr std::string_view proteinTableText = "Name\tSequence\tCharge\tTime\nP1\tPEPTIDEK\t2\t35.4\n";

TEST_F(TextImportTest, WithoutAnImportableFileNothingHappens) {
  // Both descriptions point at a table that exists, so the importable flag alone decides. One says
  // no; the other has no verdict, as the protein analysis leaves it when it finds no columns. The
  // run has to treat an unset flag like a no.
  TextFileDescription notImportable;
  notImportable.fileURL = file("Table.txt", proteinTableText);
  notImportable.setImportable(false);
  TextFileDescription unknown = notImportable;
  unknown.fileIsImportable.reset();
  auto operation = std::make_shared<ProteinsImportOperation>(delegate_.services());
  operation->setProgressManager(progress_);
  operation->setImportFiles({notImportable, unknown});
  run(operation);
  EXPECT_TRUE(progress_->updates().empty());
  EXPECT_TRUE(operation->errors().empty());
  EXPECT_TRUE(operation->importedProteinGroupIDs().empty());
  EXPECT_TRUE(fetched<ProteinGroup>("ProteinGroup").empty());
}

TEST_F(TextImportTest, AFileGoneSinceItsAnalysisIsPassedOver) {
  std::optional<TextFileDescription> gone = ProteinsImportOperation::analyzeProteinsFile(file("Gone.txt", proteinTableText));
  std::optional<TextFileDescription> kept = ProteinsImportOperation::analyzeProteinsFile(file("Kept.txt", proteinTableText));
  ASSERT_TRUE(gone && kept);
  // The removal has to follow both analyses, since the check above needs a description of each
  // file. The description keeps its path and verdict, so only a look at the disk during the run
  // can tell that the file is gone.
  std::filesystem::remove(*gone->fileURL);
  auto operation = std::make_shared<ProteinsImportOperation>(delegate_.services());
  operation->setProgressManager(progress_);
  operation->setImportFiles({*gone, *kept});
  run(operation);
  EXPECT_TRUE(operation->errors().empty());
  // The missing file is neither an error nor a counted import, and it takes no progress step: two
  // files are handed over, yet the count and the steps both stay at 1.
  EXPECT_EQ(operation->numberOfImportedFiles(), 1);
  const std::vector<ProteinGroup*> groups = fetched<ProteinGroup>("ProteinGroup");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]->name(), "Kept");
  EXPECT_EQ(progressSteps(ProgressUpdate::Kind::incrementIndicator), 1u);
}

TEST_F(TextImportTest, ACancelFinishesTheFileBeingImportedAndStopsTheRun) {
  // The manager cancels from inside its second progress step, so the moment depends on the count
  // of steps and not on timing. With three files, one is left over to show that the run stops.
  auto cancelling = std::make_shared<CancellingProgressManager>(2);
  std::vector<TextFileDescription> descriptions;
  for (std::string_view name : {"First.txt", "Second.txt", "Third.txt"}) {
    std::optional<TextFileDescription> description = MolecularMarkerImportOperation::analyzeMolecularMarkerFile(
        file(name, "Name;m/z;F1\nA;500.1;200.1\nB;600.2;300.2\n"));
    ASSERT_TRUE(description.has_value());
    descriptions.push_back(*description);
  }
  auto operation = std::make_shared<MolecularMarkerImportOperation>(delegate_.services());
  operation->setProgressManager(cancelling);
  operation->setImportFiles(descriptions);
  run(operation);

  EXPECT_TRUE(operation->isCancelled());
  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(operation->numberOfImportedFiles(), 2);
  // Each file has two rows with one F1 value each, so two finished files give 2 x 2 = 4 marker
  // ions. A file cut short would give fewer, a third file would give 6.
  EXPECT_EQ(operation->numberOfImportedMarkerIons(), 4);
  EXPECT_EQ(operation->importedMarkerGroupIDs().size(), 2u);
  std::vector<std::string> names;
  for (MolecularMarkerGroup* group : fetched<MolecularMarkerGroup>("MolecularMarkerGroup")) {
    names.push_back(group->name().value_or(""));
    // The counts were stored with the file's markers, before the cancel.
    EXPECT_EQ(group->numberOfMarkers(), 2);
    EXPECT_EQ(group->numberOfMarkerFragments(), 2);
  }
  // The fetch asks for no order, so the names are sorted before they are compared.
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"First", "Second"}));
  EXPECT_FALSE(cancelling->state().visible);
}

// An import whose saves all fail.
template <typename Import>
class FailingSavesImport final : public Import {
public:
  using Import::Import;

protected:
  // Overriding the one hook that all three imports save through lets a single template cover them.
  // The text of this error comes back after "Reason: " in the messages checked below.
  Expected<void> saveWorkingContext(ManagedObjectContext&) override { return unexpected(Error::io("the disk is full")); }
};

TEST_F(TextImportTest, AFileWhoseSaveFailsLeavesNoGroupAndAddsNoCounts) {
  auto proteins = std::make_shared<FailingSavesImport<ProteinsImportOperation>>(delegate_.services());
  proteins->setImportFiles({*ProteinsImportOperation::analyzeProteinsFile(file("Proteins.txt", proteinTableText))});
  auto markers = std::make_shared<FailingSavesImport<MolecularMarkerImportOperation>>(delegate_.services());
  markers->setImportFiles({*MolecularMarkerImportOperation::analyzeMolecularMarkerFile(
      file("Markers.txt", "Name;m/z;F1\nA;500.1;200.1\nB;600.2;300.2\n"))});
  auto ions = std::make_shared<FailingSavesImport<IonGroupImportOperation>>(delegate_.services());
  ions->setImportFiles({IonGroupImportOperation::analyzeIonProfileFile(file("Ions.txt", "500.5\t10.5\n600.5\t11.5\n"))});
  // No progress manager is set here, so the runs have to do without one. They must all end before
  // the table below is built, because it copies the counts by value at that moment.
  run(proteins);
  run(markers);
  run(ions);

  struct Outcome {
    const char* what;
    std::shared_ptr<TextImportOperation> operation;
    // Proteins expect 61 and then 62, while markers expect 57 with the same message both times.
    std::int64_t code;
    std::string_view message;
    std::int64_t laterCode;  // the save after the file, which deletes its group, fails as well
    std::string_view laterMessage;
    std::int64_t count;
  };
  const Outcome outcomes[] = {
      {"proteins", proteins, 61, "Error when saving the library file when importing proteins.", 62,
       "Error when saving the library file when importing proteins.", proteins->numberOfImportedProteins() + proteins->numberOfPeptides()},
      {"markers", markers, 57, "Error when saving the library file when importing molecular marker.", 57,
       "Error when saving the library file when importing molecular marker.", markers->numberOfImportedMarkerIons() + markers->numberOfFragmentIons()},
      {"ions", ions, 58, "Failure to save the store after import of chromatographic ions.",
       IonGroupImportOperation::libraryNotSavedCode,
       "Error after import of chromatographic ions.", static_cast<std::int64_t>(ions->numberOfImportedIons())},
  };
  for (const Outcome& o : outcomes) {
    const std::vector<Error> errors = o.operation->errors();
    // The failed save does not end the work on the file: its group is deleted, and the save after
    // that reports its own failure. The size is asserted, not just expected, because the lines
    // below index both errors.
    ASSERT_EQ(errors.size(), 2u) << o.what;
    EXPECT_TRUE(errors[0].is("Tessivane_Error", o.code)) << o.what;
    EXPECT_EQ(errors[0].message(), std::string(o.message) + "\rReason: the disk is full") << o.what;
    EXPECT_TRUE(errors[1].is("Tessivane_Error", o.laterCode)) << o.what;
    EXPECT_EQ(errors[1].message(), std::string(o.laterMessage) + "\rReason: the disk is full") << o.what;
    EXPECT_EQ(o.operation->numberOfImportedFiles(), 0) << o.what;
    EXPECT_EQ(o.count, 0) << o.what;
  }
  EXPECT_TRUE(fetched<ProteinGroup>("ProteinGroup").empty());
  EXPECT_TRUE(fetched<MolecularMarkerGroup>("MolecularMarkerGroup").empty());
  EXPECT_TRUE(fetched<IonGroup>("IonGroup").empty());
}

// Without a persistent store: the critical alert, and nothing else.
class TextImportWithoutStoreTest : public TextTableFiles {
protected:
  TestProcessDelegate delegate_;
};

// This fixture does not derive from TextImportTest, so no SetUp opens a store for the delegate.
TEST_F(TextImportWithoutStoreTest, EachImportShowsItsCriticalAlert) {
  struct Case {
    const char* what;
    std::shared_ptr<TextImportOperation> operation;
    std::string_view message;
    bool cancellable;
  };
  // The flag is set by hand, without an analysis, so the run gets past the test for importable
  // files and reaches the one for a store. No columns are given, as the alert has to come before
  // they are needed.
  TextFileDescription importable;
  importable.fileURL = file("Table.txt", proteinTableText);
  importable.setImportable(true);
  const Case cases[] = {
      {"proteins", std::make_shared<ProteinsImportOperation>(delegate_.services()),
       "Fatal Error. The protein files can not be imported.", false},
      {"markers", std::make_shared<MolecularMarkerImportOperation>(delegate_.services()),
       "Fatal Error. The molecular marker files can not be imported.", false},
      {"ion groups", std::make_shared<IonGroupImportOperation>(delegate_.services()),
       "Fatal Error. The ion group files can not be imported.", true},
  };
  for (const Case& c : cases) {
    // The sink belongs to the delegate that all three cases share; without the clearing the second
    // case would find two reports instead of one.
    delegate_.recordingSink().clear();
    auto progress = std::make_shared<RecordingProgressManager>();
    c.operation->setProgressManager(progress);
    c.operation->setImportFiles({importable});
    OperationQueue queue;
    ASSERT_TRUE(queue.addOperation(c.operation).has_value());
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return c.operation->isFinished(); }, std::chrono::minutes(5)));

    const std::vector<Report> reports = delegate_.recordingSink().reports();
    ASSERT_EQ(reports.size(), 1u) << c.what;
    EXPECT_EQ(reports[0].style, ReportStyle::critical) << c.what;
    EXPECT_EQ(reports[0].messageText, c.message) << c.what;
    EXPECT_EQ(reports[0].informativeText, "Failure in accessing the appropriate data store file.") << c.what;
    EXPECT_TRUE(progress->updates().empty()) << c.what;
    EXPECT_EQ(progress->isCancellable(), c.cancellable) << c.what;
    // The missing store is reported through the sink alone and must not show up among the errors
    // as well.
    EXPECT_TRUE(c.operation->errors().empty()) << c.what;
  }
}

}  // namespace
}  // namespace tessivane::testing
