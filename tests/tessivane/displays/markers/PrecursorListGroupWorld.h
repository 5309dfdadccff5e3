// PrecursorListGroupWorld - a precursor list group pane over a saved synthetic run, in a grid
// window, for the tests of the pane and its overlays.
//
// The run (41 MS1 spectra from 0 to 2 minutes, each followed by a fragment spectrum) holds an ion
// at m/z 401.0 eluting at 0.5 minutes whose fragments at m/z 100.5, 101.0, 101.5 and 102.0 follow
// it in the fragment spectra; one precursor selection holds every fragment spectrum. The group's
// marker fragment group holds those four fragments. Its lists lie at 1.2, 0.5 and 0.8 minutes; the list at 0.5 minutes holds three
// candidates of the selection: m/z 401.0 correlated with the fragments at 100.5 and 101.5, m/z
// 402.0 with none, m/z 403.0 with all four; and a fourth, m/z 404.0 correlated with the fragment at
// 101.0, of a second selection that holds only the fragment spectrum at the apex. The candidates'
// intensities are measured as 10 × their m/z, so they rank 404, 403, 402, 401.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QtWidgets/QApplication>

#include "exchange/EntityExchangeFamily.h"
#include "foundations/ProcessServices.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/FragmentSpectrum.h"
#include "stored/markers/CorrelatedPrecursor.h"
#include "support/gui/ScopedDisplayHooks.h"
#include "support/operations/RegisteredRunOperations.h"
#include "support/panes/PaneGridTestWindow.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/markers/MarkerLinkWiring.h"
#include "tessivane/displays/markers/MarkerPaneKinds.h"
#include "tessivane/displays/markers/PrecursorListGroup_Display.h"
#include "tessivane/displays/markers/PrecursorListGroup_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWorld.h"
#include "tessivane/windows/collection/DataCollectionGraphicsView.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"

namespace tessivane::testing {

class PrecursorListGroupWorld : public SpectrumDisplayWorld {
protected:
  static constexpr double ionMz = 401.0;
  static constexpr double apexTime = 0.5;
  static constexpr double fragmentMzs[] = {100.5, 101.0, 101.5, 102.0};
  static constexpr double lonelyMz = 404.0;

  void SetUp() override {
    SpectrumDisplayWorld::SetUp();
    registerMarkerPaneKinds(PaneKindRegistry::shared());
    registerChromatogramSpectrumPane();
    registerMarkerLinkWiring(LinkWiring::shared());
    registerEntityExchangeFamily(delegate.services());
    runOperations_.emplace(delegate.services());
    CorrelatedPrecursor::setIntensityMeasure(
        delegate.services(), [](const CorrelatedPrecursor& candidate, PrecursorList&, Chromatogram&) {
          return CorrelatedPrecursor::Intensities{.precursorIntensity = 10.0 * candidate.precursorMZ(),
                                                  .fragmentsIntensity = candidate.precursorMZ()};
        });
    buildRun();
    collection = context().insertNewObject<DataCollection>("DataCollection").value_or(nullptr);
    ASSERT_NE(collection, nullptr);
    group = makeGroup("Correlation 1", {1.2, apexTime, 0.8});
    ASSERT_TRUE(context().save().has_value());
    windowServices_.emplace(&services_);
    arrangement = std::make_shared<PaneArrangement>(collection);
    window = std::make_unique<PaneGridTestWindow>(arrangement);
    window->resize(1100, 700);
    window->show();
  }
  void TearDown() override {
    // No reconstruction (a cancelled one included) may outlive the store it reads.
    OperationQueue& queue = delegate.services().defaultQueue();
    EXPECT_TRUE(MainQueue::shared().runUntil([&queue] { return queue.operationCount() == 0; }, std::chrono::seconds(30)));
    CorrelatedPrecursor::setIntensityMeasure(delegate.services(), nullptr);
    window.reset();
    manager.reset();
    arrangement.reset();
    windowServices_.reset();
    QApplication::processEvents();
    runOperations_.reset();
    SpectrumDisplayWorld::TearDown();
  }

  void buildRun() {
    SyntheticRunSpec spec;
    spec.startTimes = evenStartTimes(41, 0.0, 0.05);
    spec.grid = {400.0, 0.005, 1000};
    spec.mzSigma = 0.004;
    SyntheticIon ion{.mz = ionMz, .apexTime = apexTime, .timeSigma = 0.1, .height = 1000.0};
    for (double mz : fragmentMzs) ion.fragments.push_back(SyntheticFragment{.mz = mz, .relativeIntensity = 1.0});
    spec.ions.push_back(ion);
    spec.fragmentSpectra = true;
    spec.fragmentGrid = {100.0, 0.01, 250};
    Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
    ASSERT_TRUE(built.has_value()) << built.error().description();
    run = built->run;
    run->setChromatogramName("Run 1");
    selection = context().insertNewObject<PrecursorSelection>("PrecursorSelection").value_or(nullptr);
    ASSERT_NE(selection, nullptr);
    selection->setMz(ionMz);
    selection->setChromatogram(run);
    for (FragmentSpectrum* fragment : built->fragmentSpectra) ASSERT_TRUE(selection->mutableFragmentSpectra().insert(fragment).has_value());
    lonelySelection = context().insertNewObject<PrecursorSelection>("PrecursorSelection").value_or(nullptr);
    ASSERT_NE(lonelySelection, nullptr);
    lonelySelection->setMz(lonelyMz);
    lonelySelection->setChromatogram(run);
    ASSERT_TRUE(lonelySelection->mutableFragmentSpectra().insert(built->fragmentSpectra[10]).has_value());
  }

  // A group of the run with the world's fragments, lists at times and, in the list at the apex, the
  // three candidates.
  PrecursorListGroup* makeGroup(std::optional<std::string> name, const std::vector<double>& times) {
    auto* fragments = context().insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup").value_or(nullptr);
    for (double mz : fragmentMzs) fragments->addMarkerFragment(std::make_shared<MarkerFragment>(mz, &context(), Uuid::random(), fragments->objectID()));
    auto* made = context().insertNewObject<PrecursorListGroup>("PrecursorListGroup").value_or(nullptr);
    made->setName(std::move(name));
    made->setChromatogram(run);
    EXPECT_TRUE(made->setMarkerFragmentGroup(fragments).has_value());
    for (double time : times) {
      auto* list = context().insertNewObject<PrecursorList>("PrecursorList").value_or(nullptr);
      list->setRetentionTime(time);
      list->setPrecursorListGroup(made);
      if (time != apexTime) continue;
      list->setCorrelatedPrecursors(CorrelatedPrecursorArray{candidate(*list, 401.0, {100.5, 101.5}),
                                                             candidate(*list, 402.0, {}),
                                                             candidate(*list, 403.0, {100.5, 101.0, 101.5, 102.0}),
                                                             candidate(*list, lonelyMz, {101.0}, lonelySelection)});
    }
    return made;
  }

  std::shared_ptr<CorrelatedPrecursor> candidate(PrecursorList& list, double mz, const std::vector<double>& fragmentMzValues,
                                                 PrecursorSelection* of = nullptr) {
    auto made = std::make_shared<CorrelatedPrecursor>(mz, 0.01 * (mz - 400.0), (of != nullptr ? of : selection)->objectID(),
                                                      list.objectID(), &context());
    std::set<Uuid> ids;
    MarkerFragmentGroup* fragments = list.precursorListGroup()->markerFragmentGroup();
    for (double wanted : fragmentMzValues)
      for (const std::shared_ptr<MarkerFragment>& fragment : fragments->fragmentList())
        if (fragment->mzValue() == wanted) ids.insert(fragment->id());
    made->setCorrelatedFragmentIDs(std::move(ids));
    return made;
  }

  // The pane of the group from the collection's factory, with its lists' maxima done.
  void openPane(PrecursorListGroup* shown) {
    manager = std::dynamic_pointer_cast<PrecursorListGroup_DisplayManager>(
        arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = shown}, {}));
    ASSERT_NE(manager, nullptr);
    pane = manager->precursorListGroupDisplay();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(MainQueue::shared().runUntil([this] { return manager->pendingMaxima() == 0; }, std::chrono::seconds(20)));
  }

  // Runs what the main queue holds now, and what that adds.
  static void runMainQueue() {
    for (int turn = 0; turn < 3; ++turn) {
      auto marker = std::make_shared<BlockOperation>([] {});
      ASSERT_TRUE(MainQueue::shared().addOperation(marker));
      ASSERT_TRUE(MainQueue::shared().runUntil([&marker] { return marker->isFinished(); }, std::chrono::seconds(20)));
    }
  }

  void selectList(double time) {
    auto& lists = manager->precursorListsController();
    for (std::size_t row = 0; row < lists.count(); ++row)
      if (manager->listAtRow(row)->retentionTime() == time) lists.setSelectionIndexes({row});
  }
  std::size_t candidateRow(double mz) const {
    auto& candidates = manager->precusorIonsController();
    for (std::size_t row = 0; row < candidates.count(); ++row)
      if (candidates.objectAtArrangedIndex(row)->precursorMZ() == mz) return row;
    ADD_FAILURE() << "no candidate of m/z " << mz;
    return 0;
  }
  std::size_t fragmentRow(double mz) const {
    auto& fragments = manager->markerFragmentController();
    for (std::size_t row = 0; row < fragments.count(); ++row)
      if (fragments.objectAtArrangedIndex(row)->mzValue() == mz) return row;
    ADD_FAILURE() << "no fragment of m/z " << mz;
    return 0;
  }

  // The pane at the first link of kind of the group pane other than the group pane.
  DisplayPane* linkedPane(LinkKind kind) const {
    const auto found = manager->viewLinks().find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind)));
    if (found == manager->viewLinks().end() || found->second.empty()) return nullptr;
    const Link& link = *found->second.front();
    return link.sourceOfLinkManager() == manager.get() ? link.targetOfLink() : link.sourceOfLink();
  }
  // The chromatogram pane linked "IonChromatogram", once its reconstruction and what follows it ran
  // (a new pane laid out in the grid first, as the event loop does long before).
  ChromSpectrum_Display* ionChromatogramPane() {
    QApplication::processEvents();
    auto* shown = dynamic_cast<ChromSpectrum_Display*>(linkedPane(LinkKind::IonChromatogram));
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

  DataCollection* collection = nullptr;
  Chromatogram* run = nullptr;
  PrecursorSelection* selection = nullptr;
  PrecursorSelection* lonelySelection = nullptr;
  PrecursorListGroup* group = nullptr;
  std::shared_ptr<PaneArrangement> arrangement;
  std::shared_ptr<PrecursorListGroup_DisplayManager> manager;
  std::unique_ptr<PaneGridTestWindow> window;
  PrecursorListGroup_Display* pane = nullptr;

private:
  std::optional<ScopedWindowServices> windowServices_;
  std::optional<RegisteredRunOperations> runOperations_;
  PaneGridTestWindowServices services_;
};

}  // namespace tessivane::testing
