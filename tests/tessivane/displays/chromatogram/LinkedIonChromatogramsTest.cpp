// Tests of the multiple-ion chromatograms of a spectrum pane: the selected regions shown together in
// the linked "IonChromatogram" pane (made right of the first pane of the first row, reused next
// time), the alert without selections, and the fragment pane's one chromatogram per precursor
// selection ordered by m/z, with its warning about several selections told once.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/PartnerPanes.h"
#include "tessivane/displays/spectrum/RowsGrid.h"
#include "tessivane/displays/spectrum/SpectrumDisplayIonChromatograms.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/ui/Alert.h"

namespace tessivane::testing {
namespace {

// Runs the multiple-ion chromatogram action on spectrum and fragment panes of a synthetic run and
// checks the panes, links and traces that result. A test builds a run, places managers in the
// first row of grid_, adds regions to a pane's selections and performs the action. The grid is the
// managers' parent view controller, so a pane made by the action is noted in grid_.added and can
// be reached through grid_.rows. Alerts are found among the application's top-level widgets, which
// all tests share, so an alert left open would be counted by a later check.
class LinkedIonChromatogramsTest : public MapViewWorld {
protected:
  void SetUp() override {
    MapViewWorld::SetUp();
    registerChromatogramSpectrumPane(PaneKindRegistry::shared());
  }
  void TearDown() override {
    // Closed first, because an alert still open here belongs to the application and not to the
    // fixture, and the next test would read its message.
    closeAlerts();
    // As a member, grid_ lives until the fixture is destroyed, which is after TearDown; emptying
    // the rows lets go of the managers while the base world still stands.
    grid_.rows.clear();
    MapViewWorld::TearDown();
  }

  // Fragment spectra are built whatever the argument is, so a fragment pane can also be opened on
  // a run without parallel fragmentation. If the build fails, the failure is recorded and an empty
  // run is returned.
  SyntheticRun run(bool parallelFragmentation) {
    SyntheticRunSpec spec;
    spec.startTimes = evenStartTimes(20, 1.0, 0.5);
    spec.grid = MzGrid{400.0, 0.01, 1000};
    spec.fragmentSpectra = true;
    spec.parallelFragmentation = parallelFragmentation;
    Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
    EXPECT_TRUE(built.has_value()) << built.error().description();
    return built ? *built : SyntheticRun{};
  }
  // A shown pane of spectrum in the first row of the grid.
  template <class Pane>
  Pane& placedPane(SpectrumSingle* spectrum, std::string_view nib) {
    auto manager = makeManager<Spectrum_DisplayManager>(paneEnvironment, std::string(nib), spectrum);
    // Gives the pane's action a grid to put new panes into; without a parent there would be no row
    // to extend.
    manager->setParentViewController(&grid_);
    // The first pane placed opens row 0 and later ones are appended, so the order of the calls is
    // the order of the columns. The row also keeps the manager alive once this method returns its
    // pane by reference.
    if (grid_.rows.empty()) grid_.rows.emplace_back();
    grid_.rows[0].push_back(manager);
    auto* pane = dynamic_cast<Pane*>(manager->view());
    EXPECT_NE(pane, nullptr);
    pane->resize(600, 300);
    pane->show();
    return *pane;
  }
  // The alerts shown now, by message.
  static std::vector<std::string> alertMessages() {
    std::vector<std::string> messages;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* alert = dynamic_cast<Alert*>(widget); alert != nullptr && alert->isVisible())
        messages.push_back(alert->messageText().toStdString());
    return messages;
  }
  static void closeAlerts() {
    // The list of widgets is returned by value, so rejecting alerts while going through it does
    // not disturb the loop.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* alert = dynamic_cast<Alert*>(widget); alert != nullptr && alert->isVisible()) alert->reject();
    QApplication::processEvents();
  }
  // Gives null if the manager shows another kind of pane, so callers check the result before they
  // use it.
  static ChromSpectrum_Display* chromatogramPaneOfManager(const RowsGrid::Manager& manager) {
    return dynamic_cast<ChromSpectrum_Display*>(manager->view());
  }

  RowsGrid grid_;
};

TEST_F(LinkedIonChromatogramsTest, SelectedRegionsMakeOneChromatogramInTheLinkedPane) {
  const SyntheticRun built = run(false);
  auto& pane = placedPane<Spectrum_Display>(built.spectra.front(), Spectrum_DisplayManager::spectrumViewNib);

  // No selections: the alert, and no pane.
  EXPECT_FALSE(pane.validateAction(Spectrum_Display::multipleIonChromatogramSelector));
  // Performed although validation has just refused it, so the action itself must cope with missing
  // selections.
  pane.performAction(Spectrum_Display::multipleIonChromatogramSelector, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(alertMessages(), std::vector<std::string>{SpectrumDisplayIonChromatograms::noSelectionsMessage});
  // Closed here so that the check for no alerts further down speaks only of the action with two
  // regions.
  closeAlerts();
  EXPECT_TRUE(grid_.added.empty());

  // Added with the higher region first. The trace must run from the lowest start to the highest
  // end, 401 to 410, and not take its range from the first or the last region added.
  pane.selections().addSelectionFromXToX(407.0, 410.0);
  pane.selections().addSelectionFromXToX(401.0, 403.0);
  EXPECT_TRUE(pane.validateAction(Spectrum_Display::multipleIonChromatogramSelector)) << "two regions enable it";
  pane.performAction(Spectrum_Display::multipleIonChromatogramSelector, nullptr);
  ASSERT_EQ(grid_.added, std::vector<std::string>{"column 1 of row 0"});
  ChromSpectrum_Display* made = chromatogramPaneOfManager(grid_.rows[0][1]);
  ASSERT_NE(made, nullptr);
  const std::shared_ptr<Link> link = firstLinkOfKind(pane.spectrumDisplayManager().viewLinks(), LinkKind::IonChromatogram);
  ASSERT_NE(link, nullptr);
  // The link is found among the manager's links, yet its target is the pane itself.
  EXPECT_EQ(link->targetOfLink(), made);
  EXPECT_NE(firstLinkOfKind(made->spectrumDisplayManager().viewLinks(), LinkKind::IonChromatogram), nullptr) << "both ways";
  ASSERT_NE(made->shownTrace(), nullptr);
  EXPECT_EQ(made->shownTrace()->spectrumName(), "2 location(s) chrom.");
  EXPECT_EQ(made->shownTrace()->startX2(), 401.0);
  EXPECT_EQ(made->shownTrace()->endX2(), 410.0);
  EXPECT_TRUE(alertMessages().empty());

  // Again with three regions: the same pane shows them.
  pane.selections().addSelectionFromXToX(404.0, 405.0);
  pane.performAction(Spectrum_Display::multipleIonChromatogramSelector, nullptr);
  // The count stays at one because the link made by the first action leads back to the existing
  // pane.
  EXPECT_EQ(grid_.added.size(), 1U);
  EXPECT_EQ(made->shownTrace()->spectrumName(), "3 location(s) chrom.");
}

TEST_F(LinkedIonChromatogramsTest, FragmentPanesMakeOneChromatogramPerPrecursorSelectionByMz) {
  const SyntheticRun built = run(true);
  ASSERT_FALSE(built.fragmentSpectra.empty());
  FragmentSpectrum* fragment = built.fragmentSpectra.front();
  // Three selections, not in m/z order.
  for (const double mz : {430.0, 410.0, 450.0}) {
    Expected<PrecursorSelection*> added = context().insertNewObject<PrecursorSelection>("PrecursorSelection");
    ASSERT_TRUE(added.has_value());
    (*added)->setMz(mz);
    ASSERT_TRUE(fragment->mutablePrecursorSelections().insert(*added).has_value());
  }
  auto& pane = placedPane<FragSpectrum_Display>(fragment, Spectrum_DisplayManager::fragSpectrumViewNib);
  // One pane linked already: the first selection by m/z goes there.
  auto& linked = placedPane<ChromSpectrum_Display>(nullChromatogram(*built.run), Spectrum_DisplayManager::chromSpectrumViewNib);
  // Linked before the action runs, so three selections need only two new panes.
  ASSERT_TRUE(Link::make(&pane.spectrumDisplayManager(), &linked.spectrumDisplayManager())
                  ->registerForLink(LinkKinds::value(LinkKind::IonChromatogram), true));

  pane.selections().addSelectionFromXToX(120.0, 121.0);
  pane.selections().addSelectionFromXToX(130.0, 131.0);
  pane.performAction(Spectrum_Display::multipleIonChromatogramSelector, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(alertMessages(), std::vector<std::string>{FragSpectrum_Display::severalPrecursorsMessage}) << "told once";
  // Both new panes are put directly right of the fragment pane, so the second insertion pushes the
  // first one from column 1 to column 2.
  EXPECT_EQ(grid_.added, (std::vector<std::string>{"column 1 of row 0", "column 1 of row 0"}));
  // The row: the fragment pane, the later new pane, the earlier one, the linked pane.
  ASSERT_EQ(grid_.rows[0].size(), 4U);
  // Listed in the order in which the panes are served: the linked one gets 410, the first new one,
  // now in column 2, gets 430, and the last, in column 1, gets 450.
  const std::vector<ChromSpectrum_Display*> byMz{&linked, chromatogramPaneOfManager(grid_.rows[0][2]),
                                                 chromatogramPaneOfManager(grid_.rows[0][1])};
  // Lies below every m/z used here, so the first pane passes. The strict comparison also fails if
  // two panes were given the same selection.
  double previousMz = -1.0;
  for (ChromSpectrum_Display* chromatogram : byMz) {
    ASSERT_NE(chromatogram, nullptr);
    ChromatogramSpectrum* trace = chromatogram->shownTrace();
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->isFragmentChromatogram(), true);
    ASSERT_NE(trace->precursorSelection(), nullptr);
    const double mz = trace->precursorSelection()->mz().value_or(0.0);
    EXPECT_GT(mz, previousMz) << "ordered by precursor m/z";
    previousMz = mz;
  }
}

TEST_F(LinkedIonChromatogramsTest, FragmentPanesOfRunsWithoutParallelFragmentationDoNothing) {
  const SyntheticRun built = run(false);
  ASSERT_FALSE(built.fragmentSpectra.empty());
  auto& pane = placedPane<FragSpectrum_Display>(built.fragmentSpectra.front(), Spectrum_DisplayManager::fragSpectrumViewNib);
  // Tried without regions and then with two. In a spectrum pane the first would raise an alert and
  // the second make a pane; here the kind of run outranks both.
  pane.performAction(Spectrum_Display::multipleIonChromatogramSelector, nullptr);
  pane.selections().addSelectionFromXToX(120.0, 121.0);
  pane.selections().addSelectionFromXToX(130.0, 131.0);
  pane.performAction(Spectrum_Display::multipleIonChromatogramSelector, nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(alertMessages().empty()) << "not even the alert about no selections";
  EXPECT_TRUE(grid_.added.empty());
}

}  // namespace
}  // namespace tessivane::testing
