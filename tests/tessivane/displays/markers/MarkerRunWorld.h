// MarkerRunWorld - the grid window world of the tests of marker panes over a run: the marker pane
// kinds, the chromatogram pane and the marker links registered, the run operations at hand, and a
// saved synthetic run "Run 1" whose fragment spectra one precursor selection holds. No operation
// of the default queue (a cancelled reconstruction included) outlives the store it reads.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QtWidgets/QApplication>

#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "support/operations/RegisteredRunOperations.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"
#include "tessivane/displays/framework/GridWindowWorld.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/markers/MarkerLinkWiring.h"
#include "tessivane/displays/markers/MarkerPaneKinds.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWorld.h"
#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"

namespace tessivane::testing {

class MarkerRunWorld : public GridWindowWorld<SpectrumDisplayWorld> {
protected:
  void SetUp() override {
    SpectrumDisplayWorld::SetUp();
    registerMarkerPaneKinds(PaneKindRegistry::shared());
    registerChromatogramSpectrumPane(PaneKindRegistry::shared());
    registerMarkerLinkWiring(LinkWiring::shared());
    runOperations_.emplace(delegate.services());
  }
  void TearDown() override {
    drainDefaultQueue();
    closeGridWindow();
    runOperations_.reset();
    SpectrumDisplayWorld::TearDown();
  }
  void drainDefaultQueue() {
    OperationQueue& queue = delegate.services().defaultQueue();
    EXPECT_TRUE(MainQueue::shared().runUntil([&queue] { return queue.operationCount() == 0; }, std::chrono::seconds(30)));
  }

  // The run of spec, named "Run 1", and the selection at mz that holds every fragment spectrum.
  void buildRun(const SyntheticRunSpec& spec, double mz) {
    Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
    ASSERT_TRUE(built.has_value()) << built.error().description();
    run = built->run;
    run->setChromatogramName("Run 1");
    fragmentSpectra = built->fragmentSpectra;
    selection = context().insertNewObject<PrecursorSelection>("PrecursorSelection").value_or(nullptr);
    ASSERT_NE(selection, nullptr);
    selection->setMz(mz);
    selection->setChromatogram(run);
    for (FragmentSpectrum* fragment : fragmentSpectra) ASSERT_TRUE(selection->mutableFragmentSpectra().insert(fragment).has_value());
  }

  // Runs what the main queue holds now, and what that adds.
  static void runMainQueue() {
    for (int turn = 0; turn < 3; ++turn) {
      auto marker = std::make_shared<BlockOperation>([] {});
      ASSERT_TRUE(MainQueue::shared().addOperation(marker));
      ASSERT_TRUE(MainQueue::shared().runUntil([&marker] { return marker->isFinished(); }, std::chrono::seconds(20)));
    }
  }
  // The chromatogram pane shown (nullptr for another pane), once its reconstruction and what
  // follows it ran.
  static ChromSpectrum_Display* settledChromatogramPane(DisplayPane* shownPane) {
    auto* shown = dynamic_cast<ChromSpectrum_Display*>(shownPane);
    if (shown == nullptr) return nullptr;
    EXPECT_TRUE(MainQueue::shared().runUntil([shown] { return !shown->isReconstructing(); }, std::chrono::seconds(20)));
    runMainQueue();
    return shown;
  }
  static std::vector<double> overlayHeights(const ChromSpectrum_Display& shown) {
    std::vector<double> heights;
    for (const auto& overlay : shown.spectrumDisplayManager().overlays()) heights.push_back(overlay->dynamicScaleValue());
    return heights;
  }

  Chromatogram* run = nullptr;
  PrecursorSelection* selection = nullptr;
  std::vector<FragmentSpectrum*> fragmentSpectra;

private:
  std::optional<RegisteredRunOperations> runOperations_;
};

}  // namespace tessivane::testing
