// PartnerPanes - the pane a spectrum pane's action shows its result in: an end of the first link of
// a kind that is of the wanted class, or a new pane in a new row above the pane that acts, linked to
// it both ways; and the classes actions want (exactly a spectrum pane, a fragment spectrum pane, a
// chromatogram pane). Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"

namespace tessivane {

class ChromatogramTracePane;
class FragSpectrum_Display;
class SpectrumSingle;
class Spectrum_Display;
class Spectrum_DisplayManager;

std::shared_ptr<Link> firstLinkOfKind(const ViewLinks& links, LinkKind kind);

using PaneTest = std::function<bool(const DisplayPane*)>;
bool isExactlySpectrumPane(const DisplayPane* pane);
bool isFragmentSpectrumPane(const DisplayPane* pane);
// A pane of the nib "ChromSpectrumView" that takes chromatograms.
bool isChromatogramPane(const DisplayPane* pane);

// Of link's two ends, the target when it passes wanted, else the source when that does; nullptr
// when neither does (a link to a pane of another class).
DisplayPane* linkEndPassing(const Link& link, const PaneTest& wanted);
// The same over the first link of kind of manager; nullptr without such a link.
DisplayPane* partnerOverFirstLink(const DisplayPane_DisplayManager& manager, LinkKind kind, const PaneTest& wanted);
ChromatogramTracePane* chromatogramPaneOf(DisplayPane* pane);
// The chromatogram end of a link as a spectrum pane manager, or nullptr.
Spectrum_DisplayManager* chromatogramManagerOfLink(const Link& link);

// A new pane of spectrum's kind (chromatogram, fragment spectrum or spectrum pane) showing it, in a
// new row above pane's row (the first row for a pane in no grid), linked to pane by kind both ways.
// nullptr, with a log line, when pane is in no window or nothing is given to show.
DisplayPane* insertLinkedPaneAbove(DisplayPane& pane, SpectrumSingle* spectrum, LinkKind kind);

}  // namespace tessivane
