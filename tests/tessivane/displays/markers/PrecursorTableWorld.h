// PrecursorTableWorld - a precursor table pane over a saved synthetic run of six fragment spectra,
// in a grid window, for the tests and the picture of the pane.
//
// The run's six MS1 spectra (0.40 to 0.60 minutes) each precede a fragment spectrum holding the
// fragments at m/z 100.5, 101.0, 101.5 and 102.0 of an ion eluting at 0.5 minutes, so that their
// intensities rise and fall. Each fragment spectrum has a precursor selection of its own at m/z
// 90, 91, ... 95, added in the reverse order (so that the rows' order is the m/z order, not the
// order of storage). The spectrum at 0.44 minutes is identified once ("PEPTIDEK"), the one at 0.52
// minutes twice ("SAMPLER", "ELVISK"), all of the search result "Tryptic search".
#pragma once

#include <QtWidgets/QApplication>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PeptideID.h"
#include "stored/PrecursorSelection.h"
#include "stored/markers/MarkerFragment.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "support/panes/PaneGridTestWindow.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"
#include "tessivane/displays/framework/GridWindowWorld.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/markers/MarkerPaneKinds.h"
#include "tessivane/displays/markers/Precursor_Display.h"
#include "tessivane/displays/markers/Precursor_DisplayManager.h"
#include "tessivane/displays/search/SearchLinkWiring.h"
#include "tessivane/displays/search/SearchPaneKinds.h"
#include "tessivane/displays/sequence/SequencePaneKinds.h"
#include "tessivane/displays/sequence/SequencePaneWorld.h"
#include "tessivane/displays/tables/RestorableTableView.h"

namespace tessivane::testing {

class PrecursorTableWorld : public GridWindowWorld<SequencePaneWorld> {
protected:
  static constexpr double fragmentMzs[] = {100.5, 101.0, 101.5, 102.0};

  void SetUp() override {
    SequencePaneWorld::SetUp();
    registerMarkerPaneKinds(PaneKindRegistry::shared());
    registerSearchPaneKinds(PaneKindRegistry::shared());
    registerSequencePaneKinds(PaneKindRegistry::shared());
    registerChromatogramSpectrumPane(PaneKindRegistry::shared());
    registerSearchLinkWiring(LinkWiring::shared());
    buildRun();
    collection = context().insertNewObject<DataCollection>("DataCollection").value_or(nullptr);
    ASSERT_NE(collection, nullptr);
    showGridWindow(1000, 700);
  }
  void TearDown() override {
    OperationQueue& queue = OperationQueue::defaultQueue();
    EXPECT_TRUE(
        MainQueue::shared().runUntil([&queue] { return queue.operationCount() == 0; }, std::chrono::seconds(30)));
    runMainQueue();
    GridWindowWorld::TearDown();
  }
  void forgetPanes() override { manager.reset(); }

  void buildRun() {
    SyntheticRunSpec spec;
    spec.startTimes = evenStartTimes(6, 0.40, 0.04);
    spec.grid = {400.0, 0.005, 400};
    spec.mzSigma = 0.004;
    SyntheticIon ion{.mz = 401.0, .apexTime = 0.5, .timeSigma = 0.05, .height = 1000.0};
    for (double mz : fragmentMzs) ion.fragments.push_back(SyntheticFragment{.mz = mz, .relativeIntensity = 1.0});
    spec.ions.push_back(ion);
    spec.fragmentSpectra = true;
    spec.fragmentGrid = {100.0, 0.01, 250};
    Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
    ASSERT_TRUE(built.has_value()) << built.error().description();
    run = built->run;
    run->setChromatogramName("Run 1");
    spectra = built->fragmentSpectra;
    ASSERT_EQ(spectra.size(), 6u);
    for (std::size_t index = spectra.size(); index-- > 0;) {
      auto* selection = context().insertNewObject<PrecursorSelection>("PrecursorSelection").value_or(nullptr);
      ASSERT_NE(selection, nullptr);
      selection->setMz(90.0 + static_cast<double>(index));
      selection->setChromatogram(run);
      ASSERT_TRUE(selection->mutableFragmentSpectra().insert(spectra[index]).has_value());
    }
    result = context().insertNewObject<DatabaseSearchResult>("DatabaseSearchResult").value_or(nullptr);
    result->setDatabaseSearchResultName("Tryptic search");
    identify(spectra[1], "PEPTIDEK");
    identify(spectra[3], "SAMPLER");
    identify(spectra[3], "ELVISK");
  }

  PeptideID* identify(FragmentSpectrum* spectrum, const std::string& sequence) {
    auto* made = context().insertNewObject<PeptideID>("PeptideID").value_or(nullptr);
    made->setSequence(sequence);
    made->setDatabaseSearchResult(result);
    spectrum->addPeptideIDsObject(made);
    return made;
  }

  // The precursor table of the run from the collection's factory.
  void openPane() {
    Value::Dictionary view{
        {std::string(PaneKindRegistry::viewTypeKey), Value(std::string(Precursor_DisplayManager::viewNib))}};
    manager = std::dynamic_pointer_cast<Precursor_DisplayManager>(
        arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = run}, view));
    ASSERT_NE(manager, nullptr);
    pane = manager->precursorDisplay();
    ASSERT_NE(pane, nullptr);
    QApplication::processEvents();
  }

  // Runs what the main queue holds now, and what that adds.
  static void runMainQueue() {
    for (int turn = 0; turn < 3; ++turn) {
      auto marker = std::make_shared<BlockOperation>([] {});
      ASSERT_TRUE(MainQueue::shared().addOperation(marker));
      ASSERT_TRUE(MainQueue::shared().runUntil([&marker] { return marker->isFinished(); }, std::chrono::seconds(20)));
    }
  }
  void waitForFilter() {
    ASSERT_TRUE(MainQueue::shared().runUntil([this] { return !manager->isFiltering(); }, std::chrono::seconds(30)));
  }

  // The intensity each spectrum holds beyond its precursor m/z + 2.0, as stored.
  double intensityBeyondPrecursor(const FragmentSpectrum& spectrum) const {
    return ySumBetweenXAndX(spectrum, spectrum.precursorSelections().front()->mz().value_or(0.0) + 2.0,
                            spectrum.endX().value_or(0.0));
  }

  std::vector<FragmentSpectrum*> listed() const {
    std::vector<FragmentSpectrum*> shown;
    for (std::size_t row = 0; row < manager->precursorTableController().count(); ++row)
      shown.push_back(manager->spectrumAtRow(row));
    return shown;
  }

  // The pane at the first link of kind of the table's manager other than the table's pane.
  DisplayPane* linkedPane(LinkKind kind) const { return GridWindowWorld::linkedPane(*manager, kind); }

  Chromatogram* run = nullptr;
  DatabaseSearchResult* result = nullptr;
  std::vector<FragmentSpectrum*> spectra;
  std::shared_ptr<Precursor_DisplayManager> manager;
  Precursor_Display* pane = nullptr;
};

}  // namespace tessivane::testing
