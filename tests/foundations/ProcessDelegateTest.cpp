// ProcessDelegateProtocol and ProcessAlias: what every program's delegate offers shared code.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessReportSink.h"
#include "foundations/ProcessServices.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/settings/UserDefaults.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/store/TestModel.h"

namespace tessivane {
namespace {

using testing::TestProcessDelegate;

// Checks what shared code reaches through a program's delegate: the alias, the services, the
// stores and the formatters. A TestProcessDelegate is the process's delegate for as long as it
// lives, so the tests open and close scopes to see it come and go. Its services can be copied, and
// the copies lead back to the same delegate, slots and registries. A store or context that the
// delegate has taken leads to those services in turn, which is how code holding only a context
// finds its program.
TEST(ProcessDelegate, IsFoundThroughTheAliasWhileInstalled) {
  // Holds only if no earlier test in the process has left a delegate installed.
  EXPECT_EQ(ProcessAlias::delegate(), nullptr);
  {
    TestProcessDelegate delegate;
    EXPECT_EQ(ProcessAlias::delegate(), &delegate);
    // Addresses are compared, since an equal but separate queue would not do.
    EXPECT_EQ(&delegate.defaultOperationQueue(), &OperationQueue::defaultQueue());
    EXPECT_EQ(delegate.uriSeparatorString(), "-@@-");
    EXPECT_FALSE(delegate.xmlNameSpaceURI().empty());
    EXPECT_GE(delegate.maximumNumberOfThreads(), 1);
    EXPECT_EQ(delegate.persistentStore(), nullptr) << "no container yet";
    EXPECT_TRUE(delegate.URLForStore().empty());

    Report report;
    report.messageText = "to the delegate";
    // No sink is passed or set here: the process's sink leads to the one of the installed
    // delegate.
    processReportSink().report(report);
    ASSERT_EQ(delegate.recordingSink().reports().size(), 1u);
    EXPECT_EQ(delegate.recordingSink().reports()[0].messageText, "to the delegate");
  }
  EXPECT_EQ(ProcessAlias::delegate(), nullptr);
}

TEST(ProcessDelegate, ATestDelegatePutsBackTheOneInstalledBefore) {
  TestProcessDelegate outer;
  { TestProcessDelegate inner; }
  EXPECT_EQ(ProcessAlias::delegate(), &outer) << "a test's delegate leaves the process as it found it";
}

TEST(ProcessServices, AnswerWhatTheirDelegateOffers) {
  TestProcessDelegate delegate;
  delegate.openStore(testing::testModel());
  const ProcessServices& services = delegate.services();
  EXPECT_EQ(&services.delegate(), &delegate);
  EXPECT_EQ(&services.mainContext(), &delegate.managedObjectContext());
  EXPECT_EQ(services.dataLibrary(), delegate.dataLibrary());
  EXPECT_EQ(&services.defaultQueue(), &delegate.defaultOperationQueue());
  EXPECT_EQ(&services.reportSink(), &delegate.reportSink());
  // The number is set after the services were taken, so they must ask the delegate at each call.
  // Anything below 1 is answered as 1: both 0 and -2 give one thread.
  for (auto [set, answered] : {std::pair<std::int64_t, std::int64_t>{3, 3}, {1, 1}, {0, 1}, {-2, 1}}) {
    delegate.setMaximumNumberOfThreads(set);
    EXPECT_EQ(services.threadCount(), answered) << set;
  }
  ProcessServices copy = services;
  EXPECT_EQ(&copy.candidateMeasureSlots(), &services.candidateMeasureSlots()) << "copies share the process's bounds";
  TestProcessDelegate other;
  EXPECT_NE(&other.services().candidateMeasureSlots(), &services.candidateMeasureSlots());
}

TEST(ProcessServices, KeepARegistryOfEachTypePerDelegate) {
  // The type is the key of a registry, so one local to this test cannot meet entries made by other
  // code.
  struct Names {
    std::vector<std::string> registered;
  };
  TestProcessDelegate delegate;
  ProcessServices copy = delegate.services();
  // Added through the delegate after the copy was made; the copy sees it only because both share
  // one registry. Asking for a registry the first time creates it empty.
  delegate.services().registry<Names>().registered.push_back("first");
  EXPECT_EQ(&copy.registry<Names>(), &delegate.services().registry<Names>()) << "copies share the registries";
  EXPECT_EQ(copy.registry<Names>().registered, std::vector<std::string>{"first"});
  EXPECT_TRUE(delegate.services().registry<std::vector<int>>().empty()) << "each type has its own";

  TestProcessDelegate other;
  EXPECT_TRUE(other.services().registry<Names>().registered.empty()) << "another delegate starts empty";
}

TEST(ProcessServices, AreLentToTheStoresTheirDelegateTakes) {
  TestProcessDelegate delegate;
  // Turns "no services" into a null pointer, so one comparison tells apart no delegate, the wrong
  // one and the right one.
  const auto lentBy = [](const std::optional<ProcessServices>& services) {
    return services ? &services->delegate() : nullptr;
  };
  PersistentStoreCoordinator alone(testing::testModel());
  EXPECT_EQ(lentBy(ProcessServices::of(alone)), nullptr) << "a store no program took";

  delegate.openStore(testing::testModel());
  EXPECT_EQ(lentBy(ProcessServices::of(delegate.managedObjectContext())), &delegate);
  Expected<std::shared_ptr<PersistentStoreCoordinator>> readOnly =
      delegate.persistentDataContainer()->activateReadOnlyStoreCoordinator();
  ASSERT_TRUE(readOnly.has_value()) << readOnly.error().description();
  // This coordinator was made by the container after the store was opened, so the services have to
  // be lent to later coordinators as well.
  EXPECT_EQ(lentBy(ProcessServices::of(**readOnly)), &delegate) << "the read-only coordinators of the store";
  EXPECT_TRUE(delegate.persistentDataContainer()
                  ->deactivateReadOnlyStoreCoordinatorWithReadOnlyStoreCoordinator(*readOnly)
                  .has_value());

  // The child has no coordinator of its own, so the services can be found only by way of its
  // parent.
  ManagedObjectContext child(ManagedObjectContext::ConcurrencyType::privateQueue);
  child.setParentContext(&delegate.managedObjectContext());
  EXPECT_EQ(lentBy(ProcessServices::of(child)), &delegate) << "a child context reaches its parent's store";
}

TEST(ProcessDelegate, TerminationStaysDisabledUntilEveryActivityHasEnded) {
  TestProcessDelegate delegate;
  delegate.disableSuddenAndAutomaticTermination("Generating a chromatogram");
  delegate.disableSuddenAndAutomaticTermination("Generating a chromatographic map");
  // The first text picks the activity to end and must be the one it was disabled with; the second
  // only says why it ended. The other activity goes on, so termination stays disabled.
  delegate.enableSuddenAndAutomaticTermination("Generating a chromatogram", "Spectrum generation finished");
  EXPECT_EQ(delegate.terminationActivityCounter().activeReasons(),
            std::vector<std::string>{"Generating a chromatographic map"})
      << "the finishing reason ends the activity it began as";
  EXPECT_EQ(delegate.lastTerminationEnablingReason(), "Spectrum generation finished");
  delegate.enableSuddenAndAutomaticTermination("Generating a chromatographic map",
                                               "Chromatographic map generation finished");
  // Idle only now, when both activities have ended.
  EXPECT_TRUE(delegate.terminationActivityCounter().isIdle());

  EXPECT_FALSE(delegate.isExecutingScriptCommand()) << "no script interface: no script command runs";
  delegate.setExecutingScriptCommand(true);
  EXPECT_TRUE(delegate.isExecutingScriptCommand());
  // The flag and the counter are separate: setting the flag counts no script operation.
  EXPECT_TRUE(delegate.scriptOperationCounter().isIdle());
}

TEST(ProcessDelegate, ValueFormattersFollowTheLabelDigitDefaults) {
  TestProcessDelegate delegate;
  UserDefaults::standard().registerDefaults({{"NumberOfXLabelDigits", 3}, {"NumberOfYLabelDigits", 2}});
  struct Case {
    const char* what;
    bool x;
    double value;
    const char* text;
  };
  // With 3 digits for x and 2 for y, 12345.6789 is rounded to 12 345.679. The x texts keep at
  // least one digit on each side of the point (7.0, 0.5), while the y texts drop what is not
  // needed (1 500, .25).
  const Case cases[] = {
      {"x: grouped by 3 with a space", true, 12345.6789, "12 345.679"},
      {"x: at least one fraction digit", true, 7.0, "7.0"},
      {"x: at least one integer digit", true, 0.5, "0.5"},
      {"y: no fraction digits needed", false, 1500.0, "1 500"},
      {"y: no integer digit needed", false, 0.25, ".25"},
  };
  for (const Case& c : cases) {
    NumberFormatter formatter = c.x ? delegate.xValueFormatter() : delegate.yValueFormatter();
    EXPECT_EQ(formatter.stringFromNumber(c.value), c.text) << c.what;
  }
  // Registered while the delegate is already in use, so the formatter has to read the defaults at
  // each call. The 0 is raised to 1 for x, and 2.25, exactly halfway, goes to the even digit: 2.2.
  UserDefaults::standard().registerDefaults({{"NumberOfXLabelDigits", 0}});
  EXPECT_EQ(delegate.xValueFormatter().stringFromNumber(2.25), "2.2") << "one fraction digit at least";
}

TEST(ProcessDelegate, EveryCallAnswersAFreshFormatter) {
  TestProcessDelegate delegate;
  // Changing an answered formatter must not reach the next one, or one caller's settings would
  // alter the labels of another.
  NumberFormatter changed = delegate.yValueFormatter();
  changed.setGroupingSeparator(",");
  changed.setMaximumFractionDigits(0);
  EXPECT_EQ(delegate.yValueFormatter().groupingSeparator(), " ");
  // Compared with the current default and not with a fixed number, because the defaults are shared
  // by the process and depend on which tests ran before.
  EXPECT_EQ(delegate.yValueFormatter().maximumFractionDigits(),
            UserDefaults::standard().integerForKey("NumberOfYLabelDigits"));
}

}  // namespace
}  // namespace tessivane
