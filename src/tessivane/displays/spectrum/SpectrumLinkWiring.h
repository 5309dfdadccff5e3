// SpectrumLinkWiring - what registering a link of a kind the spectrum panes own does:
//   "PrecursorLink" (5): whether or not the link is new, the info layer of its spectrum pane (the
//   source when that is a spectrum pane, else the target) draws its labels anew whenever the
//   selection of the other pane's fragment ion table changes (FragmentIonSelectionSource); the
//   link holds that observation until it is unregistered.
// Main thread only.
#pragma once

namespace tessivane {

class LinkWiring;

void registerSpectrumLinkWiring(LinkWiring& wiring);

}  // namespace tessivane
