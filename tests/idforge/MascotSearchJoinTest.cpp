// Two Mascot XML sample files that the import takes, imported and joined into one search group:
// joining the second adds what the first lacks, and unjoining it again leaves the group as the
// first alone made it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "foundations/DataLibrary.h"
#include "idforge/MascotImportOperation.h"
#include "idforge/SearchResultFileAnalysis.h"
#include "platform/io/FileReference.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideIDJoined.h"
#include "stored/ProteinIDJoined.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/service/LoopbackImportManager.h"

namespace tessivane {
namespace {

// Imports two Mascot XML files through the real import operation, joins both results into one
// DatabaseSearchJoin and takes the second out again. The group is compared through shapeOf, which
// turns its joined proteins and peptides into sorted text. Imports and joins need the main queue
// to run, so the test pumps it after each step before it looks at the outcome.
class MascotSearchJoinTest : public ::testing::Test {
protected:
  void SetUp() override {
    delegate_.openStore(tessivaneModel());
    // The delegate keeps ownership of the data library. The shared pointer has an empty deleter
    // and must not outlive the delegate.
    store_->settle(ServiceStore::Open{delegate_.persistentStoreCoordinator(),
                                      std::shared_ptr<DataLibrary>(delegate_.dataLibrary(), [](DataLibrary*) {})});
  }

  // Returns nullptr unless the import made exactly one result, so the caller has to check the
  // pointer.
  DatabaseSearchResult* imported(std::string_view name) {
    const std::filesystem::path path = testing::fixturePath("mascot/" + std::string(name) + ".mascotXML");
    std::optional<Value::Dictionary> analysis =
        SearchResultFileAnalysis::analyzeSearchResultFile(path, FileReference::toFile(path)->toValue(), {});
    EXPECT_TRUE(analysis.has_value()) << path;
    MascotImportOperation::Settings settings;
    settings.storeWait = std::chrono::milliseconds(200);
    // A failed analysis has already been recorded as a test failure. The empty dictionary lets the
    // function go on instead of throwing on an empty optional.
    auto operation = std::make_shared<MascotImportOperation>(
        std::vector{SearchResultImportFile::fromDictionary(analysis.value_or(Value::Dictionary{}))}, store_, manager_,
        queue_, settings);
    EXPECT_TRUE(queue_.addOperation(operation).has_value());
    // Waits by running main queue tasks, for at most five minutes, instead of blocking the thread.
    EXPECT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::minutes(5)));
    const std::vector<ManagedObjectID> ids = operation->importedDatabaseSearchResultIDs();
    if (ids.size() != 1) return nullptr;
    // The operation hands out IDs, so the object is fetched from the context in which the test
    // does its joining.
    Expected<ManagedObject*> found = context().existingObjectWithID(ids.front());
    return found ? dynamic_cast<DatabaseSearchResult*>(*found) : nullptr;
  }

  ManagedObjectContext& context() { return delegate_.managedObjectContext(); }

  static void drainMainQueue() {
    // A task may post another one, so this repeats until a pass runs nothing.
    while (MainQueue::shared().runPendingTasks() > 0) {
    }
  }

  // Each joined protein's accession with the sequences and charges of its joined peptides, sorted.
  static std::vector<std::string> shapeOf(const DatabaseSearchJoin& join) {
    // Sorting the peptides within a line and then the lines makes the result independent of
    // relationship order. A protein P1 with two peptides becomes "P1 AAK/2 CCR/3". Repeated
    // peptides stay in, so their number counts too.
    std::vector<std::string> shape;
    for (const ProteinIDJoined* protein : join.proteinIDsJoined()) {
      std::vector<std::string> peptides;
      for (const PeptideIDJoined* peptide : protein->peptideIDsJoined())
        peptides.push_back(peptide->sequence().value_or("-") + "/" + std::to_string(peptide->charge().value_or(0)));
      std::ranges::sort(peptides);
      std::string line = protein->proteinAccession().value_or("-");
      for (const std::string& peptide : peptides) line += " " + peptide;
      shape.push_back(line);
    }
    std::ranges::sort(shape);
    return shape;
  }

  // Declared first and so destroyed last, because store_ refers to its data library without owning
  // it.
  testing::TestProcessDelegate delegate_;
  testing::TemporaryFolder folder_{"mascot-search-join"};
  std::shared_ptr<ServiceStore> store_ = std::make_shared<ServiceStore>();
  std::shared_ptr<testing::LoopbackImportManager> manager_ = std::make_shared<testing::LoopbackImportManager>();
  OperationQueue queue_;
};

TEST_F(MascotSearchJoinTest, TwoSampleFilesJoinAndTheSecondLeavesAgain) {
  DatabaseSearchResult* first = imported("MascotXMLFile_test_1");
  DatabaseSearchResult* second = imported("MascotXMLFile_test_no_header");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_FALSE(first->proteinID().empty());
  auto* group = *context().insertNewObject<DatabaseSearchJoin>("DatabaseSearchJoin");
  group->setName("both");

  // No completion handler is passed. Draining the queue afterwards is what brings the join to its
  // end before the group is read.
  group->addDatabaseSearchResultToJoinWithCompletionHandler(first, nullptr);
  drainMainQueue();
  // A copy as plain strings, which later changes to the group cannot touch.
  const std::vector<std::string> firstAlone = shapeOf(*group);
  const std::size_t firstAloneCount = group->peptideIDsJoined().size();
  EXPECT_EQ(group->numberOfProteins(), static_cast<std::int64_t>(first->proteinID().size()));

  group->addDatabaseSearchResultToJoinWithCompletionHandler(second, nullptr);
  drainMainQueue();
  EXPECT_EQ(group->numberOfDatabaseSearches(), 2);
  // Only a lower limit holds, since a protein found by both searches need not add a joined
  // protein.
  EXPECT_GE(group->numberOfProteins(), static_cast<std::int64_t>(first->proteinID().size()));
  const std::int64_t joinedPeptidesOfFirst = static_cast<std::int64_t>(firstAloneCount);
  EXPECT_GE(group->numberOfPeptides(), joinedPeptidesOfFirst);
  // Saved before the second result leaves, so the removal works on a group that is already in the
  // store.
  ASSERT_TRUE(context().save().has_value());

  group->removeDatabaseSearchResultFromJoin(second);
  drainMainQueue();
  // Compares the content and not just the counts, so a peptide of the second result left under a
  // protein of the first would show.
  EXPECT_EQ(shapeOf(*group), firstAlone);
  EXPECT_EQ(group->numberOfDatabaseSearches(), 1);
}

}  // namespace
}  // namespace tessivane
