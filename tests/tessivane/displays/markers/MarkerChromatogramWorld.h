// MarkerChromatogramWorld - a molecular marker pane over a saved synthetic run acquired with
// parallel fragmentation, in a grid window, for the tests of the marker's chromatograms.
//
// The run "Run 1" of 11 minutes (41 MS1 spectra from 9 to 11 minutes, each followed by a fragment spectrum of
// 100 to 102.5) holds an ion at m/z 401.0 eluting at 10.0 minutes whose fragments at m/z 100.5,
// 101.0 and 101.5 follow it at heights 1.0, 0.6 and 0.3 of the ion's; one precursor selection at
// m/z 401.0 holds every fragment spectrum. The marker group "Serum" holds "M1" (m/z 401.0, those
// three fragments, found at 10.0 minutes in the run) and "M2" (m/z 401.0, no time), and is linked to
// the run.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtWidgets/QApplication>

#include "platform/core/Uuid.h"
#include "stored/DataCollection.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "tessivane/displays/markers/MarkerRunWorld.h"
#include "tessivane/displays/markers/MolecularMarker_Display.h"
#include "tessivane/displays/markers/MolecularMarker_DisplayManager.h"

namespace tessivane::testing {

class MarkerChromatogramWorld : public MarkerRunWorld {
protected:
  static constexpr double ionMz = 401.0;
  static constexpr double apexTime = 10.0;
  static constexpr double fragmentMzs[] = {100.5, 101.0, 101.5};

  void SetUp() override {
    MarkerRunWorld::SetUp();
    buildRun();
    collection = insert<DataCollection>("DataCollection");
    group = insert<MolecularMarkerGroup>("MolecularMarkerGroup");
    group->setName("Serum");
    m1 = marker("M1", {100.5, 101.0, 101.5});
    m1->setCorrelationBasedTimeInChromatogram(apexTime, run);
    m2 = marker("M2", {100.5});
    ASSERT_TRUE(group->mutableChromatograms().insert(run).has_value());
    group->refreshMembersCount();
    showGridWindow(1100, 700);
  }
  void forgetPanes() override { manager.reset(); }

  template <typename T>
  T* insert(std::string_view entity) {
    Expected<T*> object = context().template insertNewObject<T>(entity);
    EXPECT_TRUE(object.has_value());
    return object.value_or(nullptr);
  }

  void buildRun() {
    SyntheticRunSpec spec;
    spec.startTimes = evenStartTimes(41, 9.0, 0.05);
    spec.grid = {400.0, 0.005, 1000};
    spec.mzSigma = 0.004;
    SyntheticIon ion{.mz = ionMz, .apexTime = apexTime, .timeSigma = 0.1, .height = 1000.0};
    const double heights[] = {1.0, 0.6, 0.3};
    for (std::size_t index = 0; index < 3; ++index)
      ion.fragments.push_back(SyntheticFragment{.mz = fragmentMzs[index], .relativeIntensity = heights[index]});
    spec.ions.push_back(ion);
    spec.fragmentSpectra = true;
    spec.parallelFragmentation = true;
    spec.fragmentGrid = {100.0, 0.01, 250};
    MarkerRunWorld::buildRun(spec, ionMz);
    ASSERT_NE(run, nullptr);
    run->setDuration(11.0);
  }

  MolecularMarker* marker(const std::string& name, const std::vector<double>& fragments) {
    auto* made = insert<MolecularMarker>("MolecularMarker");
    made->setMolecularMarkerGroup(group);
    auto* fragmentGroup = insert<MarkerFragmentGroup>("MarkerFragmentGroup");
    made->setMarkerFragmentGroup(fragmentGroup);
    made->setName(name);
    made->setMzValue(ionMz);
    for (double mz : fragments)
      fragmentGroup->addMarkerFragment(std::make_shared<MarkerFragment>(mz, &context(), Uuid::random(), fragmentGroup->objectID()));
    return made;
  }

  void openPane() {
    manager = std::dynamic_pointer_cast<MolecularMarker_DisplayManager>(
        arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = group}, {}));
    ASSERT_NE(manager, nullptr);
    pane = manager->markerDisplay();
    ASSERT_NE(pane, nullptr);
    QApplication::processEvents();
  }
  void selectMarker(const MolecularMarker* shown) {
    const std::optional<std::size_t> row = manager->rowOfMarker(shown);
    ASSERT_TRUE(row.has_value());
    manager->molecularMarkersController().setSelectionIndexes({*row});
    manager->markerSelectionDidChange();
  }

  // The pane at the first link of kind of the marker pane, once its reconstruction and what follows
  // it ran.
  ChromSpectrum_Display* linkedPane(LinkKind kind) {
    QApplication::processEvents();
    return settledChromatogramPane(GridWindowWorld::linkedPane(*manager, kind));
  }

  MolecularMarkerGroup* group = nullptr;
  MolecularMarker* m1 = nullptr;
  MolecularMarker* m2 = nullptr;
  std::shared_ptr<MolecularMarker_DisplayManager> manager;
  MolecularMarker_Display* pane = nullptr;
};

}  // namespace tessivane::testing
