// The isotope distribution window on a real X server, light and dark, over the application's store
// stack: two synthetic runs (one measured against a reference group) quantified for a marker group
// of two markers, opened through the window services as a pane would. The bars' bands are probed at
// points computed from the ratios; a click on a quality box is saved. Screenshots
// isotope-window-light.png and isotope-window-dark.png.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>

#include "numerics/chemistry/PeptideModel.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/groups/IonVolume.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "tessivane/displays/framework/IsotopeClusterDisplay.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/ColorManager.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/windows/panels/IsotopeDistributionViewController.h"
#include "tessivane/windows/panels/IsotopeDistributionWindowController.h"
#include "tessivane/windows/panels/IsotopeDistributionWindows.h"
#include "tessivane/windows/panels/rules/IsotopeBarPicture.h"

namespace tessivane::testing {
namespace {

// With charge 2 the clusters start near m/z 451.23 and 454.23, with peaks about 0.5 apart.
constexpr double lightMass = 900.45;
constexpr double heavyMass = 906.45;  // its cluster within the runs' m/z range too

// Stands in for the panes that open the window until theirs are registered.
class ClusterPaneStandIn final : public IsotopeClusterDisplay {
public:
  // Reports itself as shown, since the controller asks nothing of an opener that is in no window.
  bool isShownInWindow() const override { return true; }
  Expected<void> displayIsotopicDistribution(ManagedObject&, MolecularReferenceGroup*, Chromatogram&) override {
    ++calls;
    return {};
  }
  int calls = 0;
};

class IsotopeWindowOnScreen : public SyntheticRunStoreTest {
protected:
  // Saves a new run at each call, with the same two ions every time. The runs of the test
  // therefore differ only in their name and reference group.
  Chromatogram* run() {
    SyntheticRunSpec spec;
    // 41 spectra 0.05 apart run from 0 to 2.0, which puts the ions' time of 1.0 in the middle.
    spec.startTimes = evenStartTimes(41, 0.0, 0.05);
    // Starting at 449.725, 1400 steps of 0.005 reach about 456.72, enough for several peaks of the
    // heavy cluster.
    spec.grid = {lightMass / 2 - 0.5, 0.005, 1400};
    spec.mzSigma = 0.004;
    spec.ions.push_back(peptideIon(lightMass, 2, 1.0, 0.1, 3000.0));
    spec.ions.push_back(peptideIon(heavyMass, 2, 1.0, 0.1, 2000.0));
    return savedRun(spec).run;
  }

  // The member markers must be set before this is called, since the new marker is put into that
  // group.
  MolecularMarker* marker(const char* name, double mass, std::vector<Chromatogram*> runs) {
    auto* made = *context().insertNewObject<MolecularMarker>("MolecularMarker");
    made->setName(name);
    // Turns the neutral mass into the m/z of the doubly charged ion: 900.45 / 2 plus one proton
    // mass is about 451.23.
    made->setMzValue(mass / 2 + PeptideModel::protonMass);
    made->setCharge(2);
    made->setMolecularMarkerGroup(markers);
    for (Chromatogram* chromatogram : runs) {
      // The time matches that of the synthetic ions. The ion volume set next to it is what gives
      // the cell a quality box to click.
      made->setCorrelationBasedTimeInChromatogram(1.0, chromatogram);
      EXPECT_TRUE(made->setIonVolumeValueWithTypeOfQuantificationInChromatogram(500.0, 1, *chromatogram).has_value());
    }
    return made;
  }

  TemporaryFolder folder_;
  // The settings live in the temporary folder, so the user's own are not touched. folder_ has to
  // be declared first because this path is built from it.
  UserDefaults defaults_{folder_.path() / "defaults.json"};
  MolecularMarkerGroup* markers = nullptr;
};

TEST_F(IsotopeWindowOnScreen, TwoRunsAndAReferenceColumnLightAndDark) {
  Chromatogram* first = run();
  first->setChromatogramName("Run light");
  Chromatogram* second = run();
  second->setChromatogramName("Run referenced");
  auto* references = *context().insertNewObject<MolecularReferenceGroup>("MolecularReferenceGroup");
  references->setName("Standards");
  second->setMolecularReferenceGroup(references);
  markers = *context().insertNewObject<MolecularMarkerGroup>("MolecularMarkerGroup");
  ASSERT_TRUE(markers->mutableChromatograms().insert(first).has_value());
  ASSERT_TRUE(markers->mutableChromatograms().insert(second).has_value());
  // The list is evaluated from left to right, so row 0 is the light marker. The click and the
  // stored value at the end rely on that.
  std::vector<ManagedObject*> ions{marker("light", lightMass, {first, second}), marker("heavy", heavyMass, {first, second})};
  save();
  const std::vector<Chromatogram*> runs{first, second};
  // The ratios are measured from the runs' spectra and not set by hand, so the bands further down
  // are computed from them.
  std::vector<IsotopeDistributionOperation::IonDescription> rows =
      IsotopeDistributionOperation::characterizeIsotopicDistributionForIons(ions, runs);
  ASSERT_EQ(rows.size(), 2u);
  const std::string firstKey = first->objectID().uriRepresentation();
  // Without ratios there would be no bands, and the colour loop would pass without probing
  // anything.
  ASSERT_FALSE(rows[0].chromatograms.at(firstKey).isotopeRatios.empty());

  ColorManager colours(defaults_);
  // The function holds a reference to colours, which therefore has to be declared before the
  // windows and outlive them.
  IsotopeDistributionWindows windows([&colours] { return colours.colorStack(); });
  auto pane = std::make_shared<ClusterPaneStandIn>();
  windows.showIsotopeDistributions(*markers, pane, rows);
  IsotopeDistributionWindowController* controller = windows.windowControllerFor(markers);
  ASSERT_NE(controller, nullptr);
  IsotopeDistributionViewController& content = controller->isotopeDistributionViewController();
  ASSERT_EQ(content.model().columnCount(), 6) << "name, m/z, charge, two runs and the reference column";
  // An X server shows a window some time after it was asked to, so the test waits before it grabs
  // and clicks.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window(), guiWaitLimitMs));

  RestorableTableView& table = content.isotopesTableView();
  const int column = content.model().columnIndex(firstKey);
  for (bool dark : {false, true}) {
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = !dark});
    // The change of appearance is worked off first, then repaint() draws the table at once, so the
    // grab does not catch the previous look.
    QApplication::processEvents();
    table.viewport()->repaint();
    const QImage shot = controller->window()->grab().toImage();
    saveScreenshot(shot, dark ? "isotope-window-dark" : "isotope-window-light");

    // Each band shows at its middle in its colour of the stack.
    const std::vector<QColor> stack = colours.colorStack();
    const QRect cell = table.visualRect(content.model().index(0, column));
    const QRect picture = CellDelegate::pictureRect(cell, QSize(IsotopeBarPicture::width, IsotopeBarPicture::height));
    // Cell rectangles are relative to the viewport while the screenshot covers the window, so the
    // probes need this shift.
    const QPoint offset = table.viewport()->mapTo(controller->window(), QPoint(0, 0));
    const std::vector<double>& ratios = content.cellAt(0, firstKey)->isotopeRatios;
    for (const IsotopeBand& band : IsotopeBarPicture::bands(ratios, stack.size())) {
      // Bands of no or one row are left out, having no inner row to probe.
      if (band.height < 2) continue;
      // A band at 18 that is 9 high is probed at row 18 + 9 / 2 = 22.
      const QPoint probe = offset + picture.topLeft() + QPoint(IsotopeBarPicture::width / 2, band.top + band.height / 2);
      // The point is in logical units and the image in device pixels: at a ratio of 2, point (40,
      // 30) is pixel (80, 60).
      const QColor seen = shot.pixelColor(probe * shot.devicePixelRatio());
      const QColor wanted = stack[band.colourIndex];
      // Allows a total difference of 12 over the three channels, such as 4 in each.
      EXPECT_LE(std::abs(seen.red() - wanted.red()) + std::abs(seen.green() - wanted.green()) +
                    std::abs(seen.blue() - wanted.blue()),
                12)
          << (dark ? "dark" : "light") << " band at " << band.top;
    }
  }
  // The appearance is shared by the whole process, so the dark setting would otherwise outlast the
  // loop.
  Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});

  // A click on the first row's quality box there is saved.
  const QRect cell = table.visualRect(content.model().index(0, column));
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                    CellDelegate::checkBoxRect(cell, QSize(IsotopeBarPicture::width, IsotopeBarPicture::height)).center());
  const auto* quantity = content.cellAt(0, firstKey);
  ASSERT_NE(quantity->ionVolume, nullptr);
  EXPECT_EQ(quantity->ionVolume->acceptableQuality(), false);
  EXPECT_TRUE(context().hasChanges()) << "the ion volume's group holds the change";
  save();
  EXPECT_FALSE(context().hasChanges());
  // Looks the volume up through the marker and the run, not through the cell, so the change is
  // shown to have reached the stored object.
  auto* stored = dynamic_cast<MolecularMarker*>(ions[0]);
  ASSERT_NE(stored->ionVolumeFor(first), nullptr);
  EXPECT_EQ(stored->ionVolumeFor(first)->acceptableQuality(), false);
  controller->close();
  // Queued events run while the pane, the colours and the window set still exist.
  QApplication::processEvents();
}

}  // namespace
}  // namespace tessivane::testing
