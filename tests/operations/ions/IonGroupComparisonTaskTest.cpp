// The comparison of two ion groups: the tolerance edges of the walk, compare ions shared by several
// reference ions, the text of the unmatched ions, and the warning without both groups.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/settings/UserDefaults.h"
#include "stored/IonGroup.h"
#include "support/stored/RunStoreTest.h"
#include "operations/ions/IonGroupComparisonDisplay.h"
#include "operations/ions/IonGroupComparisonTask.h"

namespace tessivane {
namespace {

// Makes small ion sets from plain m/z and time pairs and compares them in two ways. The walk tests
// call the static functions of the task directly on the sets, with the tolerances as arguments.
// The task tests put the same tolerances into the user defaults, set two stored ion groups, and
// read the text from a display that records what it is shown. Warnings do not reach the display
// but the report sink of the test delegate.
struct IonAt {
  double mz;
  double time;
};

// The ions share charge 2, so the sets differ in m/z and time alone.
ChromatographicIonSet ionsAt(const std::vector<IonAt>& positions) {
  ChromatographicIonSet ions;
  for (const IonAt& position : positions) ions.push_back(std::make_shared<ChromatographicIon>(position.mz, 2, position.time));
  return ions;
}

std::vector<double> mzValuesOf(const ChromatographicIonSet& ions) {
  std::vector<double> values;
  for (const auto& ion : ions) values.push_back(ion->mz());
  return values;
}

class RecordingComparisonDisplay final : public IonGroupComparisonDisplay {
public:
  void showIonGroupComparisonResult(const AttributedText& text) override { shown.push_back(text); }
  std::vector<AttributedText> shown;
};

// Tolerances that binary fractions hold exactly, so that the edges are exact.
constexpr double mzTolerance = 0.125;
constexpr double timeTolerance = 0.5;

TEST(IonGroupComparisonWalkTest, CountsTheLowerTimeEdgeButNeitherTheUpperNorTheMzEdges) {
  const ChromatographicIonSet reference = ionsAt({{500.0, 10.0}});
  struct Case {
    const char* name;
    IonAt compare;
    bool matched;
  };
  const std::vector<Case> cases = {
      {"same place", {500.0, 10.0}, true},
      {"at t - dt", {500.0, 9.5}, true},
      {"at t + dt", {500.0, 10.5}, false},
      {"below t - dt", {500.0, 9.49}, false},
      {"at m + dm", {500.125, 10.0}, false},
      {"at m - dm", {499.875, 10.0}, false},
      {"just inside m + dm", {500.12, 10.2}, true},
  };
  for (const Case& c : cases) {
    const ChromatographicIonSet unmatched =
        IonGroupComparisonTask::ionsWithoutCounterpart(reference, ionsAt({c.compare}), mzTolerance, timeTolerance);
    EXPECT_EQ(unmatched.empty(), c.matched) << c.name;
  }
}

// The windows of the first part start at 9.5 and 19.5, past the compare ion at 1.0, whose equal
// m/z of 600.0 does not help. In the second part two ions lie 0.05 from 500.0 and match; the third
// is 0.3 away, more than 0.125.
TEST(IonGroupComparisonWalkTest, AnEarlyLastCompareIonNeverCountsAndOneCompareIonMatchesSeveral) {
  // The cursor stops at the last compare ion, which lies before every window.
  EXPECT_EQ(mzValuesOf(IonGroupComparisonTask::ionsWithoutCounterpart(ionsAt({{500.0, 10.0}, {600.0, 20.0}}),
                                                                      ionsAt({{600.0, 1.0}}), mzTolerance,
                                                                      timeTolerance)),
            (std::vector<double>{500.0, 600.0}));
  // Two reference ions near one compare ion are both matched; a third, farther in m/z, is not.
  EXPECT_EQ(mzValuesOf(IonGroupComparisonTask::ionsWithoutCounterpart(
                ionsAt({{500.05, 10.1}, {499.95, 9.9}, {500.3, 10.0}}), ionsAt({{500.0, 10.0}}), mzTolerance,
                timeTolerance)),
            (std::vector<double>{500.3}));
}

TEST(IonGroupComparisonWalkTest, WalksBothGroupsInTimeOrderAndListsTheUnmatchedInThatOrder) {
  // Out of order on purpose: by time the reference reads 300, 400, 450 and 650 together at 12.0,
  // 700, 800. Of these 400, 650 and 800 find a partner, the last one 0.1 m/z and 0.2 min away.
  const ChromatographicIonSet reference =
      ionsAt({{700.0, 30.0}, {400.0, 5.0}, {650.0, 12.0}, {450.0, 12.0}, {800.0, 40.0}, {300.0, 1.0}});
  const ChromatographicIonSet compare = ionsAt({{800.1, 39.8}, {400.0, 5.4}, {650.0, 12.2}, {710.0, 30.0}});
  EXPECT_EQ(mzValuesOf(IonGroupComparisonTask::ionsWithoutCounterpart(reference, compare, mzTolerance, timeTolerance)),
            (std::vector<double>{300.0, 450.0, 700.0}));
  // 650 stands before 450 in the input and both elute at 12.0, so this order shows that equal
  // times are sorted by m/z.
  EXPECT_EQ(mzValuesOf(IonGroupComparisonTask::ionsWithoutCounterpart(reference, {}, mzTolerance, timeTolerance)),
            (std::vector<double>{300.0, 400.0, 450.0, 650.0, 700.0, 800.0}));
  EXPECT_TRUE(IonGroupComparisonTask::ionsWithoutCounterpart({}, compare, mzTolerance, timeTolerance).empty());
}

TEST(IonGroupComparisonWalkTest, WritesMzThenTimeInTheXValueFormat) {
  // The m/z is rounded to three decimals with a space between thousands, the time to two. Trailing
  // zeros go, but one decimal stays, as in 500.0 and 7.0, and a carriage return ends the line.
  EXPECT_EQ(IonGroupComparisonTask::differentialLine(ChromatographicIon(1234.5678, 2, 12.3456)), "1 234.568\t12.35\r");
  EXPECT_EQ(IonGroupComparisonTask::differentialLine(ChromatographicIon(500.0, 2, 7.0)), "500.0\t7.0\r");
}

class IonGroupComparisonTaskTest : public testing::RunStoreTest {
protected:
  void SetUp() override {
    RunStoreTest::SetUp();
    // The task is not given tolerances by a setter; it finds them under these keys, so they must
    // be stored before a comparison.
    ASSERT_TRUE(UserDefaults::standard().setObject(IonGroupComparisonTask::mzToleranceKey, Value(mzTolerance)));
    ASSERT_TRUE(UserDefaults::standard().setObject(IonGroupComparisonTask::timeToleranceKey, Value(timeTolerance)));
    task.setDisplayController(display);
  }
  // The standard defaults are shared by the whole process, so the keys are removed again and later
  // tests do not inherit these tolerances.
  void TearDown() override {
    (void)UserDefaults::standard().removeObjectForKey(IonGroupComparisonTask::mzToleranceKey);
    (void)UserDefaults::standard().removeObjectForKey(IonGroupComparisonTask::timeToleranceKey);
  }

  // The group belongs to the context, and the pointer stays usable as long as the object is not
  // deleted there. It is not saved, as the task is given the object itself.
  IonGroup* newGroup(const std::vector<IonAt>& positions) {
    auto* group = *context().insertNewObject<IonGroup>("IonGroup");
    group->setIonSet(ionsAt(positions));
    return group;
  }

  std::shared_ptr<RecordingComparisonDisplay> display = std::make_shared<RecordingComparisonDisplay>();
  IonGroupComparisonTask task;
};

TEST_F(IonGroupComparisonTaskTest, ShowsTheUnmatchedReferenceIonsOnTheDisplay) {
  // 500.0 at 7.0 has its partner at 500.1 and 7.2, within 0.125 and 0.5. The two others remain and
  // come out by time, 3.0 before 12.35, not in the order given here.
  task.setReferenceIonGroup(newGroup({{1234.5678, 12.3456}, {500.0, 7.0}, {600.0, 3.0}}));
  task.setCompareIonGroup(newGroup({{500.1, 7.2}}));
  task.compareIonGroups();
  ASSERT_EQ(display->shown.size(), 1u);
  EXPECT_EQ(display->shown[0].string(), "600.0\t3.0\r1 234.568\t12.35\r");
  EXPECT_EQ(task.ionDifferentialText(), display->shown[0]);
  EXPECT_TRUE(delegate_.recordingSink().reports().empty());
}

TEST_F(IonGroupComparisonTaskTest, AnEmptyCompareGroupListsEveryReferenceIon) {
  task.setReferenceIonGroup(newGroup({{500.0, 7.0}, {400.0, 2.0}}));
  // An empty group is still a group: the comparison takes place and lists the reference ions,
  // unlike the missing group of the next test.
  task.setCompareIonGroup(newGroup({}));
  task.compareIonGroups();
  ASSERT_EQ(display->shown.size(), 1u);
  EXPECT_EQ(display->shown[0].string(), "400.0\t2.0\r500.0\t7.0\r");
}

// Compares twice, first with no compare group set and then with one that was deleted after it was
// set. Both end in the same warning, hence two reports, and the reference group stays set
// throughout.
TEST_F(IonGroupComparisonTaskTest, WarnsWithoutBothGroupsAndShowsNothing) {
  IonGroup* reference = newGroup({{500.0, 7.0}});
  task.setReferenceIonGroup(reference);
  task.compareIonGroups();
  IonGroup* compare = newGroup({});
  task.setCompareIonGroup(compare);
  ASSERT_TRUE(context().deleteObject(compare).has_value());
  task.compareIonGroups();  // a deleted group reads as missing

  EXPECT_TRUE(display->shown.empty());
  const std::vector<Report> reports = delegate_.recordingSink().reports();
  ASSERT_EQ(reports.size(), 2u);
  for (const Report& report : reports) {
    EXPECT_EQ(report.style, ReportStyle::warning);
    EXPECT_EQ(report.messageText, IonGroupComparisonTask::missingGroupsMessage);
    EXPECT_EQ(report.informativeText, IonGroupComparisonTask::missingGroupsInformation);
  }
  EXPECT_EQ(task.referenceIonGroup(), reference);
  EXPECT_EQ(task.compareIonGroup(), nullptr);
}

}  // namespace
}  // namespace tessivane
