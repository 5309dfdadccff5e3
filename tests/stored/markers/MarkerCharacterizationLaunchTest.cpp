// The launch of a marker group's characterisation: which chromatograms qualify, the settings the
// operation gets, the time width asked before anything is deleted or started, what the completion
// tells the user, and failed saves reported, with the termination and script counters balanced.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/ops/MainQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/markers/ChromatographicTimeWidthEntry.h"
#include "stored/markers/MarkerMultipleSelectionChromatogramOperation.h"
#include "stored/markers/MarkerStoreTest.h"
#include "stored/quantification/LinkActionLaunch.h"
#include "stored/runs/RunOperationRegistry.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// Characterises nothing: reports the count and errors it is given, or is cancelled.
class FakeMarkerCharacterization final : public MarkerMultipleSelectionChromatogramOperation {
public:
  // The base class takes the request, so the ids, flag and width the tests read back from the
  // operation come from the launch itself.
  explicit FakeMarkerCharacterization(MarkerCharacterizationRequest request)
      : MarkerMultipleSelectionChromatogramOperation(std::move(request)) {}
  // The completion prints this number as its count of characterisations done, so the 4 set in
  // SetUp shows up as "4 marker characterisations done."
  std::int64_t numberOfCharacterizedMarkers() const override { return characterized; }
  std::int64_t characterized = 0;
  std::vector<Error> failures;
  // Cancels from within main(), that is after the operation has started, unlike a cancelled width
  // prompt, where main() is not reached.
  bool cancelInside = false;

protected:
  // Errors are added before the cancellation, so a test that sets both would have an operation
  // that is cancelled and also carries errors.
  void main() override {
    for (const Error& error : failures) addError(error);
    if (cancelInside) cancel();
  }
};

// Fixture with a group of two markers and two saved chromatograms, one that qualifies and one that
// does not. The operation, the progress display and the width prompt are replaced, so a test
// decides what the operation reports and when the user answers.
class MarkerCharacterizationLaunchTest : public testing::MarkerStoreTest {
protected:
  void SetUp() override {
    MarkerStoreTest::SetUp();
    // The maker copies failures and cancelInside when the operation is made, so a test has to set
    // them before it calls characterizeMarkersInChromatograms. Each launch that gets this far
    // replaces made.
    delegate_.services().registry<RunOperationRegistry>().registerMarkerCharacterizer([this](MarkerCharacterizationRequest request) {
      made = std::make_shared<FakeMarkerCharacterization>(std::move(request));
      made->characterized = 4;
      made->failures = failures;
      made->cancelInside = cancelInside;
      return made;
    });
    LinkActionLaunch::setProgressDisplayFactory(delegate_.services(),
                                                [] { return std::make_shared<RecordingProgressManager>(); });
    // The answer is stored instead of given at once. This lets a test look at the state between
    // question and answer, or spoil the store there. If nothing was asked, asked stays empty.
    ChromatographicTimeWidthEntry::setPrompt(
        delegate_.services(),
        [this](const ChromatographicTimeWidthRequest& request, ChromatographicTimeWidthEntry::Answer answer) {
          asked = request;
          pendingAnswer = std::move(answer);
        });
    group = insert<MolecularMarkerGroup>("MolecularMarkerGroup");
    marker = newMarker(group, "M");
    // Two markers in the group give the "2 molecular markers" of the completion texts.
    newMarker(group, "N");
    parallel = newChromatogram("AIF");
    parallel->setParallelFragmentation(true);
    // One selection is the case that starts without a question. Tests that need the prompt add a
    // second one at 500.
    newSelection(parallel, 400);
    plain = newChromatogram("DDA");
    plain->setParallelFragmentation(false);
    save();
  }
  ChromatogramSpectrum* correlationSpectrum(Chromatogram* run) {
    auto* spectrum = insert<ChromatogramSpectrum>("ChromatogramSpectrum");
    spectrum->setChromatogramNative(run);
    // Links the spectrum to both marker and run, which makes it one of the results a new launch
    // deletes.
    marker->setCorrelationSpectrumForChromatogram(spectrum, run);
    return spectrum;
  }
  // Waits for the completion and answers what it told the user.
  std::vector<Report> completed() {
    // Both conditions are needed: the counter is also idle before a launch, and a report may come
    // while the termination is still held back. Reports of an earlier launch would satisfy the
    // second condition, so tests clear the sink between launches.
    EXPECT_TRUE(MainQueue::shared().runUntil(
        [&] { return delegate_.terminationActivityCounter().isIdle() && !delegate_.recordingSink().reports().empty(); },
        60s));
    EXPECT_TRUE(delegate_.scriptOperationCounter().isIdle());
    return delegate_.recordingSink().reports();
  }
  // A value the store refuses: the group's flag is required.
  void spoilTheNextSave() {
    // The empty value stays in the group until a test sets the flag again, so further saves fail
    // as well, not just the next one.
    ASSERT_TRUE(group->setValueForKey(MolecularMarkerGroup::Keys::objectStoreMember, PropertyValue()).has_value());
  }

  // The operation made last; null shows that a launch gave up before making one.
  std::shared_ptr<FakeMarkerCharacterization> made;
  std::vector<Error> failures;
  bool cancelInside = false;
  std::optional<ChromatographicTimeWidthRequest> asked;
  // Belongs to the latest prompt. It may be called only after a launch that asked, since an empty
  // function cannot be called.
  ChromatographicTimeWidthEntry::Answer pendingAnswer;
  MolecularMarkerGroup* group = nullptr;
  MolecularMarker* marker = nullptr;
  Chromatogram* parallel = nullptr;
  Chromatogram* plain = nullptr;
};

TEST_F(MarkerCharacterizationLaunchTest, OnlyParallelFragmentationChromatogramsQualify) {
  EXPECT_EQ(group->characterizeMarkersInChromatograms({}, false), nullptr);
  EXPECT_TRUE(delegate_.recordingSink().reports().empty()) << "an empty collection says nothing";

  // A collection that holds chromatograms, none of which qualifies, is reported to the user, while
  // the empty collection above is passed over in silence.
  EXPECT_EQ(group->characterizeMarkersInChromatograms({plain}, true), nullptr);
  EXPECT_EQ(made, nullptr);
  std::vector<Report> reports = delegate_.recordingSink().reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].messageText, "No Marker Characterisation initiated.");
  EXPECT_EQ(reports[0].informativeText, "No chromatogram acquired in \"All Ion Fragmentation\" mode found.");
}

TEST_F(MarkerCharacterizationLaunchTest, ASingleSelectionStartsAtOnceWithTheDefaults) {
  // Attached to the run that does not qualify, to show that the deletion covers the group's
  // spectra and not just those of the chromatograms to be characterised.
  ChromatogramSpectrum* elsewhere = correlationSpectrum(plain);
  // The script flag is on just for the launch. completed() then checks that the script counter is
  // idle again although the command has ended by that time.
  delegate_.setExecutingScriptCommand(true);
  std::shared_ptr<MarkerMultipleSelectionChromatogramOperation> started =
      group->characterizeMarkersInChromatograms({parallel, plain, parallel}, true);
  delegate_.setExecutingScriptCommand(false);
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(started, made);
  EXPECT_FALSE(asked.has_value());
  // The launch was given parallel twice and plain once; one id is left, so duplicates and runs
  // that do not qualify are dropped.
  EXPECT_EQ(made->chromatogramIDs(), std::vector<ManagedObjectID>{parallel->objectID()});
  EXPECT_EQ(made->markerGroupID(), group->objectID());
  EXPECT_TRUE(made->useEnvironmentToQualifyChromatographicPeak());
  // With no question asked the width is 0.0, which stands for the full width.
  EXPECT_EQ(made->precursorTimeWidth(), 0.0);
  ASSERT_NE(made->progressManager(), nullptr);
  EXPECT_EQ(made->progressManager()->state().messageText, "Characterizing Molecular Markers");
  EXPECT_TRUE(elsewhere->isDeleted()) << "the spectra of chromatograms that do not qualify go too";
  EXPECT_EQ(group->chromatograms(), std::vector<Chromatogram*>{parallel});
  // The launch has saved the deleted spectrum and the new chromatogram link before the operation
  // reports anything.
  EXPECT_FALSE(context().hasChanges());

  std::vector<Report> reports = completed();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].messageText, "Characterization of Molecular Markers completed.");
  // The 2 is the number of markers in the group, the 4 comes from the fake operation. With a
  // single chromatogram the text does not mention how many there were.
  EXPECT_EQ(reports[0].informativeText, "2 molecular markers characterized.\r4 marker characterisations done.");
  EXPECT_EQ(delegate_.lastTerminationEnablingReason(), "Molecular Marker characterisation completed.");
}

TEST_F(MarkerCharacterizationLaunchTest, SeveralSelectionsAskForTheTimeWidthFirst) {
  // With the selection from SetUp this makes two for parallel, which is what brings up the prompt.
  // The second chromatogram has none.
  newSelection(parallel, 500);
  Chromatogram* second = newChromatogram("AIF 2");
  second->setParallelFragmentation(true);
  ChromatogramSpectrum* spectrum = correlationSpectrum(parallel);
  save();

  // Cancelled: nothing deleted, nothing added, nothing started.
  std::shared_ptr<MarkerMultipleSelectionChromatogramOperation> cancelled =
      group->characterizeMarkersInChromatograms({parallel, second}, true);
  // The operation is returned while the question is still open, so a result that is not null does
  // not mean that it has started.
  ASSERT_NE(cancelled, nullptr);
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(asked->presetValue, 0.0);
  EXPECT_TRUE(asked->toolTip.starts_with("Enter the size of the time window sourrounding"));
  EXPECT_FALSE(asked->asOwnWindow);
  // The launch with a single selection passes the same second argument and gets true here, so the
  // flag does not follow from that argument alone.
  EXPECT_FALSE(made->useEnvironmentToQualifyChromatographicPeak());
  // A number comes along with the refusal, to show that the confirmation decides and the number is
  // then ignored.
  pendingAnswer({false, 2.5});
  EXPECT_FALSE(spectrum->isDeleted());
  EXPECT_TRUE(group->chromatograms().empty());
  // Runs whatever the launch may have queued, so the checks below would notice an operation that
  // started in spite of the refusal.
  MainQueue::shared().runPendingTasks();
  EXPECT_TRUE(delegate_.recordingSink().reports().empty());
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());

  // Confirmed with 2.5.
  ASSERT_NE(group->characterizeMarkersInChromatograms({parallel, second}, true), nullptr);
  EXPECT_FALSE(spectrum->isDeleted()) << "not before the answer";
  // The answer does the rest of the launch directly: width, deletion and links are checked without
  // running the main queue first.
  pendingAnswer({true, 2.5});
  EXPECT_EQ(made->precursorTimeWidth(), 2.5);
  EXPECT_TRUE(spectrum->isDeleted());
  EXPECT_EQ(group->chromatograms().size(), 2u);
  EXPECT_EQ(completed().at(0).informativeText,
            "2 molecular markers characterized in 2 chromatograms.\r4 marker characterisations done.");
  delegate_.recordingSink().clear();

  // Confirmed without a number, or with one that is no width: the full width.
  for (std::optional<double> entered : {std::optional<double>(), std::optional<double>(-1.0)}) {
    ASSERT_NE(group->characterizeMarkersInChromatograms({parallel}, false), nullptr);
    pendingAnswer({true, entered});
    EXPECT_EQ(made->precursorTimeWidth(), 0.0);
    completed();
    delegate_.recordingSink().clear();
  }
}

TEST_F(MarkerCharacterizationLaunchTest, TheCompletionReportsErrorsAndCancellation) {
  failures = {Error::io("spectrum 12 cannot be read"), Error::io("spectrum 13 cannot be read")};
  ASSERT_NE(group->characterizeMarkersInChromatograms({parallel}, false), nullptr);
  std::vector<Report> reports = completed();
  ASSERT_EQ(reports.size(), 1u);
  // With two errors the text changes to "Several errors occurred" but quotes the first one;
  // ends_with shows that the second is not appended.
  EXPECT_TRUE(reports[0].informativeText.ends_with("\rSeveral errors occurred: spectrum 12 cannot be read"));
  delegate_.recordingSink().clear();

  failures = {Error::io("spectrum 12 cannot be read")};
  ASSERT_NE(group->characterizeMarkersInChromatograms({parallel}, false), nullptr);
  EXPECT_TRUE(completed().at(0).informativeText.ends_with("\rAn error occurred: spectrum 12 cannot be read"));
  delegate_.recordingSink().clear();

  // Without this the maker would hand the error of the previous launch to the cancelled operation
  // as well.
  failures.clear();
  cancelInside = true;
  ASSERT_NE(group->characterizeMarkersInChromatograms({parallel}, false), nullptr);
  reports = completed();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].messageText, "The characterisation of Molecular Markers was cancelled.");
}

TEST_F(MarkerCharacterizationLaunchTest, FailedSavesAreReported) {
  spoilTheNextSave();
  // With one selection there is no prompt, so the failed save ends the launch before an operation
  // is made, and null is returned.
  EXPECT_EQ(group->characterizeMarkersInChromatograms({parallel}, false), nullptr);
  EXPECT_EQ(made, nullptr);
  std::vector<Report> reports = delegate_.recordingSink().reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].style, ReportStyle::warning);
  EXPECT_EQ(reports[0].messageText, "Error when preparing the detection of Molecular Markers.");
  delegate_.recordingSink().clear();

  // The save of the launch step, after the width was confirmed, is reported too; nothing starts.
  ASSERT_TRUE(group->setValueForKey(MolecularMarkerGroup::Keys::objectStoreMember, PropertyValue(false)).has_value());
  newSelection(parallel, 500);
  save();
  ASSERT_NE(group->characterizeMarkersInChromatograms({parallel}, false), nullptr);
  // Spoiled after the launch has returned, so its preparation has already succeeded and it is the
  // save behind the answer that fails.
  spoilTheNextSave();
  pendingAnswer({true, 1.0});
  reports = delegate_.recordingSink().reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].messageText, "Error when preparing the detection of Molecular Markers.");
  MainQueue::shared().runPendingTasks();
  // An operation exists this time, as it was made before the question, but it has not run.
  EXPECT_FALSE(made->isFinished());
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());
  delegate_.recordingSink().clear();

  // The final save of the completion: error 86 in the summary.
  ASSERT_TRUE(group->setValueForKey(MolecularMarkerGroup::Keys::objectStoreMember, PropertyValue(false)).has_value());
  ASSERT_NE(group->characterizeMarkersInChromatograms({parallel}, false), nullptr);
  pendingAnswer({true, 1.0});
  // The answer's own save has succeeded by now, and the completion is waited for in completed(),
  // so the bad value meets the final save.
  spoilTheNextSave();
  reports = completed();
  ASSERT_EQ(reports.size(), 1u);
  // The operation itself adds no error here, so the one in the summary comes from the save.
  EXPECT_NE(reports[0].informativeText.find(
                "\rAn error occurred: The store could not be saved after characterisation of a Marker Group in chromatograms."),
            std::string::npos);
}

}  // namespace
}  // namespace tessivane
