// The background recalculation of every stored protein quantity: which search results, search
// groups and protein groups it takes, how the main context takes the saved quantities and the
// tables reload, the alert of a failed save with the store left as it was, the termination reason
// it holds meanwhile, and two runs at once.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "stored/ProteinIDJoined.h"
#include "stored/TessivaneModel.h"
#include "stored/identifications/ProteinQuantityDictionary.h"
#include "support/foundations/TestProcessDelegate.h"
#include "tessivane/application/ProteinQuantityRecalculation.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// The quantity that no recalculation can give: a protein still holding it was left alone.
constexpr double untouched = 999.0;

// Holds a main context on a test store and the objects the cases share. A test inserts proteins
// carrying the quantity 999, saves them, starts a recalculation with host() and lets finished()
// drive the main queue. Afterwards recalculated() tells by the 999 whether a protein was taken.
// The callbacks of host() write into this fixture, so it has to outlive the runs.
class ProteinQuantityRecalculationTest : public ::testing::Test {
protected:
  // The store must be open before the first insert, as the context belongs to it. One group
  // receives a chromatogram and the other stays empty, so that tests can tell a group that is
  // merely set from one that has content.
  void SetUp() override {
    delegate.openStore(tessivaneModel());
    chromatogram = insert<Chromatogram>("Chromatogram");
    filledGroup = insert<ChromatogramGroup>("ChromatogramGroup");
    ASSERT_TRUE(filledGroup->mutableChromatograms().insert(insert<Chromatogram>("Chromatogram")).has_value());
    emptyGroup = insert<ChromatogramGroup>("ChromatogramGroup");
  }

  ManagedObjectContext& context() { return delegate.managedObjectContext(); }

  template <typename T>
  T* insert(std::string_view entity) {
    Expected<T*> object = context().template insertNewObject<T>(entity);
    EXPECT_TRUE(object.has_value());
    return *object;
  }

  // A quantity under the chromatogram that a recalculation replaces (it has no peptides).
  template <typename P>
  P* withStaleQuantity(P* protein) {
    // The whole dictionary is replaced by a single entry under the shared chromatogram, also for
    // proteins whose result is linked to another one. recalculated() looks for just this key.
    protein->setQuantity(archivedProteinQuantities({{proteinQuantityKey(*chromatogram), untouched}}));
    return protein;
  }
  ProteinID* resultProtein(DatabaseSearchResult* result) {
    auto* protein = withStaleQuantity(insert<ProteinID>("ProteinID"));
    protein->setDatabaseSearchResult(result);
    return protein;
  }

  // Decodes the archived dictionary and returns the number under the key, or nothing when the key
  // is absent. It is static and takes the bytes separately so that it also serves a protein read
  // through another context.
  static std::optional<double> staleValue(const ManagedObject& protein, const std::optional<ArchivedBytes>& quantity,
                                          const std::string& key) {
    ProteinQuantityMap map = decodedProteinQuantities(quantity, protein);
    auto found = map.find(key);
    if (found == map.end()) return std::nullopt;
    return found->second;
  }
  template <typename P>
  bool recalculated(const P& protein) {
    // An empty optional differs from 999 too, so a protein whose entry has vanished counts as
    // recalculated. Only an entry that still holds exactly 999 gives false.
    return staleValue(protein, protein.quantity(), proteinQuantityKey(*chromatogram)) != untouched;
  }

  // A run works through a private context, so the inserted objects have to be in the store before
  // start() is called. The assertion leaves only this function, not the calling test.
  void save() {
    Expected<void> saved = context().save();
    ASSERT_TRUE(saved.has_value()) << saved.error().description();
  }

  // Leaves savePrivateContext unset, which makes a run save in its usual way; the tests that need
  // a failing or waiting save fill it in on their copy.
  ProteinQuantityRecalculation::Host host() {
    return {.delegate = &delegate,
            .mainQueue = &MainQueue::shared(),
            .reloadProteinTables = [this] { ++reloads; },
            .presentAlert = [this](const AlertRequest& alert) { alerts.push_back(alert); }};
  }

  // Runs the main queue until a run has reloaded the tables or alerted.
  bool finished(int expectedEnds = 1) {
    // A run ends with either one reload or one alert, so their sum is the number of runs that have
    // ended. The limit of 60 seconds keeps a run that never ends from hanging the test.
    return MainQueue::shared().runUntil(
        [&] { return reloads + static_cast<int>(alerts.size()) >= expectedEnds; }, 60s);
  }

  testing::TestProcessDelegate delegate;
  Chromatogram* chromatogram = nullptr;
  ChromatogramGroup* filledGroup = nullptr;
  ChromatogramGroup* emptyGroup = nullptr;
  int reloads = 0;
  std::vector<AlertRequest> alerts;
};

// Builds one protein for each way of being linked to chromatograms, runs once over all of them and
// compares each with its expectation. The three kinds of owner follow different rules, so the same
// group can count for one and not for another.
TEST_F(ProteinQuantityRecalculationTest, TakesWhatHasChromatogramsAndLeavesTheRestAlone) {
  struct Case {
    const char* name;
    ProteinID* protein;
    bool expected;
  };
  // A chromatogram belongs to one result at most: each linked result gets its own.
  auto result = [&](bool linked, ChromatogramGroup* group, bool destinedForDeletion) {
    auto* made = insert<DatabaseSearchResult>("DatabaseSearchResult");
    made->setChromatogram(linked ? insert<Chromatogram>("Chromatogram") : nullptr);
    made->setChromatogramGroup(group);
    made->setDestinedForDeletion(destinedForDeletion);
    return made;
  };
  // For a result the group's content matters: the filled group qualifies and the empty one does
  // not. Being destined for deletion overrides a chromatogram that would otherwise be enough.
  std::vector<Case> results = {
      {"a result with a chromatogram", resultProtein(result(true, nullptr, false)), true},
      {"a result with a group of chromatograms", resultProtein(result(false, filledGroup, false)), true},
      {"a result whose group is empty", resultProtein(result(false, emptyGroup, false)), false},
      {"a result with neither", resultProtein(result(false, nullptr, false)), false},
      {"a result destined for deletion", resultProtein(result(true, nullptr, true)), false},
  };

  // Search groups: by their own chromatogram group, or by a result with a chromatogram.
  auto joinProtein = [&](ChromatogramGroup* group, DatabaseSearchResult* member) {
    auto* join = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
    join->setChromatogramGroup(group);
    // Without a member, only the join's own group can qualify it.
    if (member != nullptr) {
      EXPECT_TRUE(join->mutableDatabaseSearchResults().insert(member).has_value());
    }
    auto* protein = withStaleQuantity(insert<ProteinIDJoined>("ProteinIDJoined"));
    EXPECT_TRUE(join->mutableProteinIDsJoined().insert(protein).has_value());
    return protein;
  };
  // Here the rules differ from those for results: an empty group is enough when it is the join's
  // own, while a member that has only a filled group does not qualify the join.
  std::vector<Case> joins = {
      {"a group with a chromatogram group", joinProtein(emptyGroup, nullptr), true},
      {"a group of a result with a chromatogram", joinProtein(nullptr, result(true, nullptr, false)), true},
      {"a group of a result without", joinProtein(nullptr, result(false, filledGroup, false)), false},
  };

  struct GroupCase {
    const char* name;
    Protein* protein;
    bool expected;
  };
  auto groupProtein = [&](Chromatogram* own, ChromatogramGroup* group) {
    auto* proteinGroup = insert<ProteinGroup>("ProteinGroup");
    proteinGroup->setChromatogram(own);
    proteinGroup->setChromatogramGroup(group);
    auto* protein = withStaleQuantity(insert<Protein>("Protein"));
    protein->setProteinGroup(proteinGroup);
    return protein;
  };
  // Protein groups follow the rule for results again: a chromatogram of their own or a group with
  // content, but not an empty group.
  std::vector<GroupCase> groups = {
      {"a protein group with a chromatogram", groupProtein(chromatogram, nullptr), true},
      {"a protein group with a group of chromatograms", groupProtein(nullptr, filledGroup), true},
      {"a protein group whose group is empty", groupProtein(nullptr, emptyGroup), false},
  };
  save();

  ProteinQuantityRecalculation recalculation(host());
  recalculation.start();
  ASSERT_TRUE(finished());
  EXPECT_EQ(reloads, 1);
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(recalculation.localObjectContext(), nullptr) << "released at the end";
  EXPECT_FALSE(context().hasChanges()) << "the main context took the saved quantities";
  // The proteins are still the main context's objects from before the run, so a changed quantity
  // shows that the context was brought up to date and not just the store.
  for (const Case& kept : results) EXPECT_EQ(recalculated(*kept.protein), kept.expected) << kept.name;
  for (const Case& kept : joins) EXPECT_EQ(recalculated(*kept.protein), kept.expected) << kept.name;
  for (const GroupCase& kept : groups) EXPECT_EQ(recalculated(*kept.protein), kept.expected) << kept.name;
  // The run's termination reason has been given up under its finished text, and no other reason is
  // left holding the application.
  EXPECT_EQ(delegate.lastTerminationEnablingReason(), ProteinQuantityRecalculation::finishedReason);
  EXPECT_TRUE(delegate.terminationActivityCounter().activeReasons().empty());
}

// Makes the private save fail and checks both sides that could have changed: the objects of the
// main context, and the store as a separate context reads it.
TEST_F(ProteinQuantityRecalculationTest, AFailedSaveAlertsAndLeavesTheStoreAsItWas) {
  auto* result = insert<DatabaseSearchResult>("DatabaseSearchResult");
  result->setChromatogram(chromatogram);
  ProteinID* protein = resultProtein(result);
  save();
  const Error failure = Error::invalidArgument("the disk is full");
  ProteinQuantityRecalculation::Host failingHost = host();
  // Returns the error without saving anything. The error is captured by value because the closure
  // moves into the recalculation and is called later.
  failingHost.savePrivateContext = [failure](ManagedObjectContext&) -> Expected<void> { return unexpected(failure); };
  ProteinQuantityRecalculation recalculation(std::move(failingHost));
  recalculation.start();
  ASSERT_TRUE(finished());
  EXPECT_EQ(reloads, 0) << "no reload after a failure";
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].style, ReportStyle::critical);
  EXPECT_EQ(alerts[0].messageText, "Error after the protein quantification method was changed.");
  EXPECT_EQ(alerts[0].informativeText, "The protein quantities changes could not be saved. Reason: " + failure.description());
  EXPECT_FALSE(recalculated(*protein)) << "the main context keeps what it had";
  EXPECT_FALSE(context().hasChanges());

  // What a context of its own reads from the store.
  ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::privateQueue);
  // Sharing the coordinator gives the reader the same store but none of the main context's
  // objects, so it can't be answered from what those still hold in memory.
  reader.setPersistentStoreCoordinator(context().sharedPersistentStoreCoordinator());
  // Two layers can be empty: the outer one if the block could not be performed, the inner one if
  // the object or its entry is missing. The comparison with 999 below therefore also shows that
  // the entry was found.
  Expected<std::optional<double>> stored = reader.performAndWait([&]() -> std::optional<double> {
    Expected<ManagedObject*> object = reader.existingObjectWithID(protein->objectID());
    if (!object) return std::nullopt;
    auto* read = dynamic_cast<ProteinID*>(*object);
    return staleValue(*read, read->quantity(), proteinQuantityKey(*chromatogram));
  });
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(*stored, untouched) << "the store is unchanged";
  EXPECT_EQ(ProteinQuantityRecalculation::failureAlert(nullptr).informativeText,
            "The protein quantities changes could not be saved. ")
      << "without an error at hand, no reason";
}

// Starts a second run while the first is still held at its save, then lets both go and checks that
// each one finishes and cleans up.
TEST_F(ProteinQuantityRecalculationTest, ASecondRunReplacesTheFieldAndBothRun) {
  auto* result = insert<DatabaseSearchResult>("DatabaseSearchResult");
  result->setChromatogram(chromatogram);
  ProteinID* protein = resultProtein(result);
  save();
  // Both runs wait at their save until the field has been looked at: a run may otherwise end, and
  // let go of its context, before the next line asks for it.
  std::promise<void> looked;
  // A shared future, since both runs wait on the same promise; each closure holds its own copy.
  std::shared_future<void> gate = looked.get_future().share();
  ProteinQuantityRecalculation::Host waiting = host();
  waiting.savePrivateContext = [gate](ManagedObjectContext& context) -> Expected<void> {
    gate.wait();
    return context.save();
  };
  ProteinQuantityRecalculation recalculation(std::move(waiting));
  recalculation.start();
  // Holding on to the first context also keeps its address taken, so the comparison of the two
  // pointers below can't be fooled by reuse.
  const std::shared_ptr<ManagedObjectContext> first = recalculation.localObjectContext();
  recalculation.start();
  const std::shared_ptr<ManagedObjectContext> second = recalculation.localObjectContext();
  // Opened before the assertions, so that a failing one doesn't leave the test with both runs
  // still waiting.
  looked.set_value();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  // Waits for two ends, as a single one would let the checks run while the other run is still at
  // work.
  ASSERT_TRUE(finished(2));
  EXPECT_EQ(reloads, 2);
  EXPECT_EQ(recalculation.localObjectContext(), nullptr);
  EXPECT_TRUE(recalculated(*protein));
  // Each run has released its own termination reason, so two starts leave nothing behind.
  EXPECT_TRUE(delegate.terminationActivityCounter().activeReasons().empty());
}

}  // namespace
}  // namespace tessivane
