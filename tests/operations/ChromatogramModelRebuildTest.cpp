// The characterisation of the runs again after a store of model "4.0" was migrated to "5.0": a run
// saved with no peak-width table has one after the migration, measured from its peaks.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "foundations/ApplicationDataContainer.h"
#include "foundations/StoreMigrationOperation.h"
#include "foundations/StoreModelRegistry.h"
#include "foundations/StoreObjectGraphCopy.h"
#include "numerics/Splines.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/RecordingReportSink.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/StoreFile.h"
#include "stored/ModelDeclarations.h"
#include "stored/runs/ChromatogramModelRebuild.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "support/operations/RegisteredRunOperations.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double rebuildElutionSigma = 0.25;
constexpr double rebuildHalfHeightWidth = 2.35482 * rebuildElutionSigma;

// The system's entities as model "4.0" had them: runs still kept a note of their own.
std::shared_ptr<const ManagedObjectModel> tessivaneModel40() {
  std::vector<EntityDescription> entities;
  addEntitiesOfRuns(entities);
  addEntitiesOfIdentifications(entities);
  addEntitiesOfIonsAndMarkers(entities);
  for (EntityDescription& entity : entities)
    if (entity.name() == "Chromatogram") entity.addAttribute("legacyNote", AttributeType::string);
  Expected<std::shared_ptr<const ManagedObjectModel>> model = ManagedObjectModel::create("4.0", std::move(entities));
  if (!model) throw std::runtime_error(model.error().description());
  return *model;
}

// 20 minutes of spectra every 0.05 min; an ion elutes every minute, on three m/z in turn.
testing::SyntheticRunSpec rebuildRun() {
  testing::SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(401, 0.0, 0.05);
  spec.grid = {400.0, 0.01, 50};
  const double mzs[] = {400.1, 400.25, 400.4};
  for (int i = 0; i < 19; ++i)
    spec.ions.push_back(
        {.mz = mzs[i % 3], .apexTime = 1.0 + i, .timeSigma = rebuildElutionSigma, .height = 1000.0 + 50 * i});
  return spec;
}

class ChromatogramModelRebuildTest : public testing::SyntheticRunStoreTest {
protected:
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    runOperations_.emplace(delegate_.services());
  }

  // Rewrites the delegate's store as a store of model40, and gives the delegate a container over
  // it that is not loaded yet, as start-up has one before its store test.
  std::shared_ptr<ApplicationDataContainer> replaceStoreByAnOldOne(std::shared_ptr<const ManagedObjectModel> model40) {
    const fs::path store = ApplicationDataContainer::defaultStoreURL();
    const fs::path old = store.parent_path() / "old.tessivane";
    {
      auto source = std::make_shared<PersistentStoreCoordinator>(tessivaneModel());
      auto destination = std::make_shared<PersistentStoreCoordinator>(model40);
      EXPECT_TRUE(source->addPersistentStore({.url = store, .readOnly = true}));
      EXPECT_TRUE(destination->addPersistentStore({.url = old}));
      ManagedObjectContext from(ManagedObjectContext::ConcurrencyType::privateQueue);
      ManagedObjectContext to(ManagedObjectContext::ConcurrencyType::privateQueue);
      from.setPersistentStoreCoordinator(source);
      to.setPersistentStoreCoordinator(destination);
      Expected<void> copied = copyObjectGraphByName(from, to);
      EXPECT_TRUE(copied) << copied.error().description();
    }
    auto container = std::make_shared<ApplicationDataContainer>("Tessivane", tessivaneModel());
    delegate_.setPersistentDataContainer(container);  // closes the store of the previous one
    fs::remove(store);
    for (const fs::path& companion : StoreFile::companionPaths(store)) fs::remove(companion);
    EXPECT_TRUE(StoreFile::move(old, store));
    return container;
  }
  std::optional<testing::RegisteredRunOperations> runOperations_;
};

TEST_F(ChromatogramModelRebuildTest, AMigrationFrom40To50CharacterisesEveryRunAgain) {
  const testing::SyntheticRun built = savedRun(rebuildRun());
  ASSERT_NE(built.run, nullptr);
  ASSERT_TRUE(built.run->spectrumModel());
  ASSERT_TRUE(built.run->spectrumModel()->chromatographicPeakWidthParameters().xValues.empty());

  StoreModelRegistry& registry = delegate_.services().registry<StoreModelRegistry>();
  std::shared_ptr<const ManagedObjectModel> model40 = tessivaneModel40();
  registry.registerModel(model40);
  registry.registerModel(tessivaneModel());
  ASSERT_TRUE(registry.registerStep({"4.0", "5.0", copyObjectGraphByName}));
  std::shared_ptr<ApplicationDataContainer> container = replaceStoreByAnOldOne(model40);

  RecordingReportSink sink;
  auto migration = std::make_shared<StoreMigrationOperation>(delegate_.services());
  migration->setSourceStoreURL(container->URLForStore());
  migration->setDestinationModel(tessivaneModel());
  migration->setPersistentContainer(container);
  migration->setReportSink(&sink);
  migration->setChromatogramModelRebuild(&rebuildChromatogramModelsInContext);
  ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(migration));
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return migration->isFinished(); }, 600s));

  ASSERT_TRUE(migration->errors().empty()) << migration->errors().front().description();
  EXPECT_TRUE(migration->regenerateChromatogramModel());
  EXPECT_TRUE(migration->destinationStoreInstalled());
  // The installed store holds the run, its spectra files are where they were, and its model now
  // predicts the widths of its peaks.
  ManagedObjectContext& context = container->viewContext();
  Expected<ObjectList> runs = context.executeFetchRequest({.entityName = "Chromatogram"});
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->size(), 1u);
  auto* run = dynamic_cast<Chromatogram*>(runs->front());
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(run->spectrumModel());
  const SplineData& table = run->spectrumModel()->chromatographicPeakWidthParameters();
  ASSERT_GE(table.xValues.size(), 3u);
  for (double time : {2.5, 10.0, 17.5}) {
    Expected<double> width = splint(table.xValues, table.yValues, table.secondDerivative, time);
    ASSERT_TRUE(width);
    EXPECT_NEAR(*width, rebuildHalfHeightWidth, 0.2 * rebuildHalfHeightWidth);
  }
}

}  // namespace
}  // namespace tessivane
