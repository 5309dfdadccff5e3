/*
 * Joins two panes over a precursor link. The link kind's wire function finds the spectrum pane and
 * the fragment ion table at either end, and has the link hold an observation that redraws the
 * spectrum's info labels.
 */
#include "tessivane/displays/spectrum/SpectrumLinkWiring.h"

#include <QtCore/QPointer>

#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/spectrum/FragmentIonSelectionSource.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {

namespace {

void labelFromFragmentIonSelection(Link& link, LinkFiling::Filed /*filed*/) {
  auto* spectrum = dynamic_cast<Spectrum_DisplayManager*>(link.sourceOfLinkManager());
  DisplayPane_DisplayManager* other = link.targetOfLinkManager();
  // The source end wins when both ends are spectrum panes; other is the opposite end in either
  // case.
  if (spectrum == nullptr) {
    spectrum = dynamic_cast<Spectrum_DisplayManager*>(link.targetOfLinkManager());
    other = link.sourceOfLinkManager();
  }
  auto* source = dynamic_cast<FragmentIonSelectionSource*>(other);
  if (spectrum == nullptr || source == nullptr) return;
  // The weak pointer matters because the link may outlast the info layer; a selection change after
  // that does nothing.
  link.holdWiring(source->observeFragmentIonSelection([info = QPointer<SpectrumInfo_DisplayManager>(&spectrum->infoDisplayManager())] {
    if (info != nullptr) info->drawInfoLabels();
  }));
}

}  // namespace

void registerSpectrumLinkWiring(LinkWiring& wiring) {
  wiring.add(LinkKinds::value(LinkKind::PrecursorLink),
             LinkWiring::KindWiring{.wire = labelFromFragmentIonSelection, .unwire = nullptr, .replacements = {}});
}

}  // namespace tessivane
