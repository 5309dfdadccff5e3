// Tests of the report of a failed save: the objects a refused save names, and the text made of
// them for the log.
#include <algorithm>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "support/TemporaryFolder.h"
#include "support/store/StoreTestSupport.h"
#include "support/store/TestModel.h"
#include "tessivane/application/SaveFailureReport.h"

namespace tessivane {
namespace {

// The error of a save the store refuses for count batches without a name.
Error refusedSave(ManagedObjectContext& context, int count) {
  for (int i = 0; i < count; ++i) {
    Expected<testing::Batch*> batch = context.insertNewObject<testing::Batch>("Batch");
    // The function returns an Error, so ASSERT cannot be used here; a failed insertion is recorded
    // and the loop goes on.
    EXPECT_TRUE(batch);
  }
  Expected<void> saved = context.save();
  EXPECT_FALSE(saved);
  // If the save unexpectedly succeeds there is no error to fetch, so a substitute is returned. The
  // test has already failed at the check above.
  return saved ? Error::internal("saved") : saved.error();
}

TEST(SaveFailureReport, TenRefusedObjectsAreListedSixTimesThenCutShort) {
  testing::TemporaryFolder home{"tessivane-save-report"};
  // The container is declared after the folder and so is destroyed first, before the folder that
  // holds its store file.
  std::unique_ptr<PersistentContainer> container = testing::openContainer(home.path() / "store.sqlite");
  const Error error = refusedSave(container->viewContext(), 10);
  ASSERT_TRUE(SaveFailureReport::isMultipleValidationError(error));
  ASSERT_EQ(SaveFailureReport::detailedErrors(error).size(), 10u);

  const std::string report = SaveFailureReport::text(error, "Failure in saving when autosaving.");
  EXPECT_TRUE(report.starts_with("Failure in saving when autosaving.\rObject: Batch - Error: tessivane-store://"));
  // Six listed objects each start with a carriage return and the closing dots have one more, which
  // makes 7. The other four of the ten objects are not listed.
  EXPECT_EQ(std::count(report.begin(), report.end(), '\r'), 7);
  EXPECT_TRUE(report.ends_with("needs a value\r...")) << report;
}

TEST(SaveFailureReport, OneRefusedObjectIsItsOwnList) {
  testing::TemporaryFolder home{"tessivane-save-report"};
  std::unique_ptr<PersistentContainer> container = testing::openContainer(home.path() / "store.sqlite");
  const Error error = refusedSave(container->viewContext(), 1);
  // A single refused object gives a plain error with no list inside, so the report takes its one
  // line from the error itself.
  EXPECT_FALSE(SaveFailureReport::isMultipleValidationError(error));
  EXPECT_EQ(SaveFailureReport::text(error, ""), "\rObject: Batch - Error: " + error.message());
}

TEST(SaveFailureReport, ErrorsThatNameNoObjectAreLeftOut) {
  struct Case {
    const char* what;
    std::optional<Error> error;
    std::string report;
  };
  const Case cases[] = {
      {"no error", std::nullopt, "Saving failed."},
      {"an error of the disk", Error::io("disk full"), "Saving failed."},
      {"a URI without its class", Error::invalidArgument("tessivane-store://s/p1: broken"), "Saving failed."},
      {"a URI of another scheme", Error::invalidArgument("file:///s/Batch/p1: broken"), "Saving failed."},
      {"one named among others",
       Error(std::string(Error::platformDomain), 1, "2 objects failed validation",
             {Error::io("disk full"), Error::invalidArgument("tessivane-store://s/Spectrum/p7: Spectrum \"x\" needs a value")}),
       "Saving failed.\rObject: Spectrum - Error: tessivane-store://s/Spectrum/p7: Spectrum \"x\" needs a value"},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveFailureReport::text(c.error, "Saving failed."), c.report) << c.what;
}

}  // namespace
}  // namespace tessivane
