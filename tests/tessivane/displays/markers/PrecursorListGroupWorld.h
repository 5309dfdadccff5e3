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
#include "platform/core/Uuid.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/markers/CorrelatedPrecursor.h"
#include "tessivane/displays/markers/MarkerRunWorld.h"
#include "tessivane/displays/markers/PrecursorListGroup_Display.h"
#include "tessivane/displays/markers/PrecursorListGroup_DisplayManager.h"
#include "tessivane/windows/collection/DataCollectionGraphicsView.h"

namespace tessivane::testing {

class PrecursorListGroupWorld : public MarkerRunWorld {
protected:
  static constexpr double ionMz = 401.0;
  static constexpr double apexTime = 0.5;
  static constexpr double fragmentMzs[] = {100.5, 101.0, 101.5, 102.0};
  static constexpr double lonelyMz = 404.0;

  void SetUp() override {
    MarkerRunWorld::SetUp();
    registerEntityExchangeFamily(delegate.services());
    CorrelatedPrecursor::setIntensityMeasure(
        delegate.services(), [](const CorrelatedPrecursor& candidate, PrecursorList&, Chromatogram&) {
          return CorrelatedPrecursor::Intensities{.precursorIntensity = 10.0 * candidate.precursorMZ(),
                                                  .fragmentsIntensity = candidate.precursorMZ()};
        });
    buildRun();
    collection = context().insertNewObject<DataCollection>("DataCollection").value_or(nullptr);
    ASSERT_NE(collection, nullptr);
    group = makeGroup("Correlation 1", {1.2, apexTime, 0.8});
    showGridWindow(1100, 700);
  }
  void TearDown() override {
    drainDefaultQueue();
    CorrelatedPrecursor::setIntensityMeasure(delegate.services(), nullptr);
    MarkerRunWorld::TearDown();
  }
  void forgetPanes() override { manager.reset(); }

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
    MarkerRunWorld::buildRun(spec, ionMz);
    ASSERT_NE(run, nullptr);
    lonelySelection = context().insertNewObject<PrecursorSelection>("PrecursorSelection").value_or(nullptr);
    ASSERT_NE(lonelySelection, nullptr);
    lonelySelection->setMz(lonelyMz);
    lonelySelection->setChromatogram(run);
    ASSERT_TRUE(lonelySelection->mutableFragmentSpectra().insert(fragmentSpectra[10]).has_value());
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
  DisplayPane* linkedPane(LinkKind kind) const { return GridWindowWorld::linkedPane(*manager, kind); }
  // The chromatogram pane linked "IonChromatogram", once its reconstruction and what follows it ran
  // (a new pane laid out in the grid first, as the event loop does long before).
  ChromSpectrum_Display* ionChromatogramPane() {
    QApplication::processEvents();
    return settledChromatogramPane(linkedPane(LinkKind::IonChromatogram));
  }

  PrecursorSelection* lonelySelection = nullptr;
  PrecursorListGroup* group = nullptr;
  std::shared_ptr<PrecursorListGroup_DisplayManager> manager;
  PrecursorListGroup_Display* pane = nullptr;
};

}  // namespace tessivane::testing
