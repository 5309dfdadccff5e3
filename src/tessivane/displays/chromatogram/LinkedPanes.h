// LinkedPanes - the panes a map or chromatogram pane sends what the user picks to: the first link of
// a kind, the pane of an exact class at one of its ends, and a new pane made below a pane and
// linked to it both ways. Main thread only.
#pragma once

#include <memory>
#include <typeinfo>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"
#include "tessivane/displays/spectrum/PartnerPanes.h"

namespace tessivane {

class Chromatogram;
class DisplayPane_DisplayManager;
class SpectrumSingle;

// The pane of exactly class Pane (not a subclass) at either end of link, the target first; nullptr
// when neither end is one, as for a link made to a pane of another class.
template <class Pane>
Pane* linkedPaneOfClass(const Link& link) {
  for (DisplayPane* end : {link.targetOfLink(), link.sourceOfLink()})
    if (end != nullptr && typeid(*end) == typeid(Pane)) return static_cast<Pane*>(end);
  return nullptr;
}

// A new pane showing placeholder (a chromatogram pane for a trace, else a spectrum pane) in a row of
// its own below pane's row (row 1 when pane's place is unknown). nullptr, with a log line, when
// pane is in no window.
DisplayPane* insertPaneBelow(DisplayPane& pane, SpectrumSingle* placeholder);
// The same, linked to pane by kind both ways.
DisplayPane* insertLinkedPaneBelow(DisplayPane& pane, SpectrumSingle* placeholder, LinkKind kind);

// The chromatogram pane asking sends the ion chromatograms of run to: the one its ion chromatogram
// link names, else a new one showing run's empty trace in the second column of the first row.
// nullptr when there is none and none can be made.
DisplayPane* ionChromatogramPaneFor(DisplayPane_DisplayManager& asking, Chromatogram& run);

}  // namespace tessivane
