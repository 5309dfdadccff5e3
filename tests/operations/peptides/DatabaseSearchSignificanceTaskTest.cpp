// The significance of a search judged by its decoy search: the walk's stops, the report's lines and
// numbers, and the task on stored searches with the display it reports to.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/settings/UserDefaults.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "support/stored/RunStoreTest.h"
#include "operations/peptides/DatabaseSearchSignificanceDisplay.h"
#include "operations/peptides/DatabaseSearchSignificanceTask.h"

namespace tessivane {
namespace {

using Walk = DatabaseSearchSignificanceTask::SignificanceWalk;

// Table of walks over scores listed from high to low. In each row the level is either the decoy
// score at which the walk ended or 0, which both rows with an empty list give.
TEST(DatabaseSearchSignificanceWalkTest, StopsWhereTheDecoysPassedExceedTheRate) {
  struct Case {
    const char* name;
    std::vector<float> targets;
    std::vector<float> decoys;
    float rate;
    float level;
    std::int64_t includedTargets;
    std::int64_t includedDecoys;
  };
  // The first and fourth rows differ only in rate: at 0.01 the walk ends at decoy 35 with targets
  // 50 and 40 included, while at 0.5 it goes on to 25, taking in target 30 and one decoy. In the
  // second row both targets count although they lie below the level of 60, so the count is not
  // simply the targets above the level.
  const std::vector<Case> cases = {
      {"stops at the first decoy below two targets", {50, 40, 30, 20}, {35, 25}, 0.01f, 35, 2, 0},
      {"a best decoy above every target stops at once", {50, 40}, {60, 10}, 0.01f, 60, 2, 0},
      {"one decoy below one target never stops", {50}, {30}, 0.01f, 30, 1, 1},
      {"a generous rate passes the first decoy", {50, 40, 30, 20}, {35, 25}, 0.5f, 25, 3, 1},
      {"a target equal to the decoy is passed but not included", {50, 40, 30}, {40}, 0.01f, 40, 1, 0},
      {"no decoys", {50, 40}, {}, 0.01f, 0, 2, 0},
      {"no targets", {}, {35}, 0.01f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Walk walk = DatabaseSearchSignificanceTask::walk(c.targets, c.decoys, c.rate);
    EXPECT_EQ(walk.level, c.level) << c.name;
    EXPECT_EQ(walk.includedTargets, c.includedTargets) << c.name;
    EXPECT_EQ(walk.includedDecoys, c.includedDecoys) << c.name;
  }
}

// Pins the exact text: lines end in a carriage return alone, 42.456 is rounded to 42.46, and the
// rate 0.05 is printed as a percentage that keeps one fraction digit, 5.0%.
TEST(DatabaseSearchSignificanceWalkTest, ReportsEachLineWithCarriageReturnsAndTwoFractionDigitsAtMost) {
  EXPECT_EQ(DatabaseSearchSignificanceTask::reportText(4, 2, 0.05f, Walk{42.456f, 3, 1}),
            "Number of identified peptides: 4\rNumber of decoy peptides: 2\r\r"
            "Allowed false positive rate: 5.0%\rCalculated score significance level: 42.46\r"
            "Number of included identified peptides: 3\rNumber of included false peptides: 1\r");
  // A default walk prints its level as 0.0, so a whole number still shows one fraction digit.
  EXPECT_NE(DatabaseSearchSignificanceTask::reportText(0, 0, 0.01f, Walk{})
                .find("rate: 1.0%\rCalculated score "
                      "significance level: 0.0\r"),
            std::string::npos);
}

class RecordingSignificanceDisplay final : public DatabaseSearchSignificanceDisplay {
public:
  // Appends instead of overwriting, so the tests can count the reports as well as read them.
  void showSignificanceCalculationResult(const AttributedText& text) override { shown.push_back(text); }
  std::vector<AttributedText> shown;
};

class DatabaseSearchSignificanceTaskTest : public testing::RunStoreTest {
protected:
  void SetUp() override {
    RunStoreTest::SetUp();
    // The task reads its rate from the standard defaults, which outlive the fixture; TearDown
    // therefore removes the key again.
    ASSERT_TRUE(UserDefaults::standard().setObject(DatabaseSearchSignificanceTask::falsePositiveRateKey, Value(0.01)));
    task.setDisplayController(display);
  }
  void TearDown() override {
    (void)UserDefaults::standard().removeObjectForKey(DatabaseSearchSignificanceTask::falsePositiveRateKey);
  }

  // Inserts the identifications in the order given, without sorting or saving them, so any
  // ordering by score has to come from the task.
  DatabaseSearchResult* newSearch(const std::vector<double>& scores) {
    auto* result = *context().insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
    for (double score : scores) {
      auto* identification = *context().insertNewObject<PeptideID>("PeptideID");
      identification->setScore(score);
      identification->setDatabaseSearchResult(result);
    }
    return result;
  }

  std::shared_ptr<RecordingSignificanceDisplay> display = std::make_shared<RecordingSignificanceDisplay>();
  DatabaseSearchSignificanceTask task;
};

TEST_F(DatabaseSearchSignificanceTaskTest, WalksTheStoredSearchesInScoreOrderAndShowsTheReport) {
  // The same scores as the first row of the walk table, but shuffled, so level 35 with two targets
  // and no decoy comes out only if the task sorts both searches from high to low.
  task.setRealDatabaseSearchResult(newSearch({30, 50, 20, 40}));
  task.setDecoyDatabaseSearchResult(newSearch({25, 35}));
  task.calculateSignificance();

  EXPECT_FLOAT_EQ(task.falsePositiveRate(), 0.01f);
  ASSERT_EQ(display->shown.size(), 1u);
  EXPECT_EQ(display->shown[0], task.significanceCalculationResult());
  EXPECT_EQ(display->shown[0].string(),
            "Number of identified peptides: 4\rNumber of decoy peptides: 2\r\r"
            "Allowed false positive rate: 1.0%\rCalculated score significance level: 35.0\r"
            "Number of included identified peptides: 2\rNumber of included false peptides: 0\r");
  // A single run means that one set of attributes covers the whole report.
  ASSERT_EQ(display->shown[0].runs().size(), 1u);
  const TextAttributes& look = display->shown[0].runs()[0].attributes;
  EXPECT_TRUE(look.fontFamily.empty()) << "the system font";
  EXPECT_EQ(look.fontSize, 11.0);
  EXPECT_FALSE(look.color.has_value()) << "the text colour";
}

TEST_F(DatabaseSearchSignificanceTaskTest, ASearchWithoutIdentificationsOrAGoneSearchStillReports) {
  task.setRealDatabaseSearchResult(newSearch({50, 40}));
  // An empty decoy search and, after the deletion below, no decoy search at all must give the same
  // report: level 0.0 with both targets included.
  DatabaseSearchResult* decoy = newSearch({});
  task.setDecoyDatabaseSearchResult(decoy);
  task.calculateSignificance();
  ASSERT_TRUE(context().deleteObject(decoy).has_value());
  // The task must not hand out the deleted object: its getter gives null from here on, and the
  // second calculation has to cope with that.
  EXPECT_EQ(task.decoyDatabaseSearchResult(), nullptr);
  task.calculateSignificance();

  ASSERT_EQ(display->shown.size(), 2u);
  for (const AttributedText& shown : display->shown)
    EXPECT_NE(shown.string().find("Number of decoy peptides: 0\r\rAllowed false positive rate: 1.0%\r"
                                  "Calculated score significance level: 0.0\r"
                                  "Number of included identified peptides: 2\rNumber of included false peptides: 0"),
              std::string::npos)
        << shown.string();
}

}  // namespace
}  // namespace tessivane
