// The run operations that stored code starts through the registry: a lookup of an operation whose
// maker was never registered answers an error that names the missing registration. (The
// correlation of fragments with precursors is checked where a run starts it.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "stored/extraction/ChromatogramReconstruction.h"
#include "stored/extraction/SpectrumAdding.h"
#include "stored/identifications/DatabaseSearchDataCorrelation.h"
#include "stored/identifications/PeptideQuantification.h"
#include "stored/identifications/SequenceToMarkerConversion.h"
#include "stored/ions/IonQuantification.h"
#include "stored/markers/MarkerMultipleSelectionChromatogramOperation.h"
#include "stored/runs/RunOperationRegistry.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/operations/RegisteredRunOperations.h"

namespace tessivane {
namespace {

// The error a lookup answers, or nullopt when it made an operation.
template <typename Made>
std::optional<Error> failureOf(const Expected<Made>& made) {
  if (made) return std::nullopt;
  return made.error();
}

struct MissingRegistration {
  std::string registerFunction;
  std::function<void()> unregister;
  std::function<std::optional<Error>()> lookUp;
};

TEST(RunOperationRegistryTest, ALookupWithoutItsRegistrationNamesWhatIsMissing) {
  using Registry = RunOperationRegistry;
  const std::vector<MissingRegistration> cases = {
      {"registerMapDataFiller", [] { Registry::registerMapDataFiller(nullptr); },
       [] { return failureOf(Registry::mapDataFill({})); }},
      {"registerChromatogramReconstructor", [] { Registry::registerChromatogramReconstructor(nullptr); },
       [] { return failureOf(Registry::newChromatogramReconstruction()); }},
      {"registerSpectrumAdder", [] { Registry::registerSpectrumAdder(nullptr); },
       [] { return failureOf(Registry::newSpectrumAdding()); }},
      {"registerIonQuantifier", [] { Registry::registerIonQuantifier(nullptr); },
       [] { return failureOf(Registry::ionQuantification()); }},
      {"registerMarkerCharacterizer", [] { Registry::registerMarkerCharacterizer(nullptr); },
       [] { return failureOf(Registry::markerCharacterization()); }},
      {"registerSearchDataCorrelator", [] { Registry::registerSearchDataCorrelator(nullptr); },
       [] { return failureOf(Registry::databaseSearchDataCorrelation()); }},
      {"registerPeptideQuantifier", [] { Registry::registerPeptideQuantifier(nullptr); },
       [] { return failureOf(Registry::peptideQuantification()); }},
      {"registerSequenceToMarkerConverter", [] { Registry::registerSequenceToMarkerConverter(nullptr); },
       [] { return failureOf(Registry::sequenceToMarkerConversion()); }},
  };
  testing::TestProcessDelegate delegate;
  const testing::RegisteredRunOperations registered(delegate.services());
  for (const MissingRegistration& missing : cases) {
    SCOPED_TRACE(missing.registerFunction);
    EXPECT_EQ(missing.lookUp(), std::nullopt) << "registered at start, the lookup makes the operation";
    missing.unregister();
    const std::optional<Error> error = missing.lookUp();
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->is(Error::Code::notFound)) << error->description();
    EXPECT_THAT(error->message(), ::testing::HasSubstr("RunOperationRegistry::" + missing.registerFunction));
  }
}

}  // namespace
}  // namespace tessivane
