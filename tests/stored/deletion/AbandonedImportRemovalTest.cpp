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
#include "stored/SpectrumSingle.h"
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

// A text spectrum's folder: the mark of a killed import takes the folder and the spectrum, saved or
// not; a live import's folder and a complete spectrum stay.
TEST_F(AbandonedImportRemovalTest, RemovesTextSpectraThatNoLiveImportHolds) {
  const auto makeSpectrum = [&](const std::string& name, bool saved) {
    const std::string folder = library().createDataFolderForSpectrumWithBaseName(name).value();
    writeFile(folder + "/" + name);
    if (saved) {
      auto* spectrum = static_cast<SpectrumSingle*>(insert("SpectrumSingle"));
      spectrum->setSpectrumName(name);
      spectrum->setDataFileRelativePath(folder + "/" + name);
      save();
    }
    return folder;
  };
  const std::string complete = makeSpectrum("Complete", true);
  const std::string killedAfterItsSave = makeSpectrum("Saved", true);
  (void)RunImportMark::place(location(killedAfterItsSave)).value();
  const std::string killedBeforeItsSave = makeSpectrum("Unsaved", false);
  (void)RunImportMark::place(location(killedBeforeItsSave)).value();
  const std::string running = makeSpectrum("Running", false);
  RunImportMark live = RunImportMark::place(location(running)).value();

  AbandonedImportRemoval::Outcome removed = removeLeftovers(Unnamed::keep);
  EXPECT_TRUE(removed.errors.empty()) << removed.errors.front().description();
  EXPECT_EQ(removed.removedSpectra, 1);
  EXPECT_EQ(removed.removedFolders, 2);
  EXPECT_FALSE(exists(killedAfterItsSave));
  EXPECT_FALSE(exists(killedBeforeItsSave));
  EXPECT_TRUE(exists(complete + "/Complete"));
  EXPECT_TRUE(exists(running + "/Running"));
  EXPECT_EQ(rowsOf("SpectrumSingle"), 1);
}

}  // namespace
}  // namespace tessivane
