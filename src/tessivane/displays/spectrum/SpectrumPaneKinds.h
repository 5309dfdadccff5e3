// SpectrumPaneKinds - the display kinds of the spectrum folder, registered by displays/kinds: the
// spectrum pane, made by the display factory for a stored spectrum by its exact class ("SpectrumView"
// for SpectrumSingle and Spectrum unless a parallel fragmentation view is asked for,
// "ChromSpectrumView" for ChromatogramSpectrum, "FragSpectrumView" for FragmentSpectrum unless a
// parallel fragmentation view is asked for), and the plain spectrum curve, which is only decoded
// (an overlay inside a pane's archive).
#pragma once

namespace tessivane {

class PaneKindRegistry;

void registerSpectrumPaneKinds(PaneKindRegistry& registry);

}  // namespace tessivane
