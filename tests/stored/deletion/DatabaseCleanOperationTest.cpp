// The store clean-up: which objects count as orphans (sub-entities by their own rules), the data
// files of the derived spectra it deletes, progress and cancellation, errors 152 and 153, and the
// report the application shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ImportMark.h"
#include "platform/core/RecordingReportSink.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PredicateValidation.h"
#include "stored/TessivaneModel.h"
#include "stored/deletion/DatabaseCleanOperation.h"
#include "stored/deletion/DatabaseCleanRules.h"
#include "stored/deletion/DatabaseCleaning.h"
#include "stored/deletion/DeletionStoreTest.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Upper limit for a single wait on the main queue. The waits end as soon as their condition holds,
// so a passing test does not take this long; the limit only keeps a stuck operation from hanging
// the run.
constexpr std::chrono::minutes patience{5};

// Copies the updates of one kind in the order they were recorded, so a test can count steps or
// closings without regard to the texts sent between them.
std::vector<ProgressUpdate> updatesOf(const RecordingProgressManager& progress, ProgressUpdate::Kind kind) {
  std::vector<ProgressUpdate> found;
  for (const ProgressUpdate& update : progress.updates())
    if (update.kind == kind) found.push_back(update);
  return found;
}

// Runs the operation on its own queue while this (the main) thread runs the main queue, which the
// merges of its deletions need.
void runToEnd(const std::shared_ptr<DatabaseCleanOperation>& operation) {
  // The queue lives only as long as this call, which returns once the operation has finished. An
  // ASSERT leaves just this function, not its caller, so clean() carries on after a failed wait
  // and still ends its capture of stderr.
  OperationQueue queue;
  ASSERT_TRUE(queue.addOperation(operation).has_value());
  // Waits by running the main queue instead of blocking on the operation queue: a blocked main
  // thread would leave the merges of the deletions unserved, and the operation could not end.
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, patience));
}

// Walks the entities of the model and asks for the rule of each by name, so a rule is checked
// against the very entity it is meant for. An entity without a rule is skipped silently, which is
// why the count after the loop matters.
TEST(DatabaseCleanRules, EveryRuleHoldsForItsEntityOfTheModel) {
  int rules = 0;
  for (const EntityDescription* entity : tessivaneModel()->entities()) {
    std::optional<Predicate> rule = databaseCleanRule(entity->name());
    if (!rule) continue;
    ++rules;
    Expected<void> valid = validatePredicate(*rule, *entity, true);
    // The streamed text is evaluated only when the expectation fails, so error() is not asked of a
    // valid result.
    EXPECT_TRUE(valid.has_value()) << entity->name() << ": " << valid.error().message();
  }
  // Catches a rule that is lost or filed under a name the model does not have; the loop alone
  // would pass over either. Adding or removing a rule means changing this number.
  EXPECT_EQ(rules, 30);
  // These entities have no rule, so their objects do not count as orphans however few links they
  // have. A run can still be deleted by the clean-up, but on the ground of a killed import, as
  // RunsOfKilledImportsGoToo shows.
  for (const char* untouched : {"Chromatogram", "DataCollection", "DatabaseSearchResult", "IonGroup"})
    EXPECT_FALSE(databaseCleanRule(untouched).has_value()) << untouched;
}

// A program whose main context has no store yet.
class StorelessDelegate : public ProcessDelegateProtocol {
public:
  // Hands out a real context rather than nothing, so the operation gets as far as looking for its
  // store and fails there.
  ManagedObjectContext& managedObjectContext() override { return context_; }
  ApplicationDataContainer* persistentDataContainer() override { return nullptr; }
  void setPersistentDataContainer(std::shared_ptr<ApplicationDataContainer>) override {}
  DataLibrary* dataLibrary() override { return nullptr; }
  void setDataLibrary(std::shared_ptr<DataLibrary>) override {}
  ReportSink& reportSink() override { return sink_; }

private:
  // Nothing in this class or its test adds a store to this context; that is the whole condition
  // for error 152.
  ManagedObjectContext context_{ManagedObjectContext::ConcurrencyType::mainQueue};
  RecordingReportSink sink_;
};

// Without a store to work in there is nothing to check: error 152, and the window is never shown.
TEST(DatabaseCleanWithoutStore, IsError152) {
  StorelessDelegate delegate;
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = std::make_shared<DatabaseCleanOperation>(delegate.services(), progress);
  OperationQueue queue;
  ASSERT_TRUE(queue.addOperation(operation).has_value());
  // Blocking the main thread is enough here, unlike in runToEnd: the operation stops before it
  // deletes anything, so no merge waits for the main queue.
  ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished().has_value());
  // Must be fatal, since the lines below index the first error and would read past the end of an
  // empty list.
  ASSERT_EQ(operation->errors().size(), 1u);
  EXPECT_TRUE(operation->errors()[0].is("Tessivane_Error", 152));
  EXPECT_EQ(operation->errors()[0].message(),
            "The database could not be checked because the store could not be properly accessed.");
  EXPECT_THAT(progress->updates(), IsEmpty());
  Report report = databaseCleanReport(*operation);
  EXPECT_EQ(report.messageText, "While checking the application store an error occurred.");
  EXPECT_EQ(report.informativeText,
            "Error: The database could not be checked because the store could not be properly accessed.");
}

// Runs clean-ups on the store of the base fixture. A test inserts and links objects, saves, calls
// clean() and then compares the rows, files, log lines and progress left behind; the save comes
// first because the clean-up works on what the store holds.
class DatabaseCleanOperationTest : public testing::DeletionStoreTest {
protected:
  void setFlag(StoredObject* object, std::string_view key) {
    ASSERT_TRUE(object->setValueForKey(key, PropertyValue(true)).has_value());
  }
  // Runs a clean-up to its end, with the progress given (a new one otherwise); its deletions and
  // log lines are kept.
  std::shared_ptr<DatabaseCleanOperation> clean(std::shared_ptr<RecordingProgressManager> progress = nullptr) {
    // Without an argument each clean-up gets a fresh recorder, so progress_ holds the updates of
    // the last run only and counts do not add up across runs.
    progress_ = progress != nullptr ? progress : std::make_shared<RecordingProgressManager>();
    auto operation = std::make_shared<DatabaseCleanOperation>(delegate_.services(), progress_);
    ::testing::internal::CaptureStderr();
    // Runs between the start and the end of the stderr capture. Googletest allows one such capture
    // at a time, so a test must not hold its own around clean().
    runToEnd(operation);
    log_ = ::testing::internal::GetCapturedStderr();
    return operation;
  }

  std::shared_ptr<RecordingProgressManager> progress_;
  std::string log_;
};

TEST_F(DatabaseCleanOperationTest, StoreWithoutOrphansKeepsEverythingAndReportsSuccess) {
  StoredObject* collection = insert("DataCollection");
  Chromatogram* run = newRun();
  link(run, "dataCollections", collection);
  insertOwnedBy("Spectrum", "chromatogramNative", run);
  insertOwnedBy("PrecursorSelection", "chromatogram", run);
  insertOwnedBy("ProteinGroup", "dataCollection", collection);
  save();
  std::shared_ptr<DatabaseCleanOperation> operation = clean();
  EXPECT_EQ(operation->numberOfDeletedObjects(), 0);
  EXPECT_THAT(operation->errors(), IsEmpty());
  // An entity without orphans writes no deletion line at all, not one with a count of 0.
  EXPECT_THAT(log_, Not(HasSubstr("batch-deleted")));
  Report report = databaseCleanReport(*operation);
  EXPECT_EQ(report.style, ReportStyle::informational);
  EXPECT_EQ(report.messageText, "Application store successfully checked.");
  EXPECT_EQ(report.informativeText, "0 orphaned objects deleted.");
}

// Each object is named by what it is; the orphans go and the others stay.
TEST_F(DatabaseCleanOperationTest, OrphansGoAndOwnedObjectsStay) {
  StoredObject* collection = insert("DataCollection");
  Chromatogram* run = newRun();
  StoredObject* runGroup = insert("ChromatogramGroup");
  link(runGroup, "dataCollection", collection);
  StoredObject* spectrum = insertOwnedBy("Spectrum", "chromatogramNative", run);
  // One object with its expected fate: orphan is true when the clean-up has to delete it. The text
  // names the case in a failure message.
  struct Made {
    const char* what;
    StoredObject* object;
    bool orphan;
  };
  std::vector<Made> made;
  auto add = [&](const char* what, StoredObject* object, bool orphan) { made.push_back({what, object, orphan}); };

  // The flag alone keeps the group: it is in no collection. The next two cases show that a
  // collection alone is enough as well, and that having neither makes an orphan.
  StoredObject* storeMember = insert("PrecursorListGroup");
  setFlag(storeMember, "objectStoreMember");
  add("precursor list group in the object store", storeMember, false);
  add("precursor list group in a collection", insertOwnedBy("PrecursorListGroup", "dataCollections", collection), false);
  add("precursor list group in neither", insert("PrecursorListGroup"), true);

  StoredObject* shownView = insertOwnedBy("SpectrumView", "dataCollection", collection);
  link(shownView, "spectrum", spectrum);
  add("spectrum view with collection and spectrum", shownView, false);
  // A view without spectrum goes with the save itself, so the clean finds only the other one.
  StoredObject* viewWithoutSpectrum = insertOwnedBy("SpectrumView", "dataCollection", collection);
  add("spectrum view without collection", insertOwnedBy("SpectrumView", "spectrum", spectrum), true);

  // Sub-entities of SpectrumSingle by their own rules only.
  add("MS1 spectrum of a run, in no collection", spectrum, false);
  // This spectrum and the next are in no collection, which would make a plain SpectrumSingle an
  // orphan. They stay because the rule of the parent entity is not applied to rows of its
  // sub-entities; a link to a run, native or derived, is enough for them.
  add("fragment spectrum of a run", insertOwnedBy("FragmentSpectrum", "precursorChromatogram", run), false);
  add("fragment spectrum derived from a run", insertOwnedBy("FragmentSpectrum", "chromatogramDerived", run), false);
  add("fragment spectrum shown in a collection", insertOwnedBy("FragmentSpectrum", "dataCollections", collection),
      false);
  add("fragment spectrum of nothing", insert("FragmentSpectrum"), true);
  add("spectrum of nothing", insert("Spectrum"), true);
  StoredObject* permanent = insert("Spectrum");
  setFlag(permanent, "isPermanent");
  add("permanent spectrum of nothing", permanent, false);
  add("trace derived from a run", insertOwnedBy("ChromatogramSpectrum", "chromatogramDerived", run), false);
  add("single spectrum in no collection", insert("SpectrumSingle"), true);
  add("single spectrum in a collection", insertOwnedBy("SpectrumSingle", "dataCollections", collection), false);

  add("ion volume group of a marker fragment group",
      insertOwnedBy("IonVolumeGroup", "markerFragmentGroup", insertOwnedBy("MarkerFragmentGroup", "dataCollection", collection)),
      false);
  add("ion volume group of nothing", insert("IonVolumeGroup"), true);

  // A map needs both an owner, which may be a run or a group of runs, and a collection. The four
  // cases are group with collection and run with collection, which stay, then run without
  // collection and collection without owner, which go.
  StoredObject* groupMap = insertOwnedBy("ChromatogramMap", "chromatogramGroup", runGroup);
  link(groupMap, "dataCollection", collection);
  add("map of a group of runs, in a collection", groupMap, false);
  StoredObject* runMap = insertOwnedBy("ChromatogramMap", "chromatogram", run);
  link(runMap, "dataCollection", collection);
  add("map of a run, in a collection", runMap, false);
  add("map of a run, in no collection", insertOwnedBy("ChromatogramMap", "chromatogram", run), true);
  add("map of nothing, in a collection", insertOwnedBy("ChromatogramMap", "dataCollection", collection), true);

  StoredObject* keptProtein = insert("Protein");
  // Gives the protein its own ground to stay, so the peptide's case rests on its link alone. The
  // protein is not in the list, but its deletion would push the count past the number of orphans.
  setFlag(keptProtein, "objectStoreMember");
  add("peptide of a protein", insertOwnedBy("Peptide", "protein", keptProtein), false);
  add("peptide of nothing", insert("Peptide"), true);
  save();

  std::shared_ptr<DatabaseCleanOperation> operation = clean();
  EXPECT_THAT(operation->errors(), IsEmpty());
  int orphans = 0;
  for (const Made& m : made) {
    EXPECT_EQ(m.object->isDeleted(), m.orphan) << m.what;
    orphans += m.orphan ? 1 : 0;
  }
  EXPECT_TRUE(viewWithoutSpectrum->isDeleted());
  // Nine in this set-up. Equality also covers the helpers missing from the list, such as the
  // collection, the run and the marker fragment group: deleting one of them would raise the count.
  // The view already removed by the save is not counted either.
  EXPECT_EQ(operation->numberOfDeletedObjects(), orphans);
  EXPECT_THAT(log_, HasSubstr("1 entities of \"PrecursorListGroup\" batch-deleted while checking the integrity of the store."));
  EXPECT_THAT(log_, HasSubstr("1 entities of \"SpectrumView\" batch-deleted"));
  EXPECT_EQ(databaseCleanReport(*operation).informativeText, fmt::format("{} orphaned objects deleted.", orphans));
}

// The files of the derived spectra deleted go once their rows have; a spectrum acquired in a run
// leaves its file to the run's folder, and a path out of the data library is never followed.
TEST_F(DatabaseCleanOperationTest, DeletedDerivedSpectraTakeTheirFilesAlong) {
  auto withPath = [&](StoredObject* spectrum, const std::string& path) {
    EXPECT_TRUE(spectrum->setValueForKey("dataFileRelativePath", PropertyValue(path)).has_value());
  };
  const std::string sum = "/MassSpectrometry Data/Spectra/Sum.specData/sum.dat";
  const std::string acquired = "/MassSpectrometry Data/Chromatograms/Old.chromData/acquired/old.dat";
  const std::string shown = "/MassSpectrometry Data/Spectra/Shown.specData/shown.dat";
  for (const std::string& path : {sum, acquired, shown}) writeFile(path);
  // Lies next to the library folder, not in it. From the library, "/MassSpectrometry
  // Data/../../escape.dat" goes down one level and up two, which ends at exactly this file, so
  // following the path would delete it.
  const std::filesystem::path outside = library().URLforLibraryFolder().parent_path() / "escape.dat";
  std::ofstream(outside) << "not the library's";
  withPath(insert("Spectrum"), sum);
  // The row is an orphan, since a plain SpectrumSingle in no collection goes even when it has a
  // run; a Spectrum with the same link would stay. Its file is kept because the spectrum was
  // acquired and not derived.
  withPath(insertOwnedBy("SpectrumSingle", "chromatogramNative", newRun()), acquired);
  withPath(insertOwnedBy("SpectrumSingle", "dataCollections", insert("DataCollection")), shown);
  withPath(insert("SpectrumSingle"), "/MassSpectrometry Data/../../escape.dat");
  save();
  std::shared_ptr<DatabaseCleanOperation> operation = clean();
  EXPECT_THAT(operation->errors(), IsEmpty());
  // The rows of the sum, the acquired spectrum and the one with the escaping path; the shown one
  // is in a collection. A path that is refused does not keep its row from being deleted, nor does
  // it add an error.
  EXPECT_EQ(operation->numberOfDeletedObjects(), 3);
  EXPECT_FALSE(exists(sum));
  EXPECT_FALSE(exists("/MassSpectrometry Data/Spectra/Sum.specData")) << "its emptied folder goes too";
  EXPECT_TRUE(exists(acquired));
  EXPECT_TRUE(exists(shown));
  EXPECT_TRUE(std::filesystem::exists(outside));
}

// The model's n entities: maximum n, n steps, and the count of those checked after each.
// A run whose import was killed goes with its spectra and folder, counted with the orphans; a run
// being imported stays.
TEST_F(DatabaseCleanOperationTest, RunsOfKilledImportsGoToo) {
  std::vector<std::string> folders;
  for (const char* name : {"Killed", "Running"}) {
    folders.push_back(library().createDataFolderForChromatogramWithBaseName(name).value());
    Chromatogram* run = newRun();
    run->setDataFolderRelativePath(folders.back());
    // Two spectra for each run, so the killed one accounts for three deletions and two Spectrum
    // rows remain for the other.
    addSpectraAt(run, {1.0, 2.0});
  }
  save();
  (void)ImportMark::place(ImportMark::inFolder(location(folders[0]))).value();  // let go at once: its importer is gone
  // Held in a named variable so that the mark lasts beyond clean(). Let go at once like the first,
  // it would make this run look killed too.
  ImportMark live = ImportMark::place(ImportMark::inFolder(location(folders[1]))).value();
  std::shared_ptr<DatabaseCleanOperation> operation = clean();
  EXPECT_THAT(operation->errors(), IsEmpty());
  EXPECT_EQ(operation->numberOfDeletedObjects(), 3) << "the run and its two spectra";
  EXPECT_EQ(rowsOf("Chromatogram"), 1);
  EXPECT_EQ(rowsOf("Spectrum"), 2);
  EXPECT_FALSE(exists(folders[0]));
  EXPECT_TRUE(exists(folders[1]));
}

TEST_F(DatabaseCleanOperationTest, ProgressCountsTheEntitiesChecked) {
  std::shared_ptr<DatabaseCleanOperation> operation = clean();
  const std::size_t total = tessivaneModel()->entities().size();
  std::vector<ProgressUpdate> updates = progress_->updates();
  // Guards the fixed positions read below, both from the front and from the back.
  ASSERT_GE(updates.size(), 5u);
  EXPECT_EQ(updates[0], (ProgressUpdate{ProgressUpdate::Kind::messageText, 0, "Checking Application Store"}));
  EXPECT_EQ(updates[1], (ProgressUpdate{ProgressUpdate::Kind::infoText, 0, "Screening objects"}));
  // The texts and the maximum are set before the window is shown, so it does not open empty or
  // with a wrong range.
  EXPECT_EQ(updates[2], (ProgressUpdate{ProgressUpdate::Kind::maximumIndicatorValue, static_cast<double>(total), ""}));
  EXPECT_EQ(updates[3].kind, ProgressUpdate::Kind::show);
  // The total counts the model's entities, not the rules: an entity without a rule takes a step
  // too, and so does one without rows, as in this empty store.
  EXPECT_EQ(updatesOf(*progress_, ProgressUpdate::Kind::incrementIndicator).size(), total);
  EXPECT_EQ(updates[updates.size() - 2].text, fmt::format("{} object types of {} checked", total, total));
  EXPECT_EQ(updates.back().kind, ProgressUpdate::Kind::close);
}

// Cancelled from the progress window while it runs: the window closes at once, the entity in hand
// is finished and no other; the report says cancelled although orphans were deleted.
TEST_F(DatabaseCleanOperationTest, CancelClosesTheWindowAndStopsAfterTheEntityInHand) {
  insert("SpectrumSingle");  // the first entity of the model
  insert("Peptide");         // one of the last
  save();
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = std::make_shared<DatabaseCleanOperation>(delegate_.services(), progress);
  OperationQueue queue;
  ASSERT_TRUE(queue.addOperation(operation).has_value());
  auto steps = [&] { return updatesOf(*progress, ProgressUpdate::Kind::incrementIndicator).size(); };
  // Stops at the first step, while most entities are still ahead. The test for the end keeps the
  // wait from using up its whole limit should the operation finish without a step.
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return steps() >= 1 || operation->isFinished(); }, patience));
  const std::size_t stepsAtCancel = steps();
  progress->cancel();
  // Read before the main queue runs again, so the closing must come from cancel() itself and not
  // from the operation winding down later.
  EXPECT_EQ(updatesOf(*progress, ProgressUpdate::Kind::close).size(), 1u) << "closed at once";
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, patience));
  EXPECT_TRUE(operation->isCancelled());
  // One more step is allowed for the entity being checked when the cancel arrived. The next line
  // makes sure the operation did not simply run through the model.
  EXPECT_LE(steps(), stepsAtCancel + 1);
  EXPECT_LT(steps(), tessivaneModel()->entities().size());
  // The single spectrum belongs to the first entity and is gone by the first step; the peptide
  // comes late in the model, so its row survives although it is an orphan.
  EXPECT_EQ(operation->numberOfDeletedObjects(), 1);
  EXPECT_EQ(rowsOf("Peptide"), 1);
  EXPECT_EQ(databaseCleanReport(*operation).messageText, "The store checking operation was cancelled.");
}

// An entity whose orphans cannot be deleted is error 153 for it; the others are still checked.
TEST_F(DatabaseCleanOperationTest, EntityThatCannotBeDeletedIsError153) {
  insert("PrecursorSelection");
  insert("Peptide");
  insert("Sequence");
  save();
  // The condition 1 holds for any row, so no PrecursorSelection can be deleted until the refusal
  // is lifted.
  refuseDeletion("PrecursorSelection", "1");
  std::shared_ptr<DatabaseCleanOperation> operation = clean();
  ASSERT_EQ(operation->errors().size(), 1u);
  EXPECT_TRUE(operation->errors()[0].is("Tessivane_Error", 153));
  EXPECT_THAT(operation->errors()[0].message(),
              HasSubstr("Error when checking the integrity of the store. Entities of type \"PrecursorSelection\" could "
                        "not be deleted."));
  // The message carries the store's own reason along with the name of the entity.
  EXPECT_THAT(operation->errors()[0].message(), HasSubstr(refusedDeletionText));
  // The peptide and the sequence; the refused selection is not counted.
  EXPECT_EQ(operation->numberOfDeletedObjects(), 2);
  Report one = databaseCleanReport(*operation);
  EXPECT_EQ(one.messageText, "While checking the application store an error occurred.");
  EXPECT_THAT(one.informativeText, HasSubstr("Error: Error when checking the integrity of the store."));

  insert("PrecursorList");
  save();
  // The first refusal is still in force and its row is still there, so the second clean-up meets
  // two failing entities and the report changes from "Error: " to a list under "Errors:".
  refuseDeletion("PrecursorList", "1");
  std::shared_ptr<DatabaseCleanOperation> twice = clean();
  EXPECT_EQ(twice->errors().size(), 2u);
  Report several = databaseCleanReport(*twice);
  EXPECT_THAT(several.messageText, HasSubstr("checking the application store"));
  EXPECT_THAT(several.informativeText, HasSubstr("Errors:\n"));
}

// The command's way: the clean-up runs on the default queue and its report comes back on the main
// queue.
TEST_F(DatabaseCleanOperationTest, CleanDatabaseHandsItsReportToTheMainQueue) {
  insert("Peptide");
  save();
  // Filled by the callback through a reference, so the test has to wait for the report before this
  // variable goes out of scope.
  std::optional<Report> reported;
  Expected<std::shared_ptr<DatabaseCleanOperation>> started =
      cleanDatabase(delegate_.services(), std::make_shared<RecordingProgressManager>(), [&](const Report& report) {
        EXPECT_TRUE(MainQueue::shared().isMainThread());
        reported = report;
      });
  ASSERT_TRUE(started.has_value()) << started.error().message();
  // Waits for the report and not for the end of the operation, because the report is handed over
  // through the main queue, which runs only while this call does.
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return reported.has_value(); }, patience));
  EXPECT_EQ(reported->messageText, "Application store successfully checked.");
  EXPECT_EQ(reported->informativeText, "1 orphaned objects deleted.");
}

}  // namespace
}  // namespace tessivane
