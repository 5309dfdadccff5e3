// What the application does about imports that ended unheard of: the half imports go from the
// store and from the main context, a whole one whose reply was lost is kept and announced, and the
// user reads what was done.
#include <gtest/gtest.h>

#include <unistd.h>

#include "foundations/DataLibrary.h"
#include "foundations/ImportMark.h"
#include "foundations/SearchResultImportMark.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"
#include "tessivane/application/EndedImportSettlement.h"

namespace tessivane {
namespace {

using Kept = AbandonedImportRemoval::KeptImports;

// Two imports are set up side by side, each with its mark: a run that carries the witness of its
// mark, and a search result that carries none. The settlement must tell them apart by what is
// stored.
TEST(EndedImportSettlement, TheHalfImportGoesTheWholeOneIsKeptAndBothAreTold) {
  testing::TestProcessDelegate delegate;
  delegate.openStore(tessivaneModel());
  ManagedObjectContext& context = delegate.managedObjectContext();
  DataLibrary& library = *delegate.dataLibrary();
  const std::string folder = library.createDataFolderForChromatogramWithBaseName("Whole").value();
  auto* run = context.insertNewObject<Chromatogram>(Chromatogram::entityName).value();
  run->setChromatogramName("Whole");
  run->setDataFolderRelativePath(folder);
  ImportMark runMark = ImportMark::place(ImportMark::inFolder(library.URLForRelativePath(folder).value())).value();
  // This ties the saved run to the mark in its folder. The search result gets nothing of the kind,
  // and it is the one that is removed.
  run->setIdTag(runMark.witness());
  auto* half = context.insertNewObject<DatabaseSearchResult>(DatabaseSearchResult::entityName).value();
  half->setDatabaseSearchResultName("Half");
  ImportMark resultMark = SearchResultImportMark::place(library, half->objectID()).value();
  ASSERT_TRUE(context.save().has_value());
  // Taken while the object still exists, since the pointer must not be used once the settlement
  // has removed the result.
  const ManagedObjectID halfID = half->objectID();
  // Both marks are released before the settlement starts, so that the imports count as ended and
  // not as still running.
  runMark.release();
  resultMark.release();

  // The marks were placed by this very process, so its own ID is the one to ask for kept imports.
  const AbandonedImportRemoval::Outcome outcome = EndedImportSettlement::settleLeftovers(
      delegate.services(), AbandonedImportRemoval::UnnamedFolders::keep, Kept::ofProcess(::getpid()));
  // The outcome concerns the store; this second step carries it over to the main context and turns
  // it into the names and counts the user reads.
  const EndedImportSettlement::Summary summary = EndedImportSettlement::takeIn(delegate.services(), outcome);
  EXPECT_EQ(summary.keptObjects, std::vector<std::string>{"the run \"Whole\""});
  EXPECT_EQ(summary.removedSearchResults, 1);
  EXPECT_TRUE(summary.isWorthTelling());
  EXPECT_EQ(EndedImportSettlement::informativeText(summary),
            "Imported completely before the import ended, and kept: the run \"Whole\".\n"
            "Removed, as the import had stored them only in part: 1 search result.");
  EXPECT_FALSE(context.existingObjectWithID(halfID).has_value()) << "it leaves the main context too";

  // With no object kept and nothing removed there is no reason for an alert, yet the text is still
  // a full sentence and not empty.
  const EndedImportSettlement::Summary nothing{};
  EXPECT_FALSE(nothing.isWorthTelling());
  EXPECT_EQ(EndedImportSettlement::informativeText(nothing), "Nothing of an incomplete import was left in the store.");
  // Parts with nothing to tell are left out: no kept objects, so no first sentence, and 0 search
  // results are not mentioned. Spectra are told along with their runs.
  EXPECT_EQ(EndedImportSettlement::informativeText({.keptObjects = {}, .removedRuns = 2, .removedSpectra = 1600, .removedSearchResults = 0, .errors = {}}),
            "Removed, as the import had stored them only in part: 2 runs with 1600 spectra.");
}

}  // namespace
}  // namespace tessivane
