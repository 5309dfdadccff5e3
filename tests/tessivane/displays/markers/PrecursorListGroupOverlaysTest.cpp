// The chromatograms behind the m/z links of the precursor list group pane: a candidate's ion
// chromatogram with its correlated fragments laid over it at falling heights, one fragment laid
// over alone or beside the others, a fragment's own fragment ion chromatogram, and the
// "FragIonChrom" link a pane keeps.
#include <gtest/gtest.h>

#include <set>

#include "stored/ChromatogramSpectrum.h"
#include "stored/SpectrumView.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "tessivane/displays/markers/PrecursorListGroupWorld.h"
#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"

namespace tessivane::testing {
namespace {

class PrecursorListGroupOverlays : public PrecursorListGroupWorld {
protected:
  void SetUp() override {
    PrecursorListGroupWorld::SetUp();
    openPane(group);
    selectList(apexTime);
  }
  static std::set<std::string> overlayFiles(const ChromSpectrum_Display& shown) {
    std::set<std::string> files;
    for (const auto& overlay : shown.spectrumDisplayManager().overlays())
      if (const SpectrumSingle* trace = overlay->spectrum()) files.insert(trace->dataFileRelativePath().value_or(""));
    return files;
  }
  static constexpr LogicalModifiers none{};
  static constexpr LogicalModifiers option{.option = true};
  static constexpr LogicalModifiers optionCommand{.command = true, .option = true};
};

TEST_F(PrecursorListGroupOverlays, ACandidatesLinkSelectsItAndLaysItsFragmentsOverItsIonChromatogram) {
  const std::size_t row = candidateRow(401.0);
  ASSERT_TRUE(manager->precusorIonsController().selectionIndexes().empty());
  manager->overlayAllChromatograms(row, none);
  EXPECT_EQ(manager->selectedCandidate()->precursorMZ(), 401.0) << "the clicked row is selected first";

  ChromSpectrum_Display* shown = ionChromatogramPane();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->chromatogram(), run);
  const ChromatogramSpectrum* trace = shown->shownTrace();
  ASSERT_NE(trace, nullptr);
  EXPECT_NEAR((trace->startX2().value_or(0.0) + trace->endX2().value_or(0.0)) / 2, ionMz, 0.01);
  // Two correlated fragments: 0.9, then a step of 0.2.
  const std::vector<double> heights = overlayHeights(*shown);
  ASSERT_EQ(heights.size(), 2U);
  EXPECT_NEAR(heights[0], 0.9, 1e-9);
  EXPECT_NEAR(heights[1], 0.7, 1e-9);
  EXPECT_EQ(overlayFiles(*shown).size(), 2U) << "each trace has a file of its own";
  for (const auto& overlay : shown->spectrumDisplayManager().overlays()) {
    const auto* fragmentTrace = dynamic_cast<const ChromatogramSpectrum*>(overlay->spectrum());
    ASSERT_NE(fragmentTrace, nullptr);
    EXPECT_EQ(fragmentTrace->isFragmentChromatogram(), true);
    EXPECT_TRUE(fragmentTrace->selectionInfo().value_or("").starts_with("10"));
  }
  // The time zoom: the list's time ± 0.75, cut at the run's start.
  const Rect zoomed = shown->spectrumDisplayManager().displayedDataBounds();
  EXPECT_NEAR(zoomed.x, 0.0, 1e-6);
  EXPECT_NEAR(zoomed.x + zoomed.width, apexTime + 0.75, 1e-6);

  // The same candidate again: the window shown is kept, the overlays are laid anew at once.
  manager->overlayAllChromatograms(row, none);
  EXPECT_FALSE(shown->isReconstructing());
  EXPECT_EQ(overlayHeights(*shown).size(), 2U);
  EXPECT_EQ(overlayFiles(*shown).size(), 2U);

  // With Option the ion chromatogram alone.
  manager->overlayAllChromatograms(row, option);
  runMainQueue();
  EXPECT_TRUE(overlayHeights(*shown).empty());
}

TEST_F(PrecursorListGroupOverlays, SkipsFragmentsWithoutPointsAndACandidateWithoutFragmentsShowsItsChromatogramAlone) {
  // All four fragments of 403 have traces: 0.9, 0.7, 0.5, 0.3 (the step of four is 0.8 / 3, capped).
  manager->overlayAllChromatograms(candidateRow(403.0), none);
  ChromSpectrum_Display* shown = ionChromatogramPane();
  ASSERT_NE(shown, nullptr);
  const std::vector<double> heights = overlayHeights(*shown);
  ASSERT_EQ(heights.size(), 4U);
  EXPECT_NEAR(heights[3], 0.9 - 3 * 0.2, 1e-9);

  manager->overlayAllChromatograms(candidateRow(402.0), none);
  runMainQueue();
  EXPECT_TRUE(overlayHeights(*shown).empty());

  // A candidate of a selection with a single fragment spectrum: its fragment has too few points for
  // a trace, so nothing is laid over.
  manager->overlayAllChromatograms(candidateRow(lonelyMz), none);
  ASSERT_EQ(ionChromatogramPane(), shown);
  EXPECT_TRUE(overlayHeights(*shown).empty());
  EXPECT_EQ(shown->chromatogram(), run);
}

TEST_F(PrecursorListGroupOverlays, AFragmentsLinkLaysItAloneOrWithOptionBesideTheOthers) {
  manager->overlayAllChromatograms(candidateRow(401.0), none);
  ChromSpectrum_Display* shown = ionChromatogramPane();
  ASSERT_NE(shown, nullptr);

  manager->overlayOneChromatogram(fragmentRow(101.0), none);
  runMainQueue();
  EXPECT_EQ(overlayHeights(*shown), std::vector<double>{0.9});
  manager->overlayOneChromatogram(fragmentRow(102.0), option);
  runMainQueue();
  EXPECT_EQ(overlayHeights(*shown), (std::vector<double>{0.9, 0.9}));
  EXPECT_EQ(overlayFiles(*shown).size(), 2U);

  // With Option and Command its fragment ion chromatogram in a pane of its own, over the whole run.
  manager->overlayOneChromatogram(fragmentRow(101.0), optionCommand);
  auto* fragmentPane = dynamic_cast<ChromSpectrum_Display*>(linkedPane(LinkKind::FragIonChrom));
  ASSERT_NE(fragmentPane, nullptr);
  EXPECT_NE(fragmentPane, shown);
  ASSERT_TRUE(MainQueue::shared().runUntil([fragmentPane] { return !fragmentPane->isReconstructing(); }, std::chrono::seconds(20)));
  runMainQueue();
  EXPECT_EQ(fragmentPane->shownTrace()->isFragmentChromatogram(), true);
  const Rect whole = fragmentPane->spectrumDisplayManager().displayedDataBounds();
  EXPECT_NEAR(whole.x, run->timeSpan().location, 1e-6);
  EXPECT_NEAR(whole.x + whole.width, run->timeSpan().end(), 1e-6);
}

TEST_F(PrecursorListGroupOverlays, ALinkedPaneShowingAnotherRunIsGivenThisRun) {
  manager->overlayAllChromatograms(candidateRow(401.0), none);
  ChromSpectrum_Display* shown = ionChromatogramPane();
  ASSERT_NE(shown, nullptr);
  auto* other = context().insertNewObject<Chromatogram>("Chromatogram").value_or(nullptr);
  ASSERT_NE(other, nullptr);
  shown->spectrumDisplayManager().spectrumView()->setSpectrum(nullChromatogram(*other));
  ASSERT_EQ(shown->chromatogram(), other);

  manager->overlayAllChromatograms(candidateRow(401.0), none);
  EXPECT_EQ(ionChromatogramPane(), shown);
  EXPECT_EQ(shown->chromatogram(), run);
  EXPECT_EQ(overlayHeights(*shown).size(), 2U);
}

TEST_F(PrecursorListGroupOverlays, AChromatogramPaneKeepsOnlyItsNewestFragmentIonChromatogramLink) {
  manager->precusorIonsController().setSelectionIndexes({candidateRow(401.0)});
  manager->overlayOneChromatogram(fragmentRow(101.0), optionCommand);
  auto* fragmentPane = dynamic_cast<ChromSpectrum_Display*>(linkedPane(LinkKind::FragIonChrom));
  ASSERT_NE(fragmentPane, nullptr);
  const std::string kind(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(LinkKind::FragIonChrom)));

  // A second group pane linked to the same chromatogram pane takes the link over.
  auto second = std::dynamic_pointer_cast<PrecursorListGroup_DisplayManager>(arrangement->addViewControllerForDataObject(
      RepresentedObject{.storedObject = makeGroup("Correlation 2", {apexTime})}, {}));
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(Link::make(second.get(), &fragmentPane->spectrumDisplayManager())
                  ->registerForLink(LinkKinds::value(LinkKind::FragIonChrom), true));
  EXPECT_EQ(fragmentPane->spectrumDisplayManager().viewLinks().at(kind).size(), 1U);
  EXPECT_EQ(linkedPane(LinkKind::FragIonChrom), nullptr) << "the first group pane's link is gone";
  ASSERT_EQ(second->viewLinks().at(kind).size(), 1U);
}

}  // namespace
}  // namespace tessivane::testing
