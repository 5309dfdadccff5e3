// The ruvTxt import operation: files one after another with one progress step each, the errors of
// failed files naming them without extension, names and IDs of imported roots in pairs, nothing of a
// failed file in the main context, cancellation between files, and a file whose save fails.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "exchange/RuvTxtEntityReader.h"
#include "exchange/RuvTxtEntityReaders.h"
#include "exchange/RuvTxtImportOperation.h"
#include "exchange/RuvTxtReaderRegistry.h"

namespace tessivane::testing {
namespace {

// Runs whole imports against a test store and looks at what they leave behind: errors, names,
// object IDs, the main context and the recorded progress. Each test writes its documents to a
// temporary folder, hands the paths to an operation and runs it on a queue while the main thread
// serves the main queue. The outcome is read after the operation has finished. Derived classes and
// readers change the model or the reading of one entity to provoke a cancellation or a failing
// save. This constant limits how long a run may take before the test fails.
constexpr std::chrono::minutes importPatience{5};

// Three tabs lead from the entity name to column 3, where the name stands. The bytes are passed on
// unchanged, so a caller can also build a document that is not valid UTF-8.
std::string searchResultDocument(std::string_view name) {
  return "Object\tContainer\tContainer-Object Relationship\tdatabaseSearchResultName\r"
         "DatabaseSearchResult\t\t\t" +
         std::string(name) + "\r\t\t\t\r";
}

std::size_t progressSteps(const RecordingProgressManager& progress, ProgressUpdate::Kind kind) {
  std::size_t steps = 0;
  for (const ProgressUpdate& update : progress.updates()) steps += update.kind == kind ? 1 : 0;
  return steps;
}

class RuvTxtImportOperationTest : public ::testing::Test {
protected:
  // model() is virtual and is called from here rather than from a constructor, so a derived
  // fixture's model is the one opened.
  void SetUp() override {
    delegate_.openStore(model());
    registerRuvTxtEntityReaders(delegate_.services());
  }

  virtual std::shared_ptr<const ManagedObjectModel> model() { return tessivaneModel(); }

  std::filesystem::path file(std::string_view name, std::string_view text) {
    std::filesystem::path path = folder_.path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // The progress manager is shared with the fixture, which reads the recorded updates after the
  // run.
  std::shared_ptr<RuvTxtImportOperation> makeOperation(std::vector<std::filesystem::path> files) {
    return std::make_shared<RuvTxtImportOperation>(delegate_.services(), std::move(files), progress_);
  }

  // Runs the operation on its own queue while this (the main) thread serves the main queue, into
  // whose context the files are saved.
  void run(const std::shared_ptr<RuvTxtImportOperation>& operation) {
    // Merely waiting for the operation would block it, because its saves need the main queue that
    // this thread serves. A failed ASSERT leaves only this helper; the calling test goes on to its
    // own checks.
    OperationQueue queue;
    ASSERT_TRUE(queue.addOperation(operation).has_value());
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, importPatience));
  }

  std::vector<std::string> searchResultNamesInMainContext() {
    // The fetch also finds objects not yet saved to the store, which is the state an import leaves
    // them in. It asks for no order, hence the sort below.
    Expected<ObjectList> found = delegate_.managedObjectContext().executeFetchRequest({.entityName = "DatabaseSearchResult"});
    EXPECT_TRUE(found.has_value());
    std::vector<std::string> names;
    // The cast relies on the fetch being limited to this one entity.
    for (ManagedObject* object : found.value_or(ObjectList{}))
      names.push_back(static_cast<DatabaseSearchResult*>(object)->databaseSearchResultName());
    std::ranges::sort(names);
    return names;
  }

  TemporaryFolder folder_;
  TestProcessDelegate delegate_;
  std::shared_ptr<RecordingProgressManager> progress_ = std::make_shared<RecordingProgressManager>();
};

TEST_F(RuvTxtImportOperationTest, ImportsEveryReadableFileAndNamesTheOthers) {
  auto operation = makeOperation({file("First.ruvTxt", searchResultDocument("R1")), folder_.path() / "Second.txt",
                                  file("Bad.txt", "Object\tContainer\tContainer-Object Relationship\r"
                                                  "DatabaseSearchResult\t\t\t\rSample\tx\ty\r"),
                                  file("Latin.txt", searchResultDocument("na\xEFve")),
                                  file("Third.ruvTxt", searchResultDocument("R3"))});
  run(operation);

  const std::vector<Error> errors = operation->errors();
  // Must stop the test if it fails, as the errors are indexed below. They come in the order of the
  // files.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_TRUE(errors[0].is("Tessivane_Error", 153));
  EXPECT_EQ(errors[0].message(), "The file \"Second\" could not be read.");
  EXPECT_TRUE(errors[1].is("Tessivane_Error", 154));
  EXPECT_EQ(errors[1].message(),
            "The ruvTxt-file \"Bad\" was not properly read. Consider deleting the imported objects.\rReason: Tried to "
            "read in an object called \"Sample\" which does not exist in the current store. (line 3, column 1)");
  EXPECT_TRUE(errors[2].is("Tessivane_Error", 155));
  EXPECT_TRUE(errors[2].message().starts_with(
      "While importing the ruvTxt-file \"Latin\" an error occurred.\rReason: Error when reading the rutTxt-file "
      "\"Latin.txt\""));

  EXPECT_EQ(operation->importedObjectNames(), (std::vector<std::string>{"R1", "R3"}));
  const std::vector<ManagedObjectID> ids = operation->importedObjectIDs();
  ASSERT_EQ(ids.size(), 2u);
  ManagedObjectContext& main = delegate_.managedObjectContext();
  // Names and IDs belong together by index, and failed files leave no gap: index 1 is the fifth
  // file.
  EXPECT_EQ(static_cast<DatabaseSearchResult*>(main.objectWithID(ids[0]))->databaseSearchResultName(), "R1");
  EXPECT_EQ(static_cast<DatabaseSearchResult*>(main.objectWithID(ids[1]))->databaseSearchResultName(), "R3");
  // Nothing of the failed files reached the main context; the store holds nothing yet.
  EXPECT_EQ(searchResultNamesInMainContext(), (std::vector<std::string>{"R1", "R3"}));
  // Saving an import ends in the main context; writing to the store is left for later, so changes
  // are still pending.
  EXPECT_TRUE(main.hasChanges());

  EXPECT_EQ(progress_->state().messageText, "Importing ruvTxt Documents");
  EXPECT_EQ(progress_->maximumIndicatorValue(), 5);
  // Failed files take their step too, so the indicator reaches its maximum of 5.
  EXPECT_EQ(progressSteps(*progress_, ProgressUpdate::Kind::incrementIndicator), 5u);
  EXPECT_EQ(progressSteps(*progress_, ProgressUpdate::Kind::show), 1u);
  EXPECT_GE(progressSteps(*progress_, ProgressUpdate::Kind::close), 1u);
}

TEST_F(RuvTxtImportOperationTest, AnEmptyListShowsAndClosesTheWindow) {
  auto operation = makeOperation({});
  run(operation);
  EXPECT_TRUE(operation->errors().empty());
  EXPECT_TRUE(operation->importedObjectNames().empty());
  EXPECT_TRUE(operation->importedObjectIDs().empty());
  // The maximum is set even for no files, and showing and closing still come in a pair.
  EXPECT_EQ(progress_->maximumIndicatorValue(), 0);
  EXPECT_EQ(progressSteps(*progress_, ProgressUpdate::Kind::show), 1u);
  EXPECT_EQ(progressSteps(*progress_, ProgressUpdate::Kind::close), 1u);
}

// A search result reader that cancels the import while its file is read.
class CancellingReader final : public RuvTxtEntityReader {
public:
  // The reader ends up in the registry, so it holds the operation weakly and does not prolong its
  // life.
  explicit CancellingReader(std::weak_ptr<Operation> operation) : operation_(std::move(operation)) {}

protected:
  // Called while the first file is still being read. Returning success lets that file go on, so
  // the cancellation takes effect at the next file.
  Expected<void> didRestoreAttributes(ManagedObject&, const RuvTxtCells&, RuvTxtImporterProtocol&) const override {
    if (std::shared_ptr<Operation> operation = operation_.lock()) operation->cancel();
    return {};
  }

private:
  std::weak_ptr<Operation> operation_;
};

TEST_F(RuvTxtImportOperationTest, CancellingLetsTheFileInHandFinishAndSkipsTheRest) {
  auto operation = makeOperation({file("One.txt", searchResultDocument("R1")), file("Two.txt", searchResultDocument("R2")),
                                  file("Three.txt", searchResultDocument("R3"))});
  // Comes after SetUp has registered the standard readers, so that this one takes the place of the
  // reader for search results. It needs the operation and so cannot be registered earlier.
  delegate_.services().registry<RuvTxtReaderRegistry>().registerReader("DatabaseSearchResult", std::make_shared<const CancellingReader>(operation));
  run(operation);
  EXPECT_TRUE(operation->isCancelled());
  // Being cancelled is not an error, and the skipped files do not count as failed ones.
  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(operation->importedObjectNames(), (std::vector<std::string>{"R1"}));
  EXPECT_EQ(operation->importedObjectIDs().size(), 1u);
  EXPECT_EQ(searchResultNamesInMainContext(), (std::vector<std::string>{"R1"}));
  // The two skipped files are stepped over as well: one step for R1 and two for the rest.
  EXPECT_EQ(progressSteps(*progress_, ProgressUpdate::Kind::incrementIndicator), 3u);
}

// A model whose root needs a code: a document without one is read, but its save fails.
class RuvTxtImportSaveFailureTest : public RuvTxtImportOperationTest {
protected:
  std::shared_ptr<const ManagedObjectModel> model() override {
    // The static is built on the first call, and later calls share the same model.
    static std::shared_ptr<const ManagedObjectModel> coded = [] {
      std::vector<EntityDescription> entities;
      // Being not optional is what matters: an object without a code can be inserted and filled,
      // but it cannot be saved.
      entities.emplace_back("Coded").addAttribute("code", AttributeType::integer32, {.optional = false});
      return *ManagedObjectModel::create("1.0", std::move(entities));
    }();
    return coded;
  }
  void SetUp() override {
    // The base must run first, since it opens the store and registers the standard readers before
    // this one is added.
    RuvTxtImportOperationTest::SetUp();
    delegate_.services().registry<RuvTxtReaderRegistry>().registerReader("Coded", std::make_shared<const RuvTxtEntityReader>());
  }
};

TEST_F(RuvTxtImportSaveFailureTest, AFileWhoseSaveFailsContributesNothing) {
  const std::string header = "Object\tContainer\tContainer-Object Relationship\tcode\r";
  // In Uncoded.txt the cell under "code" is empty, so the attribute stays unset. The second file
  // holds 7 there and must be imported although the save before it failed.
  auto operation = makeOperation({file("Uncoded.txt", header + "Coded\t\t\t\r\t\t\t\r"),
                                  file("Coded.txt", header + "Coded\t\t\t7\r\t\t\t\r")});
  run(operation);
  const std::vector<Error> errors = operation->errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].is("Tessivane_Error", 152));
  EXPECT_TRUE(errors[0].message().starts_with("The store could not be saved.\rReason: "));
  ASSERT_EQ(operation->importedObjectIDs().size(), 1u);
  EXPECT_EQ(operation->importedObjectNames(), std::vector<std::string>{""});  // no name for this entity; still paired
  Expected<std::size_t> count = delegate_.managedObjectContext().countForFetchRequest({.entityName = "Coded"});
  // One object, not two: the one without a code did not stay behind in the main context.
  EXPECT_EQ(count.value_or(0), 1u);
}

}  // namespace
}  // namespace tessivane::testing
