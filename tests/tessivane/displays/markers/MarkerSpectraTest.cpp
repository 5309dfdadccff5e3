// The spectra behind markers: the fragment spectrum of a run with parallel fragmentation at the
// marker's time for its best-covering precursor selection, the marker's own fragment spectrum, both
// with the sequence pane beside them, and the isotope distributions of the markers with the summed
// spectrum of one marker's isotope cluster.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include "foundations/ErrorDomains.h"
#include "stored/Sequence.h"
#include "stored/SpectrumView.h"
#include "stored/markers/MarkerFragment.h"
#include "support/gui/MenuProbes.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "tessivane/displays/framework/IsotopeDistributionWindowOpener.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/sequence/SequencePaneKinds.h"
#include "tessivane/displays/sequence/Sequence_DisplayManager.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"

#include "MarkerChromatogramWorld.h"

namespace tessivane::testing {
namespace {

// Checks which spectrum and sequence panes open when marker commands run, and that commands
// lacking what they need open none. The fixture gives M1 a sequence and a time on each fragment;
// the tests then act through the marker pane's manager and follow its view links to the spectrum
// pane, and that pane's links to the sequence pane. The recorder here stands in for the isotope
// window: it keeps the arguments of the last request, so they can be compared without a window
// being shown. It holds the opener weakly, so recording does not prolong the opener's life.
class RecordedIsotopeWindows final : public IsotopeDistributionWindowOpener {
public:
  void showIsotopeDistributions(ManagedObject& container, std::weak_ptr<IsotopeClusterDisplay> opener, Rows rows) override {
    shownFor = &container;
    shownBy = std::move(opener);
    shownRows = std::move(rows);
  }
  ManagedObject* shownFor = nullptr;
  std::weak_ptr<IsotopeClusterDisplay> shownBy;
  Rows shownRows;
};

class MarkerSpectra : public MarkerChromatogramWorld {
protected:
  void SetUp() override {
    MarkerChromatogramWorld::SetUp();
    // The kinds are put into the shared registry before a test opens anything, so that a sequence
    // pane can be created beside a spectrum.
    registerSequencePaneKinds(PaneKindRegistry::shared());
    // Every fragment of M1 follows it in the run: a marker found there.
    for (const auto& fragment : m1->markerFragmentGroup()->fragmentList()) fragment->setCorrelationBasedTimeIn(apexTime, run);
    m1->setSequence("PEPTIDEK");
  }

  // Runs pending Qt events first, then takes the first link of the given kind and returns the
  // manager at its far end. The result is null if there is no such link, if the far end is empty
  // or if it is not a spectrum pane.
  Spectrum_DisplayManager* linkedSpectrumPane(LinkKind kind) {
    QApplication::processEvents();
    const auto found = manager->viewLinks().find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind)));
    if (found == manager->viewLinks().end() || found->second.empty()) return nullptr;
    const Link& link = *found->second.front();
    // The marker pane's manager may be either end of the link, so the other end is chosen by
    // comparing the source with it.
    DisplayPane* shown = link.sourceOfLinkManager() == manager.get() ? link.targetOfLink() : link.sourceOfLink();
    return shown != nullptr ? dynamic_cast<Spectrum_DisplayManager*>(shown->displayManager()) : nullptr;
  }
  // Here the direction is fixed: the sequence pane is the source of the link and the spectrum pane
  // its target. No events are run, so call linkedSpectrumPane first.
  static Sequence_DisplayManager* sequencePaneOf(Spectrum_DisplayManager& spectrumPane) {
    const auto found = spectrumPane.viewLinks().find("SequenceLink");
    if (found == spectrumPane.viewLinks().end() || found->second.empty()) return nullptr;
    return dynamic_cast<Sequence_DisplayManager*>(found->second.front()->sourceOfLinkManager());
  }
  // The pane must represent a stored Sequence, as its value is read without a check.
  static std::optional<std::string> sequenceOf(Sequence_DisplayManager& pane) {
    return pane.representedObject().storedObject.as<Sequence>()->value();
  }
};

TEST_F(MarkerSpectra, TheMenuShowsTheBestCoveredSpectrumAtTheMarkersTimeInANewTopRowAndReusesItsPanes) {
  openPane();
  selectMarker(m1);
  // No run is passed, and with a single run in the group the spectrum appears without a chooser;
  // the test with two runs shows the other path.
  manager->performAction("displayMultipleSelectionFragmentSpectrum:", nullptr);
  Spectrum_DisplayManager* spectrumPane = linkedSpectrumPane(LinkKind::PrecursorLink);
  ASSERT_NE(spectrumPane, nullptr);
  ASSERT_NE(dynamic_cast<FragSpectrum_Display*>(spectrumPane->viewIfLoaded()), nullptr);
  // The expected spectrum is looked up straight from the run, and the check below compares
  // addresses, so the pane has to show that very stored object and not an equal one.
  FragmentSpectrum* expected = fragmentSpectrumAtTimePointForPrecursors(*run, apexTime, {selection});
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(spectrumPane->spectrumView()->spectrum(), expected);
  // A y of 0.0 is the top row of the grid.
  EXPECT_EQ(window->grid()->viewLocation(*spectrumPane->viewIfLoaded()).y, 0.0);
  Sequence_DisplayManager* sequencePane = sequencePaneOf(*spectrumPane);
  ASSERT_NE(sequencePane, nullptr);
  EXPECT_EQ(sequenceOf(*sequencePane), std::optional<std::string>("PEPTIDEK"));

  // A second marker in the same run reuses both panes; its sequence goes into the entry only.
  m1->setSequence("ELVISK");
  manager->displayMultipleSelectionFragmentSpectrum(*m1, run, pane->molecularMarkerTable());
  EXPECT_EQ(linkedSpectrumPane(LinkKind::PrecursorLink), spectrumPane);
  EXPECT_EQ(sequencePaneOf(*spectrumPane), sequencePane);
  // linkedSpectrumPane looks only at the first link, so a second pane would go unnoticed there;
  // the count of one rules it out.
  EXPECT_EQ(manager->viewLinks().find("PrecursorLink")->second.size(), 1u);
}

// The cases share one pane and run in order, and changes to M2 carry over. A link left by one case
// would therefore make the later ones fail as well, so the first message is the one to read.
TEST_F(MarkerSpectra, NothingIsShownForMarkersOrRunsThatCannotHaveAParallelSpectrum) {
  openPane();
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"a marker without correlation time", [this] { manager->displayMultipleSelectionFragmentSpectrumFor(m2, run, nullptr); }},
      {"an undetected marker",
       [this] {
         // The marker now has a time of its own, so a missing time no longer explains the empty
         // result. SetUp gave fragment times to M1 only.
         m2->setCorrelationBasedTimeInChromatogram(apexTime, run);
         manager->displayMultipleSelectionFragmentSpectrumFor(m2, run, nullptr);
       }},
      {"no run", [this] { manager->displayMultipleSelectionFragmentSpectrumFor(m1, nullptr, nullptr); }},
      {"a run without parallel fragmentation",
       [this] {
         run->setParallelFragmentation(false);
         manager->displayMultipleSelectionFragmentSpectrumFor(m1, run, nullptr);
         // The flag is restored so that the following cases do not pass merely because the run
         // lacks parallel fragmentation.
         run->setParallelFragmentation(true);
       }},
      {"a chooser dismissed", [this] { manager->chromatograms().chooseChromatogram(MolecularMarker_DisplayManager::ChooserPurpose::fragmentSpectrum, std::nullopt, false); }},
      {"a marker without a spectrum of its own", [this] {
         // The action works on the selected marker, and M1 has a sequence and fragment times but
         // is given no fragment spectrum in this test.
         selectMarker(m1);
         manager->performAction("displayFragmentSpectrum:", nullptr);
       }},
  };
  for (const Case& c : cases) {
    c.arrange();
    EXPECT_EQ(linkedSpectrumPane(LinkKind::PrecursorLink), nullptr) << c.what;
  }
}

TEST_F(MarkerSpectra, AMarkerWithoutSequenceAndItsOwnUnidentifiedSpectrumGetNoSequencePane) {
  openPane();
  // The sequence from SetUp is removed before the spectrum is shown, since it is what would bring
  // up the sequence pane.
  m1->setSequence(std::nullopt);
  manager->displayMultipleSelectionFragmentSpectrumFor(m1, run, nullptr);
  Spectrum_DisplayManager* spectrumPane = linkedSpectrumPane(LinkKind::PrecursorLink);
  ASSERT_NE(spectrumPane, nullptr);
  EXPECT_EQ(sequencePaneOf(*spectrumPane), nullptr);

  // The name button shows the marker's own fragment spectrum in the same pane.
  FragmentSpectrum* own = fragmentSpectrumAtTimePoint(*run, 9.5);
  ASSERT_NE(own, nullptr);
  m1->setFragmentSpectrum(own);
  selectMarker(m1);
  // Clicking the name column goes through the same PrecursorLink as the menu command, so the
  // existing pane is kept and only its spectrum changes.
  manager->cellClicked(MolecularMarker_DisplayManager::Table::markers, std::string(MolecularMarker_DisplayManager::nameColumn), false);
  EXPECT_EQ(linkedSpectrumPane(LinkKind::PrecursorLink), spectrumPane);
  EXPECT_EQ(spectrumPane->spectrumView()->spectrum(), own);
  EXPECT_EQ(sequencePaneOf(*spectrumPane), nullptr);
}

TEST_F(MarkerSpectra, TwoRunsAskWhichRunInTheChooserAndTheChoiceShowsItsSpectrum) {
  Chromatogram* second = insert<Chromatogram>("Chromatogram");
  second->setChromatogramName("Run 2");
  // The second run joins the group before the pane opens, so the command finds two candidates and
  // must ask.
  ASSERT_TRUE(group->mutableChromatograms().insert(second).has_value());
  openPane();
  selectMarker(m1);
  manager->performAction("displayMultipleSelectionFragmentSpectrum:", nullptr);
  ASSERT_NE(manager->chromatograms().chromatogramSelectorView(), nullptr);
  EXPECT_EQ(manager->chromatograms().chromatogramSelectorView()->actions().size(), 2);
  // While the chooser is up nothing may be linked yet; the spectrum comes only with the choice.
  EXPECT_EQ(linkedSpectrumPane(LinkKind::PrecursorLink), nullptr);
  // Triggering the first action does what a click on it would, and the expected spectrum below is
  // accordingly taken from run and not from the second one.
  manager->chromatograms().chromatogramSelectorView()->actions().front()->trigger();  // "Run 1"
  Spectrum_DisplayManager* spectrumPane = linkedSpectrumPane(LinkKind::PrecursorLink);
  ASSERT_NE(spectrumPane, nullptr);
  EXPECT_EQ(spectrumPane->spectrumView()->spectrum(), fragmentSpectrumAtTimePointForPrecursors(*run, apexTime, {selection}));
}

TEST_F(MarkerSpectra, TheIsotopeWindowListsTheSelectedMarkersAndAClusterIsSummedBelowThePane) {
  RecordedIsotopeWindows windows;
  paneEnvironment.windowServices->setIsotopeDistributionWindows(&windows);
  openPane();
  // Two rows are selected, and the recorder must receive exactly two rows for the group.
  manager->molecularMarkersController().setSelectionIndexes({0, 1});
  ASSERT_TRUE(chooseMenuItem(*pane->markerTableMenu(), MolecularMarker_Display::displayIsotopeDistributionWindowSelector));
  EXPECT_EQ(windows.shownFor, group);
  EXPECT_EQ(windows.shownRows.size(), 2u);
  // The opener handed over is the manager itself, seen through its IsotopeClusterDisplay base. Had
  // it gone, lock() would give null and the comparison would fail.
  EXPECT_EQ(windows.shownBy.lock().get(), static_cast<IsotopeClusterDisplay*>(manager.get()));

  // M1 has no charge: it is drawn as singly charged around its correlation time.
  Expected<void> shown = manager->displayIsotopicDistribution(*m1, nullptr, *run);
  ASSERT_TRUE(shown.has_value()) << shown.error().description();
  Spectrum_DisplayManager* cluster = linkedSpectrumPane(LinkKind::IonSpectrum);
  ASSERT_NE(cluster, nullptr);
  const auto* summed = cluster->spectrumView()->spectrum();
  ASSERT_NE(summed, nullptr);
  // Since y grows downwards from 0.0 at the top, a greater y means that the cluster pane lies
  // below the marker pane.
  EXPECT_GT(window->grid()->viewLocation(*cluster->viewIfLoaded()).y, window->grid()->viewLocation(*pane).y);

  // A group is no marker, so the request comes back as an error value, with code and message both
  // checked.
  Expected<void> refused = manager->displayIsotopicDistribution(*group, nullptr, *run);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code(), 111);
  EXPECT_EQ(refused.error().message(), "No marker defined to show the isotopic distribution.");
  // The recorder is a local of this test, so the services must drop its address before it goes out
  // of scope.
  paneEnvironment.windowServices->setIsotopeDistributionWindows(nullptr);
}

}  // namespace
}  // namespace tessivane::testing
