/*
 * Makes the parallel comparison pane for a spectrum and joins it to a chromatogram pane when a
 * link between them is filed. The factory picks a nib by the spectrum's class, while the wire and
 * unwire callbacks work out which end of the link plays which part. Both go through panesOf for
 * that, so the link may run in either direction. No state is kept here: the comparison manager
 * sets up and removes what the link shows.
 */
#include "tessivane/displays/spectrum/ParallelFragmentPaneKinds.h"

#include <typeinfo>

#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "tessivane/displays/framework/DisplayPaneDelegateProtocol.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/ManagerKindRegistration.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"
#include "tessivane/displays/spectrum/ParallelFragSpectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {

namespace {

PaneKind::Manager makeParallelFragmentPane(const PaneEnvironment& environment, const RepresentedObject& dataObject,
                                           const Value::Dictionary&) {
  auto* spectrum = dataObject.storedObject.as<SpectrumSingle>();
  if (spectrum == nullptr) return nullptr;
  // typeid compares the exact class, so an object of a further subclass of either spectrum class
  // falls through to the nullptr below.
  if (typeid(*spectrum) == typeid(FragmentSpectrum))
    return makeManager<ParallelFragSpectrum_DisplayManager>(
        environment, std::string(ParallelFragSpectrum_DisplayManager::fragSpectrumViewNib), spectrum);
  if (typeid(*spectrum) == typeid(Spectrum))
    return makeManager<ParallelFragSpectrum_DisplayManager>(
        environment, std::string(ParallelFragSpectrum_DisplayManager::spectrumViewNib), spectrum);
  return nullptr;
}

// The comparison at an end of a link: the manager itself, or the one that embeds it.
ParallelFragSpectrum_DisplayManager* comparisonOf(DisplayPane_DisplayManager* manager) {
  if (auto* comparison = dynamic_cast<ParallelFragSpectrum_DisplayManager*>(manager)) return comparison;
  // An embedded pane reaches its comparison through its delegate; a null manager, a null delegate
  // or an administrator of another class gives nullptr.
  DisplayPaneDelegateProtocol* delegate = manager != nullptr ? manager->delegate() : nullptr;
  return delegate != nullptr ? dynamic_cast<ParallelFragSpectrum_DisplayManager*>(delegate->linkAdminstrator()) : nullptr;
}

// The nib is checked as well as the class, because Spectrum_DisplayManager also serves plain and
// fragment spectrum nibs.
Spectrum_Display* chromatogramPaneOf(DisplayPane_DisplayManager* manager) {
  auto* pane = dynamic_cast<Spectrum_DisplayManager*>(manager);
  if (pane == nullptr || pane->nibName() != Spectrum_DisplayManager::chromSpectrumViewNib) return nullptr;
  return dynamic_cast<Spectrum_Display*>(pane->view());
}

struct LinkedPanes {
  ParallelFragSpectrum_DisplayManager* comparison = nullptr;
  Spectrum_Display* chromatogram = nullptr;
};

// The source is tried as the comparison first; if it is none, the ends swap roles. Either member
// may still be null, so callers check the ones they use.
LinkedPanes panesOf(const Link& link) {
  if (ParallelFragSpectrum_DisplayManager* comparison = comparisonOf(link.sourceOfLinkManager()))
    return {comparison, chromatogramPaneOf(link.targetOfLinkManager())};
  return {comparisonOf(link.targetOfLinkManager()), chromatogramPaneOf(link.sourceOfLinkManager())};
}

void establishComparisonLink(Link& link, LinkFiling::Filed filed) {
  if (!filed.any()) return;
  const LinkedPanes panes = panesOf(link);
  if (panes.comparison != nullptr && panes.chromatogram != nullptr) panes.comparison->establishLinkToChromSpectrum(panes.chromatogram);
}

// The removal needs the comparison alone, so it goes ahead even when the other end does not
// resolve to a chromatogram pane.
void removeComparisonLink(Link& link) {
  if (ParallelFragSpectrum_DisplayManager* comparison = panesOf(link).comparison) comparison->removeLinkToChromSpectrum();
}

}  // namespace

void registerParallelFragmentPaneKind(PaneKindRegistry& registry) {
  addManagerKind<ParallelFragSpectrum_DisplayManager>(registry, {.factory = makeParallelFragmentPane});
}

void registerParallelFragmentLinkWiring(LinkWiring& wiring) {
  wiring.add(LinkKinds::value(LinkKind::ParallelFragSpecChromatogram),
             LinkWiring::KindWiring{.wire = establishComparisonLink, .unwire = removeComparisonLink, .replacements = {}});
}

}  // namespace tessivane
