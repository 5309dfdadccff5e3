// IonGroupWorld - a saved ion group over two synthetic runs in a grid window, for the ion group
// pane. Each run ("Run 1", "Run 2": 41 MS1 spectra from 0 to 2 minutes) holds a doubly charged
// peptide at m/z 401.0 and one at m/z 450.5, both eluting at 0.5 minutes; the two runs form a
// chromatogram group. The ion group "Standards" is linked to Run 1 and to the group and holds
// three ions: 401.0 (charge 2) and 450.5 (charge 2) at 0.5 minutes, quantified in both runs
// (type 1), and 520.0 (charge 0) at 1.2 minutes without quantities.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QtWidgets/QApplication>

#include "foundations/ProcessServices.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/archive/ArchiveValue.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"
#include "stored/IonGroup.h"
#include "stored/groups/IonVolume.h"
#include "support/panes/PaneGridTestWindow.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"
#include "tessivane/displays/framework/GridWindowWorld.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/ions/IonGroup_Display.h"
#include "tessivane/displays/ions/IonGroup_DisplayManager.h"
#include "tessivane/displays/ions/IonPaneKinds.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWorld.h"
#include "tessivane/windows/collection/DataCollectionGraphicsView.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"

namespace tessivane::testing {

// Builds the stored data and the window afresh for each test, in the order pane kinds, runs, run
// group, ions, quantities, window. Opening the pane is left to showGroup(), so a derived fixture
// can show another pane instead. Until showGroup() has run, pane is null and display(), rowOf()
// and cellText() must not be called. Stored objects are held by raw pointer, the ions and the
// pane's manager by shared pointer.
class IonGroupWorld : public GridWindowWorld<SpectrumDisplayWorld> {
protected:
  static constexpr double apexTime = 0.5;
  static constexpr double protonMass = 1.007276466812;

  void SetUp() override {
    SpectrumDisplayWorld::SetUp();
    // The pane kinds are registered before any pane is asked for, since showGroup() passes only a
    // stored object and leaves the choice of pane to the arrangement.
    registerIonPaneKinds(PaneKindRegistry::shared());
    registerChromatogramSpectrumPane(PaneKindRegistry::shared());
    run = buildRun("Run 1", 1000.0);
    run2 = buildRun("Run 2", 600.0);
    ASSERT_NE(run, nullptr);
    ASSERT_NE(run2, nullptr);
    runs = context().insertNewObject<ChromatogramGroup>("ChromatogramGroup").value_or(nullptr);
    ASSERT_TRUE(runs->mutableChromatograms().insert(run).has_value());
    ASSERT_TRUE(runs->mutableChromatograms().insert(run2).has_value());
    group = context().insertNewObject<IonGroup>("IonGroup").value_or(nullptr);
    group->setIonGroupName("Standards");
    first = std::make_shared<ChromatographicIon>(401.0, 2, apexTime);
    second = std::make_shared<ChromatographicIon>(450.5, 2, apexTime);
    third = std::make_shared<ChromatographicIon>(520.0, 0, 1.2);
    group->addIons({first, second, third});
    // The member count is refreshed by hand once the ions are in; a test that adds up ions in bulk
    // should do the same.
    group->refreshMembersCount();
    group->setChromatogram(run);
    group->setChromatogramGroup(runs);
    storeQuantity(*first, *run, 1234.0);
    storeQuantity(*first, *run2, 987.0);
    storeQuantity(*second, *run, 321.0);
    storeQuantity(*second, *run2, 210.0);
    showGridWindow(1000, 700);
  }
  // Drops the fixture's own reference, which would otherwise keep the manager alive.
  void forgetPanes() override { pane.reset(); }

  // Needs the group and the window from SetUp(). A failed assertion leaves only this function, not
  // the calling test.
  void showGroup() {
    pane = std::dynamic_pointer_cast<IonGroup_DisplayManager>(
        arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = group}, {}));
    ASSERT_NE(pane, nullptr);
    QApplication::processEvents();  // the grid lays the new pane out
  }
  IonGroup_Display& display() { return *pane->ionGroupDisplay(); }
  ProcessServices services() { return *ProcessServices::of(context()); }

  // Returns null after recording a failure, so callers have to check the result. The second
  // peptide gets half the given height.
  Chromatogram* buildRun(const std::string& name, double height) {
    SyntheticRunSpec spec;
    // The 41 start times lie 0.05 apart, so the last is 40 × 0.05 = 2.0 minutes.
    spec.startTimes = evenStartTimes(41, 0.0, 0.05);
    spec.grid = {398.0, 0.005, 11600};
    spec.mzSigma = 0.004;
    // Turns m/z back into the neutral mass of a doubly charged ion: 2 × (401.0 − 1.00728) is about
    // 799.985.
    spec.ions.push_back(peptideIon(2.0 * (401.0 - protonMass), 2, apexTime, 0.1, height));
    spec.ions.push_back(peptideIon(2.0 * (450.5 - protonMass), 2, apexTime, 0.1, height / 2.0));
    Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns one.
    EXPECT_TRUE(built.has_value()) << (built ? "" : built.error().description());
    if (!built) return nullptr;
    built->run->setChromatogramName(name);
    // The grid's model is copied first, so the peak description is set on this run's own copy.
    auto model = std::make_shared<SpectrumModel>(*spec.grid.spectrumModel());
    model->setPeakDescription(SpectrumModel::standardSpectrumModel().peakDescription());
    built->run->setSpectrumModel(model);
    return built->run;
  }

  // Stores the value, then fetches the volume just made to attach the ion's m/z and time. It takes
  // the base ion class, so reference ions can be passed too.
  void storeQuantity(ChromatographicIon& ion, Chromatogram& in, double value, std::uint64_t type = 1) {
    ASSERT_TRUE(ion.setIonVolumeWithValue(value, type, in).has_value());
    const std::shared_ptr<IonVolume> volume = ion.ionVolumeFor(&in);
    ASSERT_NE(volume, nullptr);
    volume->setQuantificationInfo(
        ArchiveValue::Dictionary{{"mz", ArchiveValue(ion.mz())}, {"retentionTime", ArchiveValue(ion.retentionTime())}});
  }

  // Compares addresses, so two ions with equal values stay distinct. When the ion is not found,
  // the failure is recorded and row 0 is returned, which lets the test run on.
  std::size_t rowOf(const ChromatographicIon& ion) const {
    const auto& rows = pane->ionTableController();
    for (std::size_t row = 0; row < rows.count(); ++row)
      if (rows.objectAtArrangedIndex(row).get() == &ion) return row;
    ADD_FAILURE() << "no row for the ion";
    return 0;
  }
  int columnOf(std::string_view identifier) { return display().tableModel()->columnIndex(identifier); }
  QString cellText(std::size_t row, std::string_view identifier) {
    ArrayControllerModel* model = display().tableModel();
    return model->data(model->index(static_cast<int>(row), columnOf(identifier)), Qt::DisplayRole).toString();
  }

  Chromatogram* run = nullptr;
  Chromatogram* run2 = nullptr;
  ChromatogramGroup* runs = nullptr;
  IonGroup* group = nullptr;
  std::shared_ptr<ChromatographicIon> first;
  std::shared_ptr<ChromatographicIon> second;
  std::shared_ptr<ChromatographicIon> third;
  std::shared_ptr<IonGroup_DisplayManager> pane;
};

}  // namespace tessivane::testing
