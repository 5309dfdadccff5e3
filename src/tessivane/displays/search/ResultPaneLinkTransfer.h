// ResultPaneLinkTransfer - the links a result, group or protein group pane hands to the pane that
// takes its place: each link of a carried kind made anew between its partner pane (a map, spectrum
// or fragment spectrum pane) and the new pane. Main thread only.
#pragma once

#include <span>

#include "tessivane/displays/search/rules/ResultPaneRules.h"

namespace tessivane {

class DisplayPane;

// from's links of kinds, made anew between their partner panes and to; a link to from itself or to
// to is left out, and a refused one is logged.
void transferPaneLinks(DisplayPane& from, DisplayPane& to, std::span<const CarriedLinkKind> kinds);

}  // namespace tessivane
