// The run operations that stored code starts through the registry of its store's services: a
// lookup of an operation whose maker was never registered, or in a store that was lent no
// services, answers an error that says what is missing. (The correlation of fragments with
// precursors is checked where a run starts it.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/ManagedObjectContext.h"
#include "stored/extraction/ChromatogramReconstruction.h"
#include "stored/extraction/SpectrumAdding.h"
#include "stored/identifications/DatabaseSearchDataCorrelation.h"
#include "stored/identifications/PeptideQuantification.h"
#include "stored/identifications/SequenceToMarkerConversion.h"
#include "stored/ions/IonQuantification.h"
#include "stored/markers/MarkerMultipleSelectionChromatogramOperation.h"
#include "stored/runs/RunOperationRegistry.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/operations/RegisteredRunOperations.h"
#include "support/store/UnstoredObjectID.h"

namespace tessivane {
namespace {

// The error a lookup answers, or nullopt when it made an operation.
template <typename Made>
std::optional<Error> failureOf(const Expected<Made>& made) {
  // A made operation is dropped here without being started; the tests ask only whether the lookup
  // could make one.
  if (made) return std::nullopt;
  return made.error();
}

// One kind of operation: the name the error must mention, the way to take its maker out, and a
// lookup that needs the maker. The name is searched for in the message, so it must be spelled
// exactly like the member function.
struct MissingRegistration {
  std::string registerFunction;
  std::function<void(RunOperationRegistry&)> unregister;
  std::function<std::optional<Error>(const RunOperationRegistry&)> lookUp;
};

// Both lookup tests walk this one table, so a kind of operation added to the registry is covered
// by both once it has a row here. The functions capture nothing and get the registry as an
// argument, which lets the rows serve any registry.
const std::vector<MissingRegistration>& missingRegistrations() {
  using Registry = RunOperationRegistry;
  // Registering nullptr is how a maker is taken out again. The requests carry IDs of objects that
  // are not stored: a lookup must succeed without fetching them, because it only makes the
  // operation.
  static const std::vector<MissingRegistration> cases = {
      {"registerMapDataFiller", [](Registry& registry) { registry.registerMapDataFiller(nullptr); },
       [](const Registry& registry) { return failureOf(registry.mapDataFill({})); }},
      {"registerChromatogramReconstructor",
       [](Registry& registry) { registry.registerChromatogramReconstructor(nullptr); },
       [](const Registry& registry) { return failureOf(registry.newChromatogramReconstruction(
             {.chromatogramID = testing::unstoredObjectID(), .xRanges = {}, .displayBlock = {}})); }},
      {"registerSpectrumAdder", [](Registry& registry) { registry.registerSpectrumAdder(nullptr); },
       [](const Registry& registry) { return failureOf(registry.newSpectrumAdding(
             {.chromatogramID = testing::unstoredObjectID(), .timeRange = {}, .displayBlock = {}})); }},
      {"registerIonQuantifier", [](Registry& registry) { registry.registerIonQuantifier(nullptr); },
       [](const Registry& registry) { return failureOf(registry.ionQuantification({.ionGroupID = testing::unstoredObjectID()})); }},
      {"registerMarkerCharacterizer", [](Registry& registry) { registry.registerMarkerCharacterizer(nullptr); },
       [](const Registry& registry) { return failureOf(registry.markerCharacterization(
             {.markerGroupID = testing::unstoredObjectID(), .chromatogramIDs = {}})); }},
      {"registerSearchDataCorrelator", [](Registry& registry) { registry.registerSearchDataCorrelator(nullptr); },
       [](const Registry& registry) { return failureOf(registry.databaseSearchDataCorrelation(
             {.chromatogramID = testing::unstoredObjectID(), .databaseSearchResultID = testing::unstoredObjectID()})); }},
      {"registerPeptideQuantifier", [](Registry& registry) { registry.registerPeptideQuantifier(nullptr); },
       [](const Registry& registry) { return failureOf(registry.peptideQuantification({.proteinContainerID = testing::unstoredObjectID()})); }},
      {"registerSequenceToMarkerConverter",
       [](Registry& registry) { registry.registerSequenceToMarkerConverter(nullptr); },
       [](const Registry& registry) { return failureOf(registry.sequenceToMarkerConversion(
             {.settings = {}, .markerGroupID = testing::unstoredObjectID(), .progressManager = nullptr})); }},
  };
  return cases;
}

TEST(RunOperationRegistryTest, ALookupWithoutItsRegistrationNamesWhatIsMissing) {
  testing::TestProcessDelegate delegate;
  // Fills the registry before the first lookup; the loop then takes the makers out one at a time.
  const testing::RegisteredRunOperations registered(delegate.services());
  RunOperationRegistry& registry = delegate.services().registry<RunOperationRegistry>();
  for (const MissingRegistration& missing : missingRegistrations()) {
    SCOPED_TRACE(missing.registerFunction);
    // Looking up before the removal shows that the later error comes from the missing maker and
    // not from the request. As earlier rows have already lost theirs, it also shows that removing
    // one maker leaves those of later rows in place.
    EXPECT_EQ(missing.lookUp(registry), std::nullopt) << "registered at start, the lookup makes the operation";
    missing.unregister(registry);
    const std::optional<Error> error = missing.lookUp(registry);
    // Stops the test here, since the next lines dereference the error.
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->is(Error::Code::notFound)) << error->description();
    // The message has to lead to the function that was not called, so each row expects its own
    // name and a general text would not pass.
    EXPECT_THAT(error->message(), ::testing::HasSubstr("RunOperationRegistry::" + missing.registerFunction));
  }
}

TEST(RunOperationRegistryTest, StoredCodeFindsTheRegistryOfItsStoresServices) {
  testing::TestProcessDelegate delegate;
  // The registry is reached from the context through its store, so a store has to be open before
  // RunOperationRegistry::of is asked.
  delegate.openStore(tessivaneModel());
  const testing::RegisteredRunOperations registered(delegate.services());
  const RunOperationRegistry& found = RunOperationRegistry::of(&delegate.managedObjectContext());
  // Addresses are compared because it must be the same object: a copy would miss makers registered
  // or taken out later.
  EXPECT_EQ(&found, &delegate.services().registry<RunOperationRegistry>());
  const SpectrumAddingRequest sum{.chromatogramID = testing::unstoredObjectID(), .timeRange = {}, .displayBlock = {}};
  EXPECT_TRUE(found.newSpectrumAdding(sum).has_value());

  // This delegate gets no registrations of its own. If makers were held for the whole process, the
  // lookup below would succeed through those of the first delegate.
  testing::TestProcessDelegate other;
  EXPECT_FALSE(other.services().registry<RunOperationRegistry>().newSpectrumAdding(sum).has_value())
      << "the registrations of one delegate are not another's";
}

TEST(RunOperationRegistryTest, AStoreWithoutServicesSaysSoAtEveryLookup) {
  testing::TestProcessDelegate delegate;
  const testing::RegisteredRunOperations registered(delegate.services());  // another program's registry
  ManagedObjectContext storeless;
  // Two ways to have no services: no context at all, and a context that was given no store. Both
  // must still yield a registry that can be asked, as of() returns a reference.
  const ManagedObjectContext* const contexts[] = {nullptr, &storeless};
  for (const ManagedObjectContext* context : contexts) {
    const RunOperationRegistry& registry = RunOperationRegistry::of(context);
    for (const MissingRegistration& missing : missingRegistrations()) {
      SCOPED_TRACE(missing.registerFunction);
      const std::optional<Error> error = missing.lookUp(registry);
      ASSERT_TRUE(error.has_value());
      EXPECT_TRUE(error->is(Error::Code::notFound)) << error->description();
      // The error code is the same as for a missing maker, so only the message tells the two
      // apart. It speaks of the services, since registering a maker would not help here.
      EXPECT_THAT(error->message(), ::testing::HasSubstr("holds no services"));
    }
  }
}

}  // namespace
}  // namespace tessivane
