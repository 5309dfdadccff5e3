// The removal of what imports that never completed left: a run whose folder carries an abandoned
// import mark goes with its spectra and folder; a run being imported, a complete run and (unless
// nothing can be importing) a folder no run names stay.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "foundations/RunImportMark.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/deletion/AbandonedImportRemoval.h"
#include "stored/deletion/DeletionStoreTest.h"

namespace tessivane {
namespace {

using Unnamed = AbandonedImportRemoval::UnnamedFolders;

class AbandonedImportRemovalTest : public testing::DeletionStoreTest {
protected:
  // A run named name with two spectra and its folder; its folder's library-relative path.
  std::string makeRun(const std::string& name) {
    const std::string folder = library().createDataFolderForChromatogramWithBaseName(name).value();
    Chromatogram* run = newRun();
    run->setChromatogramName(name);
    run->setDataFolderRelativePath(folder);
    addSpectraAt(run, {1.0, 2.0});
    save();
    writeFile(folder + "/acquired/0.dat");
    return folder;
  }
  std::optional<std::string> runNamed(const std::string& name) {
    context().reset();
    std::optional<std::string> folder;
    const ObjectList runs = context().executeFetchRequest({.entityName = "Chromatogram"}).value();
    for (ManagedObject* object : runs) {
      auto* run = static_cast<Chromatogram*>(object);
      if (run->chromatogramName() == name) folder = run->dataFolderRelativePath();
    }
    return folder;
  }
  AbandonedImportRemoval::Outcome removeLeftovers(Unnamed unnamed) {
    ManagedObjectContext worker(ManagedObjectContext::ConcurrencyType::privateQueue);
    worker.setPersistentStoreCoordinator(delegate_.persistentStoreCoordinator());
    return AbandonedImportRemoval::removeLeftovers(worker, library(), unnamed);
  }
};

TEST_F(AbandonedImportRemovalTest, RemovesOnlyRunsAndFoldersThatNoLiveImportHolds) {
  const std::string complete = makeRun("Complete");
  const std::string killed = makeRun("Killed");
  (void)RunImportMark::place(location(killed)).value();  // let go at once: its importer is gone
  const std::string running = makeRun("Running");
  RunImportMark live = RunImportMark::place(location(running)).value();
  const std::string unnamed = library().createDataFolderForChromatogramWithBaseName("Unnamed").value();
  const std::string killedBeforeItsRun = library().createDataFolderForChromatogramWithBaseName("Early").value();
  (void)RunImportMark::place(location(killedBeforeItsRun)).value();

  AbandonedImportRemoval::Outcome atImport = removeLeftovers(Unnamed::keep);
  EXPECT_TRUE(atImport.errors.empty()) << atImport.errors.front().description();
  EXPECT_EQ(atImport.removedRuns, 1);
  EXPECT_EQ(atImport.removedFolders, 2);
  EXPECT_FALSE(runNamed("Killed"));
  EXPECT_FALSE(exists(killed));
  EXPECT_FALSE(exists(killedBeforeItsRun));
  EXPECT_EQ(rowsOf("Spectrum"), 4) << "the spectra of the killed import go with it";
  EXPECT_TRUE(exists(unnamed)) << "another program may be filling it";

  AbandonedImportRemoval::Outcome atStart = removeLeftovers(Unnamed::remove);
  EXPECT_TRUE(atStart.errors.empty());
  EXPECT_EQ(atStart.removedRuns, 0);
  EXPECT_EQ(atStart.removedFolders, 1);
  EXPECT_FALSE(exists(unnamed));
  for (const auto& [name, folder] : {std::pair{"Complete", complete}, std::pair{"Running", running}}) {
    EXPECT_EQ(runNamed(name), folder) << name;
    EXPECT_TRUE(exists(folder + "/acquired/0.dat")) << name;
  }
  EXPECT_EQ(RunImportMark::stateOf(location(running)), RunImportMark::State::importing);
}

}  // namespace
}  // namespace tessivane
