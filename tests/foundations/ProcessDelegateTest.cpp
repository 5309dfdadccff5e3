// ProcessDelegateProtocol and ProcessAlias: what every program's delegate offers shared code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessReportSink.h"
#include "platform/ops/OperationQueue.h"
#include "platform/settings/UserDefaults.h"
#include "support/foundations/TestProcessDelegate.h"

namespace tessivane {
namespace {

using testing::TestProcessDelegate;

TEST(ProcessDelegate, IsFoundThroughTheAliasWhileInstalled) {
  EXPECT_EQ(ProcessAlias::delegate(), nullptr);
  {
    TestProcessDelegate delegate;
    EXPECT_EQ(ProcessAlias::delegate(), &delegate);
    EXPECT_EQ(&delegate.defaultOperationQueue(), &OperationQueue::defaultQueue());
    EXPECT_EQ(delegate.uriSeparatorString(), "-@@-");
    EXPECT_FALSE(delegate.xmlNameSpaceURI().empty());
    EXPECT_GE(delegate.maximumNumberOfThreads(), 1);
    EXPECT_EQ(delegate.persistentStore(), nullptr) << "no container yet";
    EXPECT_TRUE(delegate.URLForStore().empty());

    Report report;
    report.messageText = "to the delegate";
    processReportSink().report(report);
    ASSERT_EQ(delegate.recordingSink().reports().size(), 1u);
    EXPECT_EQ(delegate.recordingSink().reports()[0].messageText, "to the delegate");
  }
  EXPECT_EQ(ProcessAlias::delegate(), nullptr);
}

TEST(ProcessDelegate, TerminationStaysDisabledUntilEveryActivityHasEnded) {
  TestProcessDelegate delegate;
  delegate.disableSuddenAndAutomaticTermination("Generating a chromatogram");
  delegate.disableSuddenAndAutomaticTermination("Generating a chromatographic map");
  delegate.enableSuddenAndAutomaticTermination("Generating a chromatogram", "Spectrum generation finished");
  EXPECT_EQ(delegate.terminationActivityCounter().activeReasons(),
            std::vector<std::string>{"Generating a chromatographic map"})
      << "the finishing reason ends the activity it began as";
  EXPECT_EQ(delegate.lastTerminationEnablingReason(), "Spectrum generation finished");
  delegate.enableSuddenAndAutomaticTermination("Generating a chromatographic map",
                                               "Chromatographic map generation finished");
  EXPECT_TRUE(delegate.terminationActivityCounter().isIdle());

  EXPECT_FALSE(delegate.isExecutingScriptCommand()) << "no script interface: no script command runs";
  delegate.setExecutingScriptCommand(true);
  EXPECT_TRUE(delegate.isExecutingScriptCommand());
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
  UserDefaults::standard().registerDefaults({{"NumberOfXLabelDigits", 0}});
  EXPECT_EQ(delegate.xValueFormatter().stringFromNumber(2.25), "2.2") << "one fraction digit at least";
}

TEST(ProcessDelegate, EveryCallAnswersAFreshFormatter) {
  TestProcessDelegate delegate;
  NumberFormatter changed = delegate.yValueFormatter();
  changed.setGroupingSeparator(",");
  changed.setMaximumFractionDigits(0);
  EXPECT_EQ(delegate.yValueFormatter().groupingSeparator(), " ");
  EXPECT_EQ(delegate.yValueFormatter().maximumFractionDigits(),
            UserDefaults::standard().integerForKey("NumberOfYLabelDigits"));
}

}  // namespace
}  // namespace tessivane
