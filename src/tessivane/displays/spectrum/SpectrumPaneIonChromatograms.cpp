/*
 * Routes ion chromatograms of the shown spectrum into chromatogram panes. Both public methods
 * first need the run of that spectrum, then look for a target pane over the manager's links and
 * open a new linked one where none is found. The target pane computes and shows the trace from the
 * ranges it is given. Since a new pane is registered under the same link kind, the next call can
 * find it again.
 */
#include "tessivane/displays/spectrum/SpectrumPaneIonChromatograms.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/ChromatogramTracePane.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/spectrum/PartnerPanes.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {

namespace {

// The chromatogram pane at an end of link: its source when that is one, else its target.
ChromatogramTracePane* chromatogramEndOf(const Link& link) {
  if (ChromatogramTracePane* source = chromatogramPaneOf(link.sourceOfLink())) return source;
  return chromatogramPaneOf(link.targetOfLink());
}

// Returns a copy, which keeps its length and order while the caller registers further links; a
// kind with no entry gives an empty list.
std::vector<std::shared_ptr<Link>> ionChromatogramLinks(const ViewLinks& links) {
  const auto found = links.find(std::string(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(LinkKind::IonChromatogram))));
  return found != links.end() ? found->second : std::vector<std::shared_ptr<Link>>{};
}

// The set of precursor selections has no order of its own; by m/z the panes keep theirs from one
// run of the action to the next.
std::vector<PrecursorSelection*> selectionsByMz(std::vector<PrecursorSelection*> selections) {
  // Nulls have to go before sorting, because the comparison dereferences both sides.
  std::erase(selections, nullptr);
  // A selection without an m/z counts as 0, so 700, none, 500 is ordered none, 500, 700. The sort
  // is stable: equal values keep the order they came in.
  std::stable_sort(selections.begin(), selections.end(), [](const PrecursorSelection* a, const PrecursorSelection* b) {
    return a->mz().value_or(0.0) < b->mz().value_or(0.0);
  });
  return selections;
}

}  // namespace

SpectrumPaneIonChromatograms::SpectrumPaneIonChromatograms(Spectrum_DisplayManager& manager) : manager_(manager) {}

void SpectrumPaneIonChromatograms::showLinkedIonChromatogram(const std::vector<Interval>& ranges) {
  SpectrumSingle* shown = manager_.spectrum();
  Chromatogram* run = shown != nullptr ? shown->chromatogram() : nullptr;
  if (run == nullptr) return;
  const std::vector<std::shared_ptr<Link>> links = ionChromatogramLinks(manager_.viewLinks());
  // Only the first link is looked at. If it is null or has no chromatogram pane at either end, a
  // new pane is opened even when a later link would have one.
  ChromatogramTracePane* target = !links.empty() && links.front() != nullptr ? chromatogramEndOf(*links.front()) : nullptr;
  if (target == nullptr) target = chromatogramPaneOf(makeLinkedIonChromatogramPane(*run));
  if (target != nullptr) target->displayChromatogramFromXRanges(ranges, std::nullopt);
}

void SpectrumPaneIonChromatograms::showLinkedFragmentChromatograms(const std::vector<Interval>& ranges) {
  auto* fragment = dynamic_cast<FragmentSpectrum*>(manager_.spectrum());
  Chromatogram* run = fragment != nullptr ? fragment->chromatogram() : nullptr;
  if (run == nullptr) return;
  const std::vector<PrecursorSelection*> selections = selectionsByMz(fragment->precursorSelections());
  if (selections.empty()) return;
  // Taken once: the links this run adds do not count.
  const std::vector<std::shared_ptr<Link>> links = ionChromatogramLinks(manager_.viewLinks());
  // Selections and links are paired by index. With three selections and one usable link, the first
  // selection reuses the linked pane and the other two get new ones; links beyond the number of
  // selections are left alone. A pane that cannot be made skips its selection only.
  for (std::size_t i = 0; i < selections.size(); ++i) {
    ChromatogramTracePane* target = i < links.size() && links[i] != nullptr ? chromatogramEndOf(*links[i]) : nullptr;
    if (target == nullptr) target = chromatogramPaneOf(makeLinkedIonChromatogramPane(*run));
    if (target != nullptr) target->displayFragmentChromatogramFromXRanges(ranges, std::nullopt, selections[i], nullptr);
  }
}

// Only the grid keeps a pane: a spectrum pane in no window gets none (nothing would hold it).
DisplayPane* SpectrumPaneIonChromatograms::makeLinkedIonChromatogramPane(Chromatogram& run) {
  // Checked before the empty trace is asked for, so a pane outside any grid does not cause one to
  // be made.
  PaneGridHost* host = manager_.parentViewController();
  if (host == nullptr) {
    logWarning(displaysLogCategory, "No chromatogram pane was opened for a spectrum pane that is in no window.");
    return nullptr;
  }
  ChromatogramSpectrum* emptyTrace = nullChromatogram(run);
  if (emptyTrace == nullptr) {
    logWarning(displaysLogCategory, "No chromatogram pane was opened: no empty trace of the run could be made.");
    return nullptr;
  }
  auto made = makeManager<Spectrum_DisplayManager>(manager_.environment(), std::string(Spectrum_DisplayManager::chromSpectrumViewNib), emptyTrace);
  // The host is set before the pane enters the grid, and the grid must hold it before this
  // function returns: made is a local pointer, and the caller gets only the raw view.
  made->setParentViewController(host);
  host->addViewOfViewControllerAsColumnBeforeColumnInRow(made, 1, 0);
  // A failed registration is only logged. The new pane stays open and still receives its
  // chromatogram, but later calls cannot find it through this link.
  if (!Link::make(&manager_, made.get())->registerForLink(LinkKinds::value(LinkKind::IonChromatogram), true))
    logWarning(displaysLogCategory, "A new chromatogram pane could not be linked to the spectrum pane it was opened from.");
  return made->view();
}

}  // namespace tessivane
