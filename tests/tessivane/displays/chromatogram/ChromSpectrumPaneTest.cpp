// Tests of the chromatogram pane: its structure (drop types, assistant rows, menu, tool tip), the
// stored traces, the reconstructed traces under their tint with a reconstruction that hands over
// its points late, is cancelled, fails or outlives the pane, the chromatogram sheet's range, and
// the time bands of linked spectra with their wiring.
#include <gtest/gtest.h>

#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/ReportSink.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/extraction/ExtractionDisplayBlocks.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/DerivedSpectrumPath.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/displays/ErrorCodes.h"
#include "tessivane/displays/chromatogram/ChromSpectrumReconstruction.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramLinkWiring.h"
#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"
#include "tessivane/displays/chromatogram/ChromatogramTimeMarkers.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLabels.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWorld.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/MutableDrawElementSet.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

// Keeps a copy of each report in the order of arrival, so a test can count the reports and read
// their errors after the call that caused them.
class RecordingSink final : public ReportSink {
public:
  void report(const Report& report) override { reports.push_back(report); }
  std::vector<Report> reports;
};

// An operation that stands for a running reconstruction: never queued, finished only by cancel.
class HeldOperation final : public Operation {
protected:
  void main() override {}
};

// A reconstruction that was started but is left to the test: it keeps the blocks.
struct HeldReconstruction {
  TraceReconstructionRequest request;
  ChromatogramDisplayBlock display;
  // The operation passed to the starter: the caller's own where one was given, so a test can
  // compare the pointers. It runs only when the test calls complete().
  std::shared_ptr<Operation> completion;
  // The same object that the starter returned to the pane, so a cancel by the pane can be seen
  // here through isCancelled().
  std::shared_ptr<HeldOperation> operation;
  // Hands the points over from another thread, as the operation does.
  void handOverFromAnotherThread(std::vector<double> times, std::vector<double> intensities) const {
    // The lambda refers to this function's parameters, which stay valid because the join comes
    // before the return. After the join the display block has returned too, so whatever it put on
    // the main queue is already there when the test next runs that queue.
    std::thread worker([this, &times, &intensities] { display("massChromatogram-50050", times, intensities, 0.02); });
    worker.join();
  }
  // Runs the completion on the main queue, as the stored layer does after the error report.
  void complete() const {
    // Adding the operation does not run it: the queue has to be driven from here until it is
    // finished. The limit of ten seconds turns a completion that never ends into a failed
    // expectation instead of a hanging test.
    mustSucceed(MainQueue::shared().addOperation(completion));
    EXPECT_TRUE(MainQueue::shared().runUntil([this] { return completion->isFinished(); }, std::chrono::seconds(10)));
  }
};

// Queues an empty block behind the work already waiting and drives the main queue until that block
// is finished. Work that still waits for another operation does not hold the marker back: the test
// of the caller's operation relies on this to look at the pane while its end is pending.
void runMainQueue() {
  auto marker = std::make_shared<BlockOperation>([] {});
  mustSucceed(MainQueue::shared().addOperation(marker));
  EXPECT_TRUE(MainQueue::shared().runUntil([&marker] { return marker->isFinished(); }, std::chrono::seconds(10)));
}

// Reads the tint from the background colour of the front selection layer. A colour that yields no
// components falls back to the alpha of a default ColorComponents.
double tintAlpha(const ChromSpectrum_Display& pane) {
  return pane.layers().viewOfFrontSelection()->backgroundColor().components().value_or(ColorComponents{}).alpha;
}

// Finds the set that holds the link bands among the managed elements of the info view. The result
// is null both when nothing is stored under the key and when the stored drawable is not a
// MutableDrawElementSet.
std::shared_ptr<MutableDrawElementSet> bandsOf(Spectrum_DisplayManager& manager) {
  auto& groups = manager.infoDisplayManager().view()->managedDrawElements();
  const auto found = groups.find(ChromatogramTimeMarkers::linkRepresentationKey);
  if (found == groups.end()) return nullptr;
  return std::dynamic_pointer_cast<MutableDrawElementSet>(std::get<std::shared_ptr<Drawable>>(found->second));
}

// The data rectangle of a link's band; the zero rectangle without one.
QRectF bandOf(const Link& link) {
  // Only the link's first element is looked at, which is enough as long as a link draws a single
  // band. Tests recognise the case without a band by isNull() on the result.
  if (link.drawElements() == nullptr || link.drawElements()->count() == 0) return {};
  const auto* element = dynamic_cast<const DrawElement*>(link.drawElements()->drawElements().front().get());
  return element != nullptr ? std::get<BezierPath>(element->graphic()).path.boundingRect() : QRectF();
}

// Sets up real panes on synthetic runs but replaces the start of a reconstruction. Each start
// lands in held_, and the test then decides when points arrive, from which thread, and when the
// completion runs. That makes late, cancelled and failed reconstructions repeatable without
// waiting for real work.
class ChromSpectrumPaneTest : public SpectrumDisplayWorld {
protected:
  void SetUp() override {
    SpectrumDisplayWorld::SetUp();
    // The registrations come before any pane is made: the pane kind lets the nib name in paneOf()
    // yield a ChromSpectrum_Display, and the link wiring lets registerForLink() draw the time
    // bands.
    registerChromatogramSpectrumPane(PaneKindRegistry::shared());
    registerChromatogramLinkWiring(LinkWiring::shared());
    // The expected time ranges depend on this width. A time point of 10.0 gives the range from 7.5
    // with length 5.0; a time point of 2.0 would start at -0.5, so it starts at 0.0 and keeps the
    // length 5.0.
    ASSERT_TRUE(UserDefaults::standard().setObject("widthOfChromatogram", 5.0));
  }
  void TearDown() override {
    // The panes hold a pointer to sink_ and a starter that uses this fixture. Left to the
    // destructor, sink_ and held_ would go before panes_, because members are destroyed in reverse
    // order of declaration.
    panes_.clear();
    SpectrumDisplayWorld::TearDown();
  }

  SyntheticRun run(std::size_t spectra = 60, bool parallelFragmentation = false) {
    SyntheticRunSpec spec;
    spec.startTimes = evenStartTimes(spectra, 1.0, 0.5);
    // Both flags go together, so a run made with the default arguments has no fragment spectra.
    // The tests that expect a fragment trace to be refused depend on that.
    spec.fragmentSpectra = parallelFragmentation;
    spec.parallelFragmentation = parallelFragmentation;
    Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
    EXPECT_TRUE(built.has_value()) << built.error().description();
    return *built;
  }

  // A shown chromatogram pane of trace whose reconstructions are held for the test.
  ChromSpectrum_Display& paneOf(SpectrumSingle* trace) {
    auto manager = makeManager<Spectrum_DisplayManager>(
        paneEnvironment, std::string(Spectrum_DisplayManager::chromSpectrumViewNib), trace);
    manager->setDeviceWidth(600);
    // This shared pointer keeps the manager, and with it the returned pane, alive. A test that
    // clears panes_ must not use the reference from paneOf() afterwards.
    panes_.push_back(manager);
    auto* pane = dynamic_cast<ChromSpectrum_Display*>(manager->view());
    EXPECT_NE(pane, nullptr) << "the nib ChromSpectrumView makes a chromatogram pane";
    pane->resize(600, 300);
    pane->show();
    pane->setReportSink(&sink_);
    pane->reconstruction().setReconstructionStarter([this](Chromatogram&, TraceReconstructionRequest request,
                                          ChromatogramDisplayBlock display,
                                          std::shared_ptr<Operation> completion) -> std::shared_ptr<Operation> {
      // A null result tells the pane that nothing was started. The request and both blocks are
      // dropped, so no points and no completion can follow from here.
      if (failStarts_) return nullptr;
      auto operation = std::make_shared<HeldOperation>();
      // The operation is copied, not moved, because it is returned as well: the pane and the test
      // must share one object for a cancel to be visible.
      held_.push_back(HeldReconstruction{std::move(request), std::move(display), std::move(completion), operation});
      return operation;
    });
    return *pane;
  }

  // Owns the managers of the chromatogram panes and also those of the spectrum panes that the link
  // tests add.
  std::vector<std::shared_ptr<Spectrum_DisplayManager>> panes_;
  // In the order of the starts, so held_[0] is the first reconstruction of a test and an unchanged
  // size shows that a call started nothing.
  std::vector<HeldReconstruction> held_;
  RecordingSink sink_;
  // While true, the starter returns null and records nothing; it is read at each start, so a test
  // can switch it between two calls on the same pane.
  bool failStarts_ = false;
};

TEST_F(ChromSpectrumPaneTest, TheStructureThePaneChangesOnTheSpectrumPane) {
  const SyntheticRun built = run(10);
  ChromSpectrum_Display& pane = paneOf(totalIonChromatogram(*built.run));
  EXPECT_EQ(pane.spectrumDisplayManager().xAxisDisplayManager().axisLabel(), "Time [min]");

  // The drop types: seventeen, none of the spectrum pane's own.
  ASSERT_EQ(pane.registeredDropTypes().size(), 17u);
  EXPECT_EQ(pane.registeredDropTypes().front(), pasteboardType("ChromatogramLinkage"));
  EXPECT_EQ(pane.registeredDropTypes().back(), pasteboardType("PrecursorListGroup"));
  for (const QString& type : pane.registeredDropTypes()) EXPECT_NE(type, pasteboardType("LabelFragmentIons"));

  // The assistant rows: the spectrum pane's, then sixteen of the chromatogram pane.
  const std::vector<AssistantEntry> rows = pane.generateAssistantInfoText();
  // Guards the iterator arithmetic below, which steps back sixteen rows from the end.
  ASSERT_GE(rows.size(), 16u);
  // The name of the option key is asked from ModifierMap, so the expected texts follow the name in
  // use instead of fixing one.
  const std::string option = ModifierMap::keyNameOfOption().toStdString();
  const std::vector<AssistantEntry> own(rows.end() - 16, rows.end());
  EXPECT_EQ(own[0].region, "Chromatogram");
  EXPECT_EQ(own[0].infoText, "Generates a spectrum");
  // A position of 0 means that the text begins with these words; what follows them is left open.
  EXPECT_EQ(own[3].infoText.find("Measures within the chromatogram or\nif displaying"), 0u) << own[3].infoText;
  EXPECT_EQ(own[6].action, option + "+\u2192, " + option + "+\u2190");
  EXPECT_EQ(own[10].infoText, "Zooms the chromatogram about the pointer") << "the pinch, for a mouse";
  EXPECT_EQ(own[11].region, "x-Axis region");
  EXPECT_EQ(own[14].action, option + " Double click");
  EXPECT_EQ(own[15].region, "Label");
  // The seventeenth row from the end is the last one before the pane's own sixteen.
  EXPECT_EQ(rows[rows.size() - 17].region, "Label") << "the spectrum pane's rows come first";

  // The menu: six items of the pane, then the pane framework's.
  QMenu* menu = pane.contextMenu();
  ASSERT_NE(menu, nullptr);
  QStringList titles;
  // Separators are written as "-", so one comparison covers the order of the items as well as the
  // place where the pane's part of the menu ends.
  for (QAction* action : menu->actions()) titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
  EXPECT_EQ(titles.mid(0, 7), (QStringList{"Full Range", "Label Peaks", "Remove Labels", "Spectrum...",
                                           "Show Normalization", "Reset Norm-Protein", "-"}));
  EXPECT_FALSE(titles.contains("Chromatogram...")) << titles.join(",").toStdString();
  EXPECT_TRUE(titles.contains("Delete"));

  // The tool tip: none while the messages are off, the region's text over the curve when on.
  const QPoint curve = pane.layers().viewOfSpectrum()->geometry().center();
  const QPoint xAxis = pane.layers().viewOfXAxis()->geometry().center();
  ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", false));
  EXPECT_TRUE(pane.toolTipAt(curve).isEmpty());
  EXPECT_TRUE(pane.toolTipAt(xAxis).isEmpty());
  // The setting changes while the same pane is shown, so toolTipAt() has to follow the current
  // value and cannot rely on one read when the pane was made.
  ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", true));
  EXPECT_EQ(pane.toolTipAt(curve).toStdString(), PaneGeometry::infoTextForRegion("Chromatogram"));
  EXPECT_EQ(pane.toolTipAt(xAxis).toStdString(), PaneGeometry::infoTextForRegion("x-Axis"));

  // The quantity transmitter is the owner's; none at first.
  EXPECT_FALSE(pane.quantityTransmitter());
  float heard = 0.0F;
  pane.setQuantityTransmitter([&heard](float quantity, double, double) { heard = quantity; });
  pane.quantityTransmitter()(12.5F, 1.0, 2.0);
  // An exact comparison is right here because 12.5 has an exact float representation.
  EXPECT_EQ(heard, 12.5F);
}

TEST_F(ChromSpectrumPaneTest, AnOptionDraggedLabelOffersItsFirstNumberAsTheTime) {
  const SyntheticRun built = run(10);
  SpectrumSingle* trace = totalIonChromatogram(*built.run);
  ChromSpectrum_Display& pane = paneOf(trace);
  EXPECT_EQ(pane.labelPaneKind(), SpectrumLabelPane::chromatogramSpectrum);
  const auto* timed = dynamic_cast<const Spectrum*>(trace);
  ASSERT_NE(timed, nullptr);
  // The bounds pass through float before they are averaged, because the label point is compared
  // exactly and the expected middle must carry the same rounding.
  const double middle = (static_cast<double>(static_cast<float>(timed->startX2().value_or(0.0))) +
                         static_cast<double>(static_cast<float>(timed->endX2().value_or(0.0)))) * 0.5;
  // The first number of the text, 12.5, becomes the time and the second, 300, the intensity. The x
  // position is not taken from the text: it is the middle of the trace's m/z range.
  EXPECT_EQ(pane.labels().labelDataPointOfText("t 12.5\nI 300"), (LabelDataPoint{middle, 300.0, 12.5}));
}

TEST_F(ChromSpectrumPaneTest, StoredTracesOfThePanesRunOrOfAGivenOne) {
  const SyntheticRun plain = run(10);
  const SyntheticRun parallel = run(10, true);
  // The pane begins with the null chromatogram, so the first case has to replace the trace to
  // pass.
  ChromSpectrum_Display& pane = paneOf(nullChromatogram(*plain.run));
  struct Case {
    void (ChromSpectrumReconstruction::*method)(Chromatogram*);
    // Null asks for the run of the trace shown at that moment, which an earlier case may have
    // changed.
    Chromatogram* argument;
    const char* selectionInfo;  // of the trace shown after; nullptr: the trace before stays
  };
  // The order matters, since each case starts from the trace the one before left. The third finds
  // no fragment trace in the plain run and changes nothing. The fourth names the parallel run, so
  // the fifth, with a null argument, finds its trace there. The last goes back to the plain run by
  // naming it.
  const std::vector<Case> cases{
      {&ChromSpectrumReconstruction::displayTotalIonChromatogramWithChromatogram, nullptr, "total ion chromatogram"},
      {&ChromSpectrumReconstruction::displayBasePeakChromatogramWithChromatogram, nullptr, "base peak chromatogram"},
      {&ChromSpectrumReconstruction::displayTotalIonFragmentChromatogramWithChromatogram, nullptr,
       nullptr},  // no parallel fragmentation
      {&ChromSpectrumReconstruction::displayTotalIonFragmentChromatogramWithChromatogram, parallel.run,
       "total ion fragment chromatogram"},
      {&ChromSpectrumReconstruction::displayBasePeakFragmentChromatogramWithChromatogram, nullptr,
       "base peak fragment chromatogram"},
      {&ChromSpectrumReconstruction::displayTotalIonChromatogramWithChromatogram, plain.run, "total ion chromatogram"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SpectrumSingle* before = pane.spectrumDisplayManager().spectrum();
    (pane.reconstruction().*c.method)(c.argument);
    ChromatogramSpectrum* shown = pane.shownTrace();
    ASSERT_NE(shown, nullptr);
    if (c.selectionInfo == nullptr) {
      EXPECT_EQ(shown, before) << "case " << i;
      continue;
    }
    EXPECT_NE(shown, before) << "case " << i;
    EXPECT_EQ(shown->selectionInfo(), c.selectionInfo) << "case " << i;
    // The pane's run is read after the call, so for a null argument this checks that the new trace
    // belongs to the run the pane now reports.
    EXPECT_EQ(shown->chromatogram(), c.argument != nullptr ? c.argument : pane.chromatogram()) << "case " << i;
  }
  // The empty trace of the run keeps the time range shown.
  pane.spectrumDisplayManager().drawSpectrumFromXToX(3.0, 6.0);
  // The range is taken as the pane reports it, before the trace is exchanged, so the comparison
  // does not depend on how the pane fits the 3.0 to 6.0 it was asked for.
  const Rect shownRange = pane.spectrumDisplayManager().displayedDataBounds();
  pane.displayNullSpectrum();
  EXPECT_EQ(pane.shownTrace()->selectionInfo(), "null chromatogram");
  EXPECT_DOUBLE_EQ(pane.spectrumDisplayManager().displayedDataBounds().x, shownRange.x);
}

TEST_F(ChromSpectrumPaneTest, AReconstructionFillsANewEmptyTraceUnderATintThatAlwaysEnds) {
  const SyntheticRun built = run();
  ChromatogramSpectrum* tic = totalIonChromatogram(*built.run);
  ChromSpectrum_Display& pane = paneOf(tic);

  // The bounds are given in reverse on purpose. The request gets them in order, as the window from
  // 500.0 with length 1.0, while the trace keeps startX2 501.0 and endX2 500.0 as passed.
  pane.displayChromatogramFromXToX(501.0, 500.0, 2.0);
  ASSERT_EQ(held_.size(), 1u);
  ChromatogramSpectrum* trace = pane.shownTrace();
  ASSERT_NE(trace, nullptr);
  EXPECT_NE(trace, tic) << "a reconstruction shows a new empty trace at once";
  EXPECT_GT(tintAlpha(pane), 0.0);
  EXPECT_TRUE(pane.isReconstructing());
  // Half the width before 2.0 would be -0.5; the start is held at 0.0 and the length is not
  // shortened.
  EXPECT_EQ(held_[0].request.timeRange, (Interval{0.0, 5.0})) << "time 2.0 and width 5.0";
  ASSERT_EQ(held_[0].request.windows.size(), 1u);
  EXPECT_EQ(held_[0].request.windows[0].mzInterval, (Interval{500.0, 1.0}));
  EXPECT_FALSE(held_[0].request.fragment);
  EXPECT_EQ(trace->startX2(), 501.0);
  EXPECT_EQ(trace->endX2(), 500.0);
  EXPECT_EQ(trace->startX(), 0.0);
  EXPECT_EQ(trace->endX(), 5.0);
  EXPECT_EQ(trace->selectionInfo(), "500.50\u00b10.50");
  EXPECT_EQ(trace->chromatogram(), built.run);
  // The manager keeps the running operation, which is what a later reconstruction needs in order
  // to cancel it.
  EXPECT_EQ(pane.spectrumDisplayManager().reconstructionOperation(), held_[0].operation);

  // The points come late, from the operation's thread, and go into the trace made for them.
  held_[0].handOverFromAnotherThread({0.5, 1.0, 1.5, 2.0, 2.5}, {0.0, 10.0, 40.0, 10.0, 0.0});
  // Compares with the five points handed over rather than with zero, so the test does not fix how
  // many points a trace has before its data arrive.
  EXPECT_TRUE(trace->dataArray().size() != 5u) << "the points wait for the main queue";
  runMainQueue();
  ASSERT_EQ(trace->dataArray().size(), 5u);
  // The name handed over with the points ends up in the trace's data file name. Only the end of
  // the path is compared, which leaves the folder open, and a missing path fails.
  EXPECT_TRUE(
      trace->dataFileRelativePath().value_or("").ends_with(derivedDataFileName("massChromatogram-50050", *trace)));
  EXPECT_TRUE(pane.isReconstructing()) << "the tint stays until the completion";
  held_[0].complete();
  EXPECT_FALSE(pane.isReconstructing());
  EXPECT_EQ(tintAlpha(pane), 0.0);
}

TEST_F(ChromSpectrumPaneTest, ANewerReconstructionCancelsTheOlderWhoseLateResultsAreDropped) {
  const SyntheticRun built = run();
  ChromSpectrum_Display& pane = paneOf(totalIonChromatogram(*built.run));
  pane.displayChromatogramFromXToX(500.0, 501.0, std::nullopt);
  ChromatogramSpectrum* first = pane.shownTrace();
  // Only the length of the range is checked here: without a time point the width setting plays no
  // part.
  EXPECT_EQ(held_[0].request.timeRange.length, built.run->timeSpan().length + 0.5)
      << "no time point: the run, 0.5 longer";
  pane.displayChromatogramFromXRanges({{600.0, 1.0}}, std::nullopt);  // several windows cancel too
  ASSERT_EQ(held_.size(), 2u);
  EXPECT_TRUE(held_[0].operation->isCancelled());
  ChromatogramSpectrum* second = pane.shownTrace();
  EXPECT_NE(first, second);

  // The older result has five points and the newer one below has six, so the size of the second
  // trace tells which of them it received.
  held_[0].handOverFromAnotherThread({1.0, 2.0, 3.0, 4.0, 5.0}, {5.0, 5.0, 5.0, 5.0, 5.0});
  runMainQueue();
  EXPECT_NE(second->dataArray().size(), 5u) << "an older result never overwrites a newer one";
  // The second reconstruction is still held at this point. The tint is not counted per
  // reconstruction: the first completion to run ends it.
  held_[0].complete();
  EXPECT_FALSE(pane.isReconstructing()) << "the cancelled one's completion ends the tint";

  // The newer points must still reach their trace although the tint has already ended.
  held_[1].handOverFromAnotherThread({1.0, 2.0, 3.0, 4.0, 5.0, 6.0}, {1.0, 2.0, 3.0, 2.0, 1.0, 0.0});
  runMainQueue();
  EXPECT_EQ(second->dataArray().size(), 6u);
  held_[1].complete();
}

TEST_F(ChromSpectrumPaneTest, TheCallersOperationRunsBeforeThePanesEndAndAFailedStartEndsTheTint) {
  const SyntheticRun built = run();
  ChromSpectrum_Display& pane = paneOf(totalIonChromatogram(*built.run));
  bool tintedWhenCallerRan = false;
  // The block notes the state of the pane at the moment it runs. Finding the pane still
  // reconstructing proves that the caller's operation comes before the pane's end.
  auto callers = std::make_shared<BlockOperation>(
      [&pane, &tintedWhenCallerRan] { tintedWhenCallerRan = pane.isReconstructing(); });
  pane.displayChromatogramFromXToX(500.0, 501.0, 30.0, callers);
  ASSERT_EQ(held_.size(), 1u);
  EXPECT_EQ(held_[0].completion, callers) << "the caller's operation is handed to the reconstruction";
  runMainQueue();
  EXPECT_TRUE(pane.isReconstructing()) << "the pane's end waits for the caller's operation";
  held_[0].complete();
  // complete() returns once the caller's operation is finished, and the pane's end only becomes
  // due after that, so the queue has to run once more.
  runMainQueue();
  EXPECT_TRUE(tintedWhenCallerRan);
  EXPECT_FALSE(pane.isReconstructing());

  failStarts_ = true;
  pane.displayChromatogramFromXToX(500.0, 501.0, std::nullopt);
  // Even a failed start leaves the tint on when the call returns. It is taken away through the
  // main queue, so code that looks at the pane directly after the call still sees it as
  // reconstructing.
  EXPECT_TRUE(pane.isReconstructing());
  runMainQueue();
  EXPECT_FALSE(pane.isReconstructing()) << "nothing started: the tint ends at once";
}

TEST_F(ChromSpectrumPaneTest, ATraceWithoutRunStartsNothingButTheCallersOperationRuns) {
  // This trace is stored on its own, without a chromatogram, so the pane has no run from which to
  // reconstruct.
  auto& orphan = storedSpectrum<ChromatogramSpectrum>("ChromatogramSpectrum", {{1.0, 0.0}, {2.0, 5.0}, {3.0, 0.0}});
  ChromSpectrum_Display& pane = paneOf(&orphan);
  ASSERT_EQ(pane.chromatogram(), nullptr);
  bool ran = false;
  // A caller may wait for its operation, so it has to run even when there is nothing to
  // reconstruct. The flag is read only after the main queue has run, which leaves open whether it
  // runs at once or from the queue.
  pane.displayChromatogramFromXToX(500.0, 501.0, 2.0, std::make_shared<BlockOperation>([&ran] { ran = true; }));
  pane.displayChromatogramFromXRanges({{500.0, 1.0}}, std::nullopt);
  pane.reconstruction().displayTotalIonChromatogramWithChromatogram(nullptr);
  pane.displayNullSpectrum();
  EXPECT_TRUE(held_.empty());
  EXPECT_FALSE(pane.isReconstructing()) << "no tint without a run";
  EXPECT_EQ(pane.shownTrace(), &orphan);
  runMainQueue();
  EXPECT_TRUE(ran);
}

TEST_F(ChromSpectrumPaneTest, AReconstructionThatOutlivesItsPaneIsHarmless) {
  const SyntheticRun built = run();
  ChromSpectrum_Display& pane = paneOf(totalIonChromatogram(*built.run));
  pane.displayChromatogramFromXToX(500.0, 501.0, std::nullopt);
  ASSERT_EQ(held_.size(), 1u);
  // From here on the pane reference must not be used. The blocks kept in held_ live on, so both
  // the display block and the completion have to cope with a pane that is gone.
  panes_.clear();
  QApplication::processEvents();
  held_[0].handOverFromAnotherThread({1.0, 2.0, 3.0, 4.0, 5.0}, {1.0, 1.0, 1.0, 1.0, 1.0});
  runMainQueue();
  // Nothing about the pane can be checked any more: the test passes if the points and the
  // completion run through to their end.
  held_[0].complete();
}

TEST_F(ChromSpectrumPaneTest, SeveralWindowsAreSortedAndBadWindowListsChangeNothing) {
  const SyntheticRun built = run();
  ChromSpectrum_Display& pane = paneOf(totalIonChromatogram(*built.run));
  ChromatogramSpectrum* before = pane.shownTrace();
  pane.displayChromatogramFromXRanges({}, std::nullopt);
  // A window of length 0.0 and one whose location is not a number are both unusable, so this list
  // counts as empty.
  pane.displayChromatogramFromXRanges({{400.0, 0.0}, {std::nan(""), 1.0}}, std::nullopt);
  EXPECT_EQ(pane.shownTrace(), before) << "an empty list (or one of unusable windows) changes nothing";
  EXPECT_TRUE(held_.empty());

  // The window at 450.0 has no length and is dropped, and the other two are sorted. The trace then
  // reaches from 400.0 to 550.0 + 1.0 = 551.0 and its name counts two locations. The given time
  // interval is passed on unchanged, without regard to the width setting.
  pane.displayChromatogramFromXRanges({{550.0, 1.0}, {400.0, 1.0}, {450.0, 0.0}}, Interval{10.0, 4.0});
  ASSERT_EQ(held_.size(), 1u);
  ChromatogramSpectrum* trace = pane.shownTrace();
  EXPECT_EQ(trace->selectionInfo(), "400.50\u00b10.50; 550.50\u00b10.50");
  EXPECT_EQ(trace->startX2(), 400.0);
  EXPECT_EQ(trace->endX2(), 551.0);
  EXPECT_EQ(trace->spectrumName(), "2 location(s) chrom.");
  EXPECT_EQ(held_[0].request.timeRange, (Interval{10.0, 4.0}));
  ASSERT_EQ(held_[0].request.windows.size(), 2u);
  // Windows given without an intensity carry the weight 1.0.
  EXPECT_EQ(held_[0].request.windows[0].relativeIntensity, 1.0);

  pane.displayFragmentChromatogramFromXRanges({{300.0, 1.0}}, std::nullopt, nullptr);
  EXPECT_EQ(held_.size(), 1u) << "a run without fragment spectra makes no fragment trace";
}

TEST_F(ChromSpectrumPaneTest, PeptideWindowsComeFromItsModelAndItsErrorsAreShown) {
  const SyntheticRun built = run();
  ChromSpectrum_Display& pane = paneOf(totalIonChromatogram(*built.run));
  ChromatogramSpectrum* before = pane.shownTrace();
  // A charge of 0 is treated as not given and returns silently, unlike the negative charge below,
  // which reaches the model and is reported as an error.
  pane.reconstruction().displayPeptideChromatogramWithChromatogram(built.run, 1500.0, 0, 0.0, std::nullopt);
  pane.reconstruction().displayPeptideChromatogramWithChromatogram(built.run, std::nullopt, 2, 0.0, std::nullopt);
  pane.reconstruction().displayPeptideChromatogramWithChromatogram(nullptr, 1500.0, 2, 0.0, std::nullopt);
  EXPECT_EQ(pane.shownTrace(), before) << "no charge, no mass or no run: nothing";
  EXPECT_TRUE(sink_.reports.empty());

  pane.reconstruction().displayPeptideChromatogramWithChromatogram(built.run, 1500.0, -2, 0.0, std::nullopt);
  EXPECT_EQ(pane.shownTrace(), before) << "a model error keeps the former trace";
  ASSERT_EQ(sink_.reports.size(), 1u);
  ASSERT_TRUE(sink_.reports[0].error.has_value());
  EXPECT_EQ(sink_.reports[0].error->code(), DisplaysErrorCodes::code("peptideChromatogramNotShown"));
  // The number is pinned next to the name, so a change to the table of codes that moves this error
  // is noticed.
  EXPECT_EQ(sink_.reports[0].error->code(), 103);
  EXPECT_TRUE(held_.empty());

  pane.reconstruction().displayPeptideChromatogramWithChromatogram(built.run, 1500.0, 2, 0.0, 10.0);
  ASSERT_EQ(held_.size(), 1u);
  // The number of isotope windows is the model's decision. The test reads it from the request and
  // builds the expected name from it; it insists only on at least two, so that the first and last
  // window differ.
  const std::size_t isotopes = held_[0].request.windows.size();
  ASSERT_GE(isotopes, 2u);
  ChromatogramSpectrum* trace = pane.shownTrace();
  EXPECT_EQ(trace->spectrumName(), "Peptide Chrom. Charge: 2, " + std::to_string(isotopes) + " Isotopes");
  EXPECT_EQ(trace->startX2(), held_[0].request.windows.front().mzInterval.location);
  EXPECT_NEAR(trace->endX2().value_or(0.0), held_[0].request.windows.back().mzInterval.end(), 1e-9);
  // The time point 10.0 with the width 5.0 gives the range from 10.0 - 2.5 = 7.5.
  EXPECT_EQ(held_[0].request.timeRange, (Interval{7.5, 5.0}));
}

TEST_F(ChromSpectrumPaneTest, TheSheetsRangeWithAnEmptyTraceOfItsOwn) {
  const SyntheticRun built = run();
  ChromSpectrum_Display& pane = paneOf(totalIonChromatogram(*built.run));
  QWidget sheet;
  auto* lower = new QLineEdit(&sheet);
  auto* upper = new QLineEdit(&sheet);
  auto* peak = new QLineEdit(&sheet);
  lower->setProperty("tag", ChromSpectrum_Display::lowerMzFieldTag);
  upper->setProperty("tag", ChromSpectrum_Display::upperMzFieldTag);
  peak->setProperty("tag", ChromSpectrum_Display::peakMzFieldTag);
  // The first m/z value of the run's spectrum model is the lower bound used when the field gives
  // none.
  const double g = built.run->spectrumModel()->xForIndex(0);
  struct Case {
    const char* lower;
    const char* upper;
    double from;
    double to;
  };
  // An empty or unreadable lower field falls back to g. An upper bound that is missing, unreadable
  // or below the lower one becomes the lower bound plus 0.1, so 500 with 450 gives 500.0 to 500.1.
  // The text "nan" is included because number parsers can accept it as a value.
  const std::vector<Case> cases{{"", "", g, g + 0.1}, {"500", "450", 500.0, 500.1}, {"text", "nan", g, g + 0.1}};
  std::vector<std::string> files;
  for (const Case& c : cases) {
    lower->setText(c.lower);
    upper->setText(c.upper);
    const std::size_t started = held_.size();
    pane.reconstruction().displayChromatogramFromPanelWithChromatogram(built.run, sheet);
    ASSERT_EQ(held_.size(), started + 1) << c.lower << " " << c.upper;
    const Interval window = held_.back().request.windows.front().mzInterval;
    EXPECT_NEAR(window.location, c.from, 1e-9);
    EXPECT_NEAR(window.end(), c.to, 1e-9);
  }
  // The shared chromatogram sheet: its fields by tag, "OK" starts the trace, "Cancel" nothing.
  pane.reconstruction().displayChromatogramPanel(built.run, false);
  // The call that asks for the sheet returns while the sheet is still open, so the test can fill
  // in the fields and close it itself.
  QDialog* asked = SheetQueue::forWindow(&pane).currentSheet();
  ASSERT_NE(asked, nullptr);
  qobject_cast<QLineEdit*>(findByTag(asked, ChromSpectrum_Display::lowerMzFieldTag))->setText("600");
  qobject_cast<QLineEdit*>(findByTag(asked, ChromSpectrum_Display::upperMzFieldTag))->setText("600.5");
  asked->accept();
  // The reconstruction starts within accept(): the count has risen by one without the main queue
  // being run.
  ASSERT_EQ(held_.size(), cases.size() + 1);
  EXPECT_EQ(held_.back().request.windows.front().mzInterval, (Interval{600.0, 0.5}));
  pane.reconstruction().displayChromatogramPanel(built.run, false);
  ASSERT_NE(SheetQueue::forWindow(&pane).currentSheet(), nullptr);
  // The count below stays where "OK" left it, so a cancelled sheet starts nothing.
  SheetQueue::forWindow(&pane).currentSheet()->reject();
  EXPECT_EQ(held_.size(), cases.size() + 1);

  // A run without spectra makes no trace; the pane keeps what it shows.
  SyntheticRunSpec empty;
  // A default specification has no start times, which gives a valid run without a single spectrum.
  Expected<SyntheticRun> without = buildSyntheticRun(context(), library(), empty);
  ASSERT_TRUE(without.has_value());
  ChromatogramSpectrum* before = pane.shownTrace();
  pane.reconstruction().displayChromatogramFromPanelWithChromatogram(without->run, sheet);
  EXPECT_EQ(pane.shownTrace(), before);
  // The fragment form needs exactly one precursor: a run without any keeps the empty trace.
  pane.reconstruction().displayFragmentChromatogramFromPanelWithChromatogram(built.run, sheet);
  // Only the starts are counted here, since the trace shown may have changed to the empty one.
  EXPECT_EQ(held_.size(), cases.size() + 1);
}

TEST_F(ChromSpectrumPaneTest, LinkedSpectraShowAsTimeBandsOfAtLeastThreePoints) {
  const SyntheticRun built = run();
  ChromSpectrum_Display& pane = paneOf(totalIonChromatogram(*built.run));
  Spectrum_DisplayManager& chromatogram = pane.spectrumDisplayManager();
  chromatogram.drawSpectrumFromXToX(0.0, 30.0);
  // The width of three view points in units of time: the shown 30.0 divided by the view's width,
  // times three. A view 600 points wide would give 0.15.
  const double threePoints = 3.0 * 30.0 / chromatogram.infoDisplayManager().view()->width();
  auto spectrumPane = [this](Spectrum* spectrum) {
    // The link is given only a raw pointer to the manager, so panes_ has to keep the manager alive
    // for the rest of the test.
    panes_.push_back(makeManager<Spectrum_DisplayManager>(
        paneEnvironment, std::string(Spectrum_DisplayManager::spectrumViewNib), spectrum));
    return panes_.back();
  };

  // Registration draws the band of each time marker kind.
  struct Case {
    LinkKind kind;
    std::size_t spectrum;
  };
  const std::vector<Case> cases{
      {LinkKind::ChromSpec, 10}, {LinkKind::PrecursorChrom, 20}, {LinkKind::ChromFragSpec, 30}};
  std::vector<std::shared_ptr<Link>> links;
  for (const Case& c : cases) {
    links.push_back(Link::make(spectrumPane(built.spectra[c.spectrum]).get(), &chromatogram));
    ASSERT_TRUE(links.back()->registerForLink(LinkKinds::value(c.kind), true));
    const QRectF band = bandOf(*links.back());
    // On a recorded spectrum startX2() is its time, whereas on a chromatogram trace it is a bound
    // of the m/z window.
    const double time = *built.spectra[c.spectrum]->startX2();
    EXPECT_NEAR(band.center().x(), time, 1e-9) << "a single instant gives a band centred on it";
    EXPECT_NEAR(band.width(), threePoints, 1e-6);
    EXPECT_NEAR(band.bottom() - band.top(), chromatogram.displayedDataBounds().height, 1e-6)
        << "over the shown intensities";
  }
  ASSERT_NE(bandsOf(chromatogram), nullptr);
  EXPECT_EQ(bandsOf(chromatogram)->count(), 3u);

  // The same spectrum again changes nothing; another one moves the band.
  Link& chromSpec = *links[0];
  // Holding the element keeps its address from being used again, so the pointer comparisons below
  // really tell an old band from a new one.
  const std::shared_ptr<Drawable> drawn = chromSpec.drawElements()->drawElements().front();
  pane.drawLinkMarkerForSpectrum(*built.spectra[10], chromSpec);
  EXPECT_EQ(chromSpec.drawElements()->drawElements().front(), drawn);
  // A band is replaced, not added to: the link gets a new element at the new time and the old one
  // has to leave the shared set, otherwise the count would rise to four.
  pane.drawLinkMarkerForSpectrum(*built.spectra[12], chromSpec);
  EXPECT_NEAR(bandOf(chromSpec).center().x(), *built.spectra[12]->startX2(), 1e-9);
  EXPECT_EQ(bandsOf(chromatogram)->count(), 3u) << "the old band of the link is gone";
  EXPECT_EQ(bandsOf(chromatogram)->member(drawn.get()), nullptr);
  // A spectrum pane reaches the band through the chromatogram pane's manager (its arrow walk, a sum).
  chromatogram.drawLinkMarkerForSpectrum(*built.spectra[14], chromSpec);
  EXPECT_NEAR(bandOf(chromSpec).center().x(), *built.spectra[14]->startX2(), 1e-9);

  // Only the first link of a kind gets its band from a redraw.
  auto second = Link::make(spectrumPane(built.spectra[40]).get(), &chromatogram);
  // This registration redraws the bands of its kind. The first link returns from spectrum 14,
  // where the call above had moved it, to spectrum 10, which its own pane shows, and the second
  // link stays without a band.
  ASSERT_TRUE(second->registerForLink(LinkKinds::value(LinkKind::ChromSpec), true));
  EXPECT_TRUE(bandOf(*second).isNull());
  EXPECT_NEAR(bandOf(chromSpec).center().x(), *built.spectra[10]->startX2(), 1e-9)
      << "the first link shows its pane's spectrum";

  // Unregistering takes the band out.
  links[1]->unregister();
  // The second ChromSpec link never had a band, so taking out the PrecursorChrom one leaves two of
  // the three.
  EXPECT_EQ(bandsOf(chromatogram)->count(), 2u);
}

TEST_F(ChromSpectrumPaneTest, ASpectrumPaneShowsTheMzWindowOfAParallelFragmentationTrace) {
  const SyntheticRun built = run();
  ChromSpectrum_Display& pane = paneOf(totalIonChromatogram(*built.run));
  panes_.push_back(makeManager<Spectrum_DisplayManager>(
      paneEnvironment, std::string(Spectrum_DisplayManager::spectrumViewNib), built.spectra[5]));
  Spectrum_DisplayManager& spectrum = *panes_.back();
  spectrum.drawSpectrum();
  ChromatogramSpectrum* trace = pane.shownTrace();
  // The m/z window is set by hand on the total ion trace, so the test needs no reconstruction to
  // have one.
  trace->setStartX2(500.0);
  trace->setEndX2(503.0);
  auto parallel = Link::make(&spectrum, &pane.spectrumDisplayManager());
  ASSERT_TRUE(parallel->registerForLink(LinkKinds::value(LinkKind::ParallelFragSpecChromatogram), true));
  // Both links join the same two panes and differ only in their kind, so the kind alone decides
  // whether the window is drawn.
  auto other = Link::make(&spectrum, &pane.spectrumDisplayManager());
  ASSERT_TRUE(other->registerForLink(LinkKinds::value(LinkKind::XAxis), true));

  // The markers are made for the spectrum's manager here, so the band lies on an m/z axis and
  // spans the trace's window instead of a time.
  ChromatogramTimeMarkers(spectrum).drawSpectrumMZMarkerForChromatogramSpectrum(*trace, *other);
  EXPECT_TRUE(bandOf(*other).isNull()) << "only a parallel fragmentation link shows the window";
  ChromatogramTimeMarkers(spectrum).drawSpectrumMZMarkerForChromatogramSpectrum(*trace, *parallel);
  // The band covers the window as it is, from 500.0 with the width 503.0 - 500.0 = 3.0.
  EXPECT_NEAR(bandOf(*parallel).left(), 500.0, 1e-9);
  EXPECT_NEAR(bandOf(*parallel).width(), 3.0, 1e-9);
}

}  // namespace
}  // namespace tessivane::testing
