// Tests of what the diagnostic commands log: the spectra and points of a run, and the store
// environment of an object.
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "support/TemporaryFolder.h"
#include "support/store/StoreTestSupport.h"
#include "support/store/TestModel.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "tessivane/application/StoreDiagnostics.h"

namespace tessivane {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// Calls the two diagnostics on real stores and compares the returned lines with literal text. The
// environment report is checked for a freshly inserted object and for a null pointer, the element
// count on a saved synthetic run whose objects are inspected again afterwards, because counting
// must not lose edits.
TEST(StoreDiagnostics, TheEnvironmentOfAStoredObjectNamesItsModelsEntities) {
  // Declared before the container so that it outlives it: the store file lies in this folder.
  testing::TemporaryFolder home{"tessivane-diagnostics"};
  std::unique_ptr<PersistentContainer> container = testing::openContainer(home.path() / "store.sqlite");
  Expected<testing::Batch*> batch = container->viewContext().insertNewObject<testing::Batch>("Batch");
  ASSERT_TRUE(batch);
  const std::vector<std::string> lines = StoreDiagnostics::testEnvironmentForManagedObject(*batch);
  // Stops here on a short list, since the lines below index into it and call back().
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Managed object context present.");
  EXPECT_EQ(lines[1], "Store coordinator present.");
  EXPECT_EQ(lines[2], "Object model present: ");
  // Searched for anywhere in the list, so the test does not depend on the order of the entities.
  EXPECT_THAT(lines, Contains("Name of entitiy: Batch"));
  EXPECT_EQ(lines.back(), "Stores present. Number of stores:1");
}

// A suite name of its own is needed because GoogleTest does not allow TEST and TEST_F in one
// suite.
class StoreDiagnosticsOfARun : public testing::SyntheticRunStoreTest {};

// Every spectrum read for the count goes back to a fault, except one with unsaved changes: those
// are the user's and stay.
TEST_F(StoreDiagnosticsOfARun, CountElementsCountsSpectraAndPointsAndKeepsUnsavedChanges) {
  testing::SyntheticRunSpec shape;
  // Three start times give three spectra: 3 × 20 points make 60, the three fragment spectra 3 × 10
  // make 30, together 90.
  shape.startTimes = testing::evenStartTimes(3, 1.0, 0.5);
  shape.grid.points = 20;
  shape.fragmentSpectra = true;
  shape.fragmentGrid.points = 10;
  testing::SyntheticRun run = savedRun(shape);
  ASSERT_NE(run.run, nullptr);
  // Edited after the run was saved, so this spectrum alone carries an unsaved change when the
  // count starts.
  run.spectra[1]->setStartX2(42.0);

  EXPECT_THAT(StoreDiagnostics::countElements(context(), *run.run),
              ElementsAre("Number of spectra: 3 , total number of points: 60",
                          "Number of fragment spectra: 3, total number of points: 30", "Total number of points: 90"));
  EXPECT_TRUE(run.spectra[1]->hasChanges());
  EXPECT_EQ(run.spectra[1]->startX2(), 42.0);
  // The untouched neighbour shows the other half of the rule: it was read for the count and is a
  // fault again.
  EXPECT_TRUE(run.spectra[0]->isFault());
}

// A null object still yields one line for each missing part, not an empty list.
TEST(StoreDiagnostics, NoObjectHasNoEnvironment) {
  EXPECT_THAT(StoreDiagnostics::testEnvironmentForManagedObject(nullptr),
              ElementsAre("No context.", "No store coordinator.", "No object model.", "No stores"));
}

}  // namespace
}  // namespace tessivane
