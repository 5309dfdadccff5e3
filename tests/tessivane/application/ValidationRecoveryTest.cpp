// Tests of the recovery of a store that no longer saves: the objects its failed saves name are
// deleted cycle by cycle, and nothing else.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "support/TemporaryFolder.h"
#include "support/store/StoreTestSupport.h"
#include "support/store/TestModel.h"
#include "tessivane/application/ValidationRecovery.h"

namespace tessivane {
namespace {

// Two tests drive the recovery loop from both ends. The first runs it on a real SQLite container
// holding ten batches that block the save and one valid batch, then counts what is left in the
// store. The second replaces the store with three lambdas, so each way the loop can end is forced
// by a scripted save result. Both then turn the outcome into the alert text the user would read.
TEST(ValidationRecovery, TheObjectsTheSaveNamesGoAndTheRestIsSaved) {
  testing::TemporaryFolder home{"tessivane-recovery"};
  std::unique_ptr<PersistentContainer> container = testing::openContainer(home.path() / "store.sqlite");
  ManagedObjectContext& context = container->viewContext();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(context.insertNewObject<testing::Batch>("Batch"));
  // This batch gets a name and the ten before it do not, so it is the one object the recovery has
  // to leave alone.
  Expected<testing::Batch*> kept = context.insertNewObject<testing::Batch>("Batch");
  ASSERT_TRUE(kept);
  (*kept)->setName("valid");

  const ValidationRecovery::Outcome outcome = ValidationRecovery::recover(ValidationRecovery::storeOf(context));
  EXPECT_TRUE(outcome.recovered);
  EXPECT_EQ(outcome.deletedObjects, 10);
  // One failed save is enough to name all ten objects, so they go in a single cycle rather than
  // one cycle each.
  EXPECT_EQ(outcome.cycles, 1);
  // A context without changes shows that the loop ended with a completed save, not just with the
  // deletions.
  EXPECT_FALSE(context.hasChanges());
  Expected<std::size_t> stored = context.countForFetchRequest(FetchRequest{.entityName = "Batch"});
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, 1u);
  const AlertRequest alert = ValidationRecovery::outcomeAlert(outcome);
  EXPECT_EQ(alert.messageText, "Store successfully recovered.");
  EXPECT_EQ(alert.informativeText, "10 objects in 1 cycles deleted");
}

// Stores whose saves fail on demand: the count of failures before a save succeeds (none: never),
// and whether a failure says why.
TEST(ValidationRecovery, CyclesEndWithTheSaveTheLimitOrAFailureWithoutReason) {
  struct Case {
    const char* what;
    std::optional<int> failures;
    bool failuresNameAnObject;
    ValidationRecovery::Outcome expected;
    const char* message;
  };
  const Case cases[] = {
      {"saves at once", 0, true, {true, 0, 0}, "Store successfully recovered."},
      {"saves after three cycles", 3, true, {true, 3, 3}, "Store successfully recovered."},
      {"never converges", std::nullopt, true, {false, 1000, 1000}, "The store could not be recovered."},
      {"fails without a reason", std::nullopt, false, {false, 0, 0}, "The store could not be recovered."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both counters start again for each case, as the lambdas below capture them by reference.
    int saves = 0;
    int processed = 0;
    const ValidationRecovery::Store store{
        .save =
            [&]() -> ValidationRecovery::SaveResult {
              // With failures = 3 the calls see 0, 1 and 2 and fail, and the fourth sees 3 and
              // saves, which gives three cycles. Without a count the first operand is false, so
              // the save never succeeds and the loop stops at 1000 cycles.
              if (c.failures && saves++ >= *c.failures) return {.saved = true, .error = std::nullopt};
              if (!c.failuresNameAnObject) return {.saved = false, .error = std::nullopt};
              return {.saved = false, .error = Error::invalidArgument("tessivane-store://s/Batch/p1: Batch \"name\" needs a value")};
            },
        .deleteObjectNamedBy = [](const Error&) { return true; },
        .processPendingChanges = [&] { ++processed; },
    };
    const ValidationRecovery::Outcome outcome = ValidationRecovery::recover(store);
    EXPECT_EQ(outcome.recovered, c.expected.recovered);
    EXPECT_EQ(outcome.deletedObjects, c.expected.deletedObjects);
    EXPECT_EQ(outcome.cycles, c.expected.cycles);
    // Pending changes are processed exactly once per cycle, and not at all when the first save
    // succeeds or gives no reason.
    EXPECT_EQ(processed, outcome.cycles);
    EXPECT_EQ(ValidationRecovery::outcomeAlert(outcome).messageText, c.message);
  }
  EXPECT_EQ(ValidationRecovery::outcomeAlert({true, 0, 0}).informativeText, "0 objects in 0 cycles deleted");
  EXPECT_EQ(ValidationRecovery::outcomeAlert({false, 0, 0}).informativeText, "Try quitting and restarting the application.");
}

}  // namespace
}  // namespace tessivane
