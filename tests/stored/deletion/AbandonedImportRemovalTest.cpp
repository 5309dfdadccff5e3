// What imports left when their importer ended: a run, text spectrum or search result whose mark no
// import holds and whose object lacks the mark's witness goes with everything on it; one that
// carries the witness is complete and stays, settled (kept and its mark removed) only where its
// reply can no longer come; a run being imported and (unless nothing can be importing) a folder no
// run names stay.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "foundations/ImportMark.h"
#include "foundations/SearchResultImportMark.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/deletion/AbandonedImportRemoval.h"
#include "stored/deletion/DeletionStoreTest.h"

namespace tessivane {
namespace {

using Unnamed = AbandonedImportRemoval::UnnamedFolders;
using Kept = AbandonedImportRemoval::KeptImports;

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
  AbandonedImportRemoval::Outcome removeLeftovers(Unnamed unnamed, Kept kept = Kept::none()) {
    ManagedObjectContext worker(ManagedObjectContext::ConcurrencyType::privateQueue);
    worker.setPersistentStoreCoordinator(delegate_.persistentStoreCoordinator());
    return AbandonedImportRemoval::removeLeftovers(worker, library(), unnamed, kept);
  }
  // The mark of an import that ended; its witness given to run when it completed.
  void markEndedImport(const std::string& folder, Chromatogram* completed = nullptr) {
    ImportMark mark = ImportMark::place(ImportMark::inFolder(location(folder))).value();
    if (completed == nullptr) return;
    completed->setIdTag(mark.witness());
    save();
  }
  Chromatogram* runIn(const std::string& folder) {
    // Held here: GCC 12 does not keep a loop's temporaries alive, and the list would go with its result.
    const std::vector<ManagedObject*> runs = context().executeFetchRequest({.entityName = "Chromatogram"}).value();
    for (ManagedObject* object : runs)
      if (static_cast<Chromatogram*>(object)->dataFolderRelativePath() == folder) return static_cast<Chromatogram*>(object);
    return nullptr;
  }
};

TEST_F(AbandonedImportRemovalTest, RemovesOnlyRunsAndFoldersThatNoLiveImportHolds) {
  const std::string complete = makeRun("Complete");
  const std::string killed = makeRun("Killed");
  markEndedImport(killed);
  const std::string running = makeRun("Running");
  ImportMark live = ImportMark::place(ImportMark::inFolder(location(running))).value();
  const std::string unnamed = library().createDataFolderForChromatogramWithBaseName("Unnamed").value();
  const std::string killedBeforeItsRun = library().createDataFolderForChromatogramWithBaseName("Early").value();
  markEndedImport(killedBeforeItsRun);

  AbandonedImportRemoval::Outcome atImport = removeLeftovers(Unnamed::keep);
  EXPECT_TRUE(atImport.errors.empty()) << atImport.errors.front().description();
  EXPECT_EQ(atImport.removedRuns, 1);
  EXPECT_EQ(atImport.removedSpectra, 2) << "the spectra that went with the run are counted";
  EXPECT_EQ(atImport.removedFolders, 2);
  EXPECT_EQ(atImport.removedObjects.size(), 1u);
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
  EXPECT_EQ(ImportMark::stateOf(ImportMark::inFolder(location(running))), ImportMark::State::importing);
}

// A run that carries its mark's witness was complete when its importer ended: it stays whatever
// happens, and is settled (answered as kept, its mark removed) only for the importer that has ended.
TEST_F(AbandonedImportRemovalTest, AWitnessedRunStaysAndIsKeptForItsEndedImporterOnly) {
  const std::string folder = makeRun("Whole");
  markEndedImport(folder, runIn(folder));
  const ManagedObjectID run = runIn(folder)->objectID();
  const std::filesystem::path mark = ImportMark::inFolder(location(folder));

  for (Kept kept : {Kept::none(), Kept::ofProcess(::getpid() + 1)}) {
    AbandonedImportRemoval::Outcome outcome = removeLeftovers(Unnamed::remove, kept);
    EXPECT_FALSE(outcome.removedAnything());
    EXPECT_TRUE(outcome.keptObjects.empty()) << "its reply may still come";
    EXPECT_EQ(ImportMark::stateOf(mark), ImportMark::State::left);
  }
  AbandonedImportRemoval::Outcome settled = removeLeftovers(Unnamed::remove, Kept::ofProcess(::getpid()));
  EXPECT_FALSE(settled.removedAnything());
  EXPECT_EQ(settled.keptObjects, std::vector<ManagedObjectID>{run});
  EXPECT_EQ(ImportMark::stateOf(mark), ImportMark::State::none);
  EXPECT_EQ(runNamed("Whole"), folder);
  EXPECT_EQ(rowsOf("Spectrum"), 2);

  // An announced run's mark goes with the announcement.
  markEndedImport(folder);
  Chromatogram* announced = runIn(folder);
  AbandonedImportRemoval::settleAnnounced(std::vector<ManagedObject*>{announced}, library());
  EXPECT_EQ(ImportMark::stateOf(mark), ImportMark::State::none);
}

// A text spectrum's folder: a spectrum is saved at once, so a marked folder that holds a stored
// spectrum belongs to a complete import and stays; one without is a leftover and goes.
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
  markEndedImport(killedAfterItsSave);
  const std::string killedBeforeItsSave = makeSpectrum("Unsaved", false);
  markEndedImport(killedBeforeItsSave);
  const std::string running = makeSpectrum("Running", false);
  ImportMark live = ImportMark::place(ImportMark::inFolder(location(running))).value();

  AbandonedImportRemoval::Outcome removed = removeLeftovers(Unnamed::keep, Kept::ofAnyProcess());
  EXPECT_TRUE(removed.errors.empty()) << removed.errors.front().description();
  EXPECT_EQ(removed.removedSpectra, 0);
  EXPECT_EQ(removed.removedFolders, 1);
  EXPECT_EQ(removed.keptObjects.size(), 1u);
  EXPECT_TRUE(exists(killedAfterItsSave + "/Saved"));
  EXPECT_EQ(ImportMark::stateOf(ImportMark::inFolder(location(killedAfterItsSave))), ImportMark::State::none);
  EXPECT_FALSE(exists(killedBeforeItsSave));
  EXPECT_TRUE(exists(complete + "/Complete"));
  EXPECT_TRUE(exists(running + "/Running"));
  EXPECT_EQ(rowsOf("SpectrumSingle"), 2);
}

// A search result is marked by a file of its own: without the witness it goes with its
// identifications, and when it cannot go (a full disk) its mark stays until a later try removes it;
// with the witness it is kept; a mark whose result is gone goes.
TEST_F(AbandonedImportRemovalTest, SearchResultsOfEndedImportsGoUnlessWitnessed) {
  const auto makeResult = [&](const std::string& name, bool witnessed) {
    auto* result = static_cast<DatabaseSearchResult*>(insert("DatabaseSearchResult"));
    result->setDatabaseSearchResultName(name);
    insertOwnedBy("PeptideID", "databaseSearchResult", result);
    ImportMark mark = SearchResultImportMark::place(library(), result->objectID()).value();
    if (witnessed) result->setIdTag(mark.witness());
    save();
    return result->objectID();
  };
  const ManagedObjectID whole = makeResult("Whole", true);
  const ManagedObjectID half = makeResult("Half", false);
  const std::filesystem::path marks = SearchResultImportMark::folder(library()).value();
  const ManagedObjectID gone = insert("DatabaseSearchResult")->objectID();  // never saved
  (void)SearchResultImportMark::place(library(), gone).value();

  refuseDeletion("DatabaseSearchResult", "\"_pk\" = " + std::to_string(half.primaryKey()));
  AbandonedImportRemoval::Outcome refused = removeLeftovers(Unnamed::keep);
  EXPECT_EQ(refused.errors.size(), 1u);
  EXPECT_EQ(ImportMark::stateOf(SearchResultImportMark::fileOf(marks, half)), ImportMark::State::left);
  EXPECT_EQ(ImportMark::stateOf(SearchResultImportMark::fileOf(marks, gone)), ImportMark::State::none);
  allowDeletions();

  AbandonedImportRemoval::Outcome removed = removeLeftovers(Unnamed::keep, Kept::ofProcess(::getpid()));
  EXPECT_TRUE(removed.errors.empty()) << removed.errors.front().description();
  EXPECT_EQ(removed.removedSearchResults, 1);
  EXPECT_EQ(removed.removedObjects, std::vector<ManagedObjectID>{half});
  EXPECT_EQ(removed.keptObjects, std::vector<ManagedObjectID>{whole});
  EXPECT_EQ(rowsOf("DatabaseSearchResult"), 1);
  EXPECT_EQ(rowsOf("PeptideID"), 1);
  EXPECT_TRUE(std::filesystem::is_empty(marks));
}

}  // namespace
}  // namespace tessivane
