// The whole correlation on the tiny generated run, started as a user starts it (the chromatogram's
// precursor determination): from the time axis to the stored precursor list group and the report.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/ops/MainQueue.h"
#include "stored/DataCollection.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "stored/markers/FragmentPrecursorCorrelation.h"
#include "stored/runs/RunOperationRegistry.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "operations/correlation/FraChroCorrelationOperation.h"
#include "operations/correlation/PrecursorListConsolidation.h"
#include "operations/correlation/PrecursorScoringTest.h"
#include "operations/correlation/RandomIndexPicker.h"
#include "operations/correlation/StandardCorrelationStages.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// Registers a correlator that builds the real operation with its standard stages and keeps a
// pointer to it. The determination is then started on the chromatogram, which obtains the
// operation through the registry, and the test reads the outcome from the operation, the store and
// the recorded reports.
class CorrelationEndToEndTest : public testing::TinyRunCorrelationTest {
protected:
  void SetUp() override {
    TinyRunCorrelationTest::SetUp();
    // Both precursors' fragments and two decoys that no ion of the run has.
    Expected<MarkerFragmentGroup*> group = testing::makeParallelFragmentationMarkers(context(), spec, {0, 1}, 2);
    ASSERT_TRUE(group.has_value());
    markers = *group;
    collection = *context().insertNewObject<DataCollection>("DataCollection");
    save();
    delegate_.services().registry<RunOperationRegistry>().registerFragmentPrecursorCorrelator(
        [this](FragmentPrecursorCorrelationRequest request) {
          // Keeping the operation in the fixture is how the test gets at its errors, its axis and
          // the ID of the stored group after the run. The fixed seed makes the sampling of the
          // time axis pick the same way each time.
          correlation = std::make_shared<FraChroCorrelationOperation>(
              delegate_.services(), std::move(request),
              std::make_shared<StandardCorrelationStages>(std::make_shared<RandomIndexPicker>(3)));
          return correlation;
        });
  }
  void TearDown() override {
    // The registered function holds a pointer to this fixture, so it is removed before the base
    // class is torn down and the fixture goes away.
    delegate_.services().registry<RunOperationRegistry>().registerFragmentPrecursorCorrelator(nullptr);
    TinyRunCorrelationTest::TearDown();
  }

  // Starts the determination and waits for its completion to have told the user.
  void determinePrecursors() {
    built.run->findPrecursorsGeneratingWithFragmentGroup(markers, 30, collection);
    // The pointer is set only when the registry's function is called, so this shows that the start
    // has asked for a correlator before it returned. The wait below needs the pointer.
    ASSERT_NE(correlation, nullptr);
    // Both conditions are needed: the operation may be finished while its completion, which files
    // the report checked at the end of the test, is still under way.
    ASSERT_TRUE(MainQueue::shared().runUntil(
        [&] { return correlation->isFinished() && delegate_.terminationActivityCounter().isIdle(); }, 300s));
    // The results were stored by the operation's work, not through the objects held here. The
    // refresh makes the run, the markers and the collection show the stored state instead of
    // values read earlier.
    context().refreshAllObjects();
  }

  MarkerFragmentGroup* markers = nullptr;
  DataCollection* collection = nullptr;
  std::shared_ptr<FraChroCorrelationOperation> correlation;
};

TEST_F(CorrelationEndToEndTest, TruePrecursorsAreFoundAtTheirApexAndNothingElseMakesAListOfItsOwn) {
  determinePrecursors();
  const std::vector<Error> errors = correlation->errors();
  // Only entries that count as errors have to be absent; others in the list don't fail the test.
  EXPECT_TRUE(FragmentPrecursorCorrelation::errorsOnly(errors).empty())
      << (errors.empty() ? std::string() : errors.front().message());
  PrecursorListGroup* group = existingPrecursorListGroup(context(), correlation->precursorListGroupID());
  ASSERT_NE(group, nullptr) << "a group is stored";
  EXPECT_EQ(group->chromatogram(), built.run);
  EXPECT_EQ(group->name(), "Precursors-Synthetic markers");

  const double deltaX = correlation->chromatogramAxisParameters().deltaX;
  // The width comes in grid points, and multiplying by the grid step turns it into time, the unit
  // of the apex times. It has to be positive, or the comparisons below would accept nothing but an
  // exact hit.
  const double peakWidth = static_cast<double>(PrecursorListConsolidation::peakWidthPoints(*built.run, deltaX)) * deltaX;
  ASSERT_GT(peakWidth, 0.0);
  auto nearApex = [&](const PrecursorList& list, const testing::ElutingPrecursor& ion) {
    // A list without a retention time is placed at -100, far from the apexes, so it counts as near
    // to none of them.
    return std::fabs(list.retentionTime().value_or(-100) - ion.apexTime) <= peakWidth;
  };
  const std::vector<PrecursorList*> lists = group->precursorLists();
  for (const testing::ElutingPrecursor& precursor : spec.precursors) {
    SCOPED_TRACE(precursor.mz);
    // Time and m/z have to fit for the same candidate: its list lies within one peak width of the
    // apex and its own m/z within 0.02 of the precursor's. A right mass at a wrong time is not
    // accepted. A list without candidates reads as empty.
    bool found = false;
    for (const PrecursorList* list : lists)
      for (const std::shared_ptr<CorrelatedPrecursor>& candidate : list->correlatedPrecursors().value_or(CorrelatedPrecursorArray{}))
        found = found || (nearApex(*list, precursor) && std::fabs(candidate->precursorMZ() - precursor.mz) < 0.02);
    EXPECT_TRUE(found) << "a candidate of a list within one peak width (" << peakWidth << ") of its apex";
  }
  // The interferer that shares a fragment elutes later in a window without other group fragments;
  // the decoys are nowhere: no list but those of the true precursors.
  for (const PrecursorList* list : lists) {
    // This is the reverse of the loop above, which would not notice surplus lists. Only the time
    // is compared here, so further candidates inside a list near a true apex are allowed.
    bool ofAPrecursor = false;
    for (const testing::ElutingPrecursor& precursor : spec.precursors) ofAPrecursor = ofAPrecursor || nearApex(*list, precursor);
    EXPECT_TRUE(ofAPrecursor) << "a list at " << list->retentionTime().value_or(-1);
  }

  // Both texts have to be in one and the same report, with the numbers taken from the stored
  // group. A report with other counts, or with the right numbers spread over two reports, leaves
  // this false. Reports on other matters are passed over.
  bool reported = false;
  for (const Report& report : delegate_.recordingSink().reports())
    reported = reported ||
               (report.messageText == fmt::format("{} different time points of sufficiently high fragment ion "
                                                  "correlation have been found.",
                                                  lists.size()) &&
                report.informativeText == fmt::format("All together {} precursor ions were extracted to potentially "
                                                      "have generated these fragments.",
                                                      group->numberOfPrecursors()));
  EXPECT_TRUE(reported) << "the completion reports the stored counts";
  for (const std::shared_ptr<MarkerFragment>& fragment : markers->fragmentList())
    EXPECT_EQ(fragment->numberOfDataCaches(), 0) << "the stage 1 caches are gone";
}

}  // namespace
}  // namespace tessivane
