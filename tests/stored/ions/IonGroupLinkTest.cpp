// The link actions of ion groups: what they delete and save, the operation they start with its
// IDs and progress display, the refusal of a chromatogram group without the primary chromatogram,
// the errors of failed saves and what the completion tells the user, with the termination and
// script-operation counters balanced on every path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/ops/MainQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/IonGroup.h"
#include "stored/IonVolumeGroup.h"
#include "stored/NormIonGroup.h"
#include "stored/ions/IonQuantification.h"
#include "stored/ions/IonStoreTest.h"
#include "stored/quantification/LinkActionLaunch.h"
#include "stored/runs/RunOperationRegistry.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// Quantifies nothing: reports the count and errors it is given, or is cancelled.
class FakeIonQuantification final : public IonQuantification {
public:
  // The request goes on to the base, whose ID accessors the tests read back, so a test sees which
  // group and chromatograms a link action asked for.
  explicit FakeIonQuantification(IonQuantificationRequest request) : IonQuantification(std::move(request)) {}
  std::int64_t numberOfQuantifiedIons() const override { return quantified; }
  std::int64_t quantified = 0;
  std::vector<Error> failures;
  bool cancelInside = false;

protected:
  void main() override {
    // Errors are added before the cancellation. The tests use one or the other: failures is
    // emptied before cancelInside is set, and cancelInside is off again before failures is
    // refilled, so each report can be traced to one cause.
    for (const Error& error : failures) addError(error);
    if (cancelInside) cancel();
  }
};

// Each test starts with a group that has no chromatogram and no quantities, next to a chromatogram
// group holding primary and other. A test sets the links it needs, since what a link action
// deletes or refuses depends on the links it finds.
class IonGroupLinkTest : public testing::IonStoreTest {
protected:
  void SetUp() override {
    IonStoreTest::SetUp();
    // The link actions get their operation from this factory. It reads failures and cancelInside
    // when an operation is asked for, so a test must set them before it links. made then holds the
    // newest operation; while it is still null, none has been asked for.
    delegate.services().registry<RunOperationRegistry>().registerIonQuantifier([this](IonQuantificationRequest request) {
      made = std::make_shared<FakeIonQuantification>(std::move(request));
      made->quantified = 5;
      made->failures = failures;
      made->cancelInside = cancelInside;
      return made;
    });
    LinkActionLaunch::setProgressDisplayFactory(delegate.services(),
                                                [] { return std::make_shared<RecordingProgressManager>(); });
    group = insert<IonGroup>("IonGroup");
    primary = insert<Chromatogram>("Chromatogram");
    other = insert<Chromatogram>("Chromatogram");
    chromatograms = insert<ChromatogramGroup>("ChromatogramGroup");
    ASSERT_TRUE(chromatograms->mutableChromatograms().insert(primary).has_value());
    ASSERT_TRUE(chromatograms->mutableChromatograms().insert(other).has_value());
  }
  // Makes an empty IonVolumeGroup that joins the group to one chromatogram. It needs no IonVolume,
  // as the tests look for whole groups of quantities with ionVolumeGroupForChromatogram().
  IonVolumeGroup* quantities(Chromatogram* chromatogram) {
    auto* volumes = insert<IonVolumeGroup>("IonVolumeGroup");
    volumes->setIonGroup(group);
    volumes->setChromatogram(chromatogram);
    return volumes;
  }
  // Waits for the completion and answers what it told the user.
  std::vector<Report> completed() {
    // Both conditions are needed: an idle counter does not prove that the user was told, nor a
    // report that the activity has ended. Reports pile up until the sink is cleared, so a test
    // that links again clears it first; an old report would meet the second condition at once and
    // spoil the count.
    EXPECT_TRUE(MainQueue::shared().runUntil(
        [&] { return delegate.terminationActivityCounter().isIdle() && !delegate.recordingSink().reports().empty(); },
        60s));
    EXPECT_TRUE(delegate.scriptOperationCounter().isIdle());
    return delegate.recordingSink().reports();
  }
  // A value the store refuses: the group's flag is required.
  void spoilTheNextSave() {
    ASSERT_TRUE(group->setValueForKey(IonGroup::Keys::objectStoreMember, PropertyValue()).has_value());
  }

  std::shared_ptr<FakeIonQuantification> made;
  std::vector<Error> failures;
  bool cancelInside = false;
  IonGroup* group = nullptr;
  Chromatogram* primary = nullptr;
  Chromatogram* other = nullptr;
  ChromatogramGroup* chromatograms = nullptr;
};

TEST_F(IonGroupLinkTest, LinkingAChromatogramStartsItsQuantification) {
  // The script flag is on just during the call, so the operation completes with it off.
  // completed() checks that the script counter is idle again: the end has to undo what the start
  // counted, whatever the flag says by then.
  delegate.setExecutingScriptCommand(true);
  Expected<std::shared_ptr<IonQuantification>> started = group->linkToChromatogram(primary, false);
  delegate.setExecutingScriptCommand(false);
  ASSERT_TRUE(started.has_value()) << started.error().message();
  ASSERT_EQ(*started, made);
  EXPECT_EQ(made->ionGroupID(), group->objectID());
  EXPECT_EQ(made->chromatogramID(), primary->objectID());
  EXPECT_FALSE(made->chromatogramGroupID().has_value());
  ASSERT_NE(made->progressManager(), nullptr);
  EXPECT_EQ(made->progressManager()->state().messageText, "Quantifying Ions");
  EXPECT_FALSE(context().hasChanges()) << "saved before the operation starts";
  EXPECT_EQ(group->chromatogram(), primary);

  std::vector<Report> reports = completed();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].messageText, "Ion Quantification Completed");
  EXPECT_EQ(reports[0].informativeText, "5 ions quantified.");
  EXPECT_EQ(delegate.lastTerminationEnablingReason(), "Ion quantification finished");
}

TEST_F(IonGroupLinkTest, ChangingThePrimaryChromatogramDropsQuantitiesMeasuredAgainstTheOld) {
  group->setChromatogram(primary);
  group->setChromatogramGroup(chromatograms);
  quantities(primary);
  // other is not the linked chromatogram but a member of the linked chromatogram group, and its
  // quantities have to go with the old link too. third belongs to neither.
  quantities(other);
  auto* third = insert<Chromatogram>("Chromatogram");
  IonVolumeGroup* kept = quantities(third);
  ASSERT_TRUE(group->linkToChromatogram(primary, false).has_value());
  EXPECT_NE(group->ionVolumeGroupForChromatogram(primary), nullptr) << "same chromatogram, nothing deleted";
  completed();
  delegate.recordingSink().clear();

  // Moving from primary to third deletes the quantities of primary and other although the argument
  // is false. The argument decides about quantities that a mere change of link would keep, as the
  // last round shows for third.
  ASSERT_TRUE(group->linkToChromatogram(third, false).has_value());
  EXPECT_EQ(group->ionVolumeGroupForChromatogram(primary), nullptr);
  EXPECT_EQ(group->ionVolumeGroupForChromatogram(other), nullptr);
  EXPECT_EQ(group->ionVolumeGroupForChromatogram(third), kept);
  completed();
  delegate.recordingSink().clear();

  ASSERT_TRUE(group->linkToChromatogram(third, true).has_value());
  EXPECT_EQ(group->ionVolumeGroupForChromatogram(third), nullptr) << "deleting the current quantities";
  completed();
}

TEST_F(IonGroupLinkTest, AChromatogramGroupMustHoldThePrimaryChromatogram) {
  // The group has no primary chromatogram yet, so no chromatogram group can hold it. The refusal
  // is a null operation inside a successful result: a caller must test the pointer as well as
  // has_value().
  Expected<std::shared_ptr<IonQuantification>> refused = group->linkToChromatogramGroup(chromatograms, false);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(*refused, nullptr);
  EXPECT_EQ(made, nullptr);
  // No operation was made, so there is no completion to wait for; running the pending tasks is
  // enough for the warning to arrive.
  MainQueue::shared().runPendingTasks();
  std::vector<Report> reports = delegate.recordingSink().reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].style, ReportStyle::warning);
  EXPECT_EQ(reports[0].messageText, "The ions can not be quantified in this group of linked chromatograms.");
  EXPECT_TRUE(delegate.terminationActivityCounter().isIdle());

  Expected<std::shared_ptr<IonQuantification>> none = group->linkToChromatogram(nullptr, false);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(*none, nullptr);
}

TEST_F(IonGroupLinkTest, LinkingAChromatogramGroupQuantifiesInAllItsMembers) {
  group->setChromatogram(primary);
  quantities(primary);
  quantities(other);
  Expected<std::shared_ptr<IonQuantification>> started = group->linkToChromatogramGroup(chromatograms, true);
  ASSERT_TRUE(started.has_value()) << started.error().message();
  EXPECT_EQ(group->chromatogramGroup(), chromatograms);
  EXPECT_EQ(group->ionVolumeGroupForChromatogram(primary), nullptr);
  EXPECT_EQ(group->ionVolumeGroupForChromatogram(other), nullptr);
  EXPECT_EQ(made->chromatogramGroupID(), chromatograms->objectID());
  EXPECT_EQ(made->chromatogramID(), primary->objectID());
  EXPECT_EQ(completed().at(0).messageText, "Ion Quantification Completed");
}

TEST_F(IonGroupLinkTest, FailedSavesAreErrorsStartNothingAndLeaveTheLinkAsItWas) {
  group->setChromatogram(primary);
  group->setChromatogramGroup(chromatograms);
  IonVolumeGroup* kept = quantities(primary);
  // Saving here makes the link to primary and its quantities the stored state. The value spoilt
  // next is then met by the save inside the link action, before any operation is made.
  ASSERT_TRUE(context().save().has_value());
  spoilTheNextSave();
  Expected<std::shared_ptr<IonQuantification>> chromatogramLink = group->linkToChromatogram(other, true);
  ASSERT_FALSE(chromatogramLink.has_value());
  EXPECT_EQ(chromatogramLink.error().code(), 144);
  EXPECT_EQ(chromatogramLink.error().domain(), "Tessivane_Error");
  EXPECT_TRUE(chromatogramLink.error().message().starts_with(
      "The store could not be saved when preparing the quantification of ions."));
  EXPECT_EQ(group->chromatogram(), primary) << "nothing of the link is left in memory";
  EXPECT_EQ(group->ionVolumeGroupForChromatogram(primary), kept);
  EXPECT_FALSE(kept->isDeleted());

  // Nothing is spoilt again: undoing the failed link has left the empty flag in the group, so this
  // save fails as well, now under 145, the code of the group action. Had the first failure rolled
  // back the whole context, this link would succeed.
  Expected<std::shared_ptr<IonQuantification>> groupLink = group->linkToChromatogramGroup(chromatograms, false);
  ASSERT_FALSE(groupLink.has_value());
  EXPECT_EQ(groupLink.error().code(), 145);
  EXPECT_EQ(made, nullptr);
  EXPECT_TRUE(delegate.terminationActivityCounter().isIdle());
}

TEST_F(IonGroupLinkTest, ACompletionAfterItsContextHasGoneTellsNothing) {
  auto elsewhere = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::mainQueue);
  elsewhere->setPersistentStoreCoordinator(delegate.persistentStoreCoordinator());
  auto* ions = elsewhere->insertNewObject<IonGroup>("IonGroup").value();
  auto* run = elsewhere->insertNewObject<Chromatogram>("Chromatogram").value();
  ASSERT_TRUE(ions->linkToChromatogram(run, false).has_value());
  // The context goes while the completion is still outstanding, before this test has run the main
  // queue. ions and run must not be used from here on.
  elsewhere.reset();
  // completed() would not do here, as it waits for a report and none may come. The counter must
  // reach idle all the same.
  EXPECT_TRUE(MainQueue::shared().runUntil([&] { return delegate.terminationActivityCounter().isIdle(); }, 60s));
  EXPECT_THAT(delegate.recordingSink().reports(), ::testing::IsEmpty());
}

TEST_F(IonGroupLinkTest, TheCompletionReportsErrorsCancellationAndAFailedFinalSave) {
  failures = {Error::io("spectrum 12 cannot be read")};
  ASSERT_TRUE(group->linkToChromatogram(primary, false).has_value());
  std::vector<Report> reports = completed();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].informativeText.find("spectrum 12 cannot be read"), std::string::npos);
  delegate.recordingSink().clear();

  failures.clear();
  cancelInside = true;
  ASSERT_TRUE(group->linkToChromatogram(primary, false).has_value());
  reports = completed();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].messageText, "The ion quantification was cancelled.");
  delegate.recordingSink().clear();

  // A normalisation group presents errors as one, under code 94, and tells no summary.
  cancelInside = false;
  failures = {Error::io("spectrum 12 cannot be read")};
  // The ion group above put the error's text into the informative text of its report; here the
  // report carries the error itself. With a second error the message changes to the several form,
  // while the code stays 94 and there is still one report.
  auto* norms = insert<NormIonGroup>("NormIonGroup");
  ASSERT_TRUE(norms->linkToChromatogram(primary, false).has_value());
  reports = completed();
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_TRUE(reports[0].error.has_value());
  EXPECT_EQ(reports[0].error->code(), 94);
  EXPECT_TRUE(reports[0].error->message().starts_with("Error when quantifying ions"));
  delegate.recordingSink().clear();
  failures.push_back(Error::io("spectrum 13 cannot be read"));
  ASSERT_TRUE(norms->linkToChromatogram(primary, false).has_value());
  reports = completed();
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_TRUE(reports[0].error.has_value());
  EXPECT_EQ(reports[0].error->code(), 94);
  EXPECT_TRUE(reports[0].error->message().starts_with("Several errors occurred when quantifying ions"));
  delegate.recordingSink().clear();

  failures.clear();
  ASSERT_TRUE(group->linkToChromatogram(primary, false).has_value());
  // The save before the start has succeeded by the time the link returns, so the spoilt value
  // meets the save at completion. Spoiled any earlier, the link itself would fail, as with code
  // 144 above.
  spoilTheNextSave();
  // completed() is content with one report, but two are due: the failed save first, then the
  // summary, which is still told because the quantification itself succeeded.
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return delegate.recordingSink().reports().size() >= 2; }, 60s));
  reports = delegate.recordingSink().reports();
  EXPECT_EQ(reports[0].style, ReportStyle::critical);
  ASSERT_TRUE(reports[0].error.has_value());
  EXPECT_EQ(reports[0].error->code(), 94);
  EXPECT_EQ(reports[1].messageText, "Ion Quantification Completed");
  EXPECT_TRUE(MainQueue::shared().runUntil([&] { return delegate.terminationActivityCounter().isIdle(); }, 60s));
}

}  // namespace
}  // namespace tessivane
