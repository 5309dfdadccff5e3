// SearchPaneKinds - the kinds of display of database search results in the pane-kind registry, and
// the script commands their panes answer.
#pragma once

namespace tessivane {

class PaneKindRegistry;

// The peptide pane and the search result pane (also under the view type older saved panes name);
// also adds the script commands.
void registerSearchPaneKinds(PaneKindRegistry& registry);
// "showPeptideFragmentSpectrum:" ("peptideID") and "showPeptideQuantificationChromatogram:" ("ion",
// "chromatogram"), sent to a result pane: each answers the pane it showed, or fails (-10000) with
// the reason.
void registerSearchPaneScriptCommands();

}  // namespace tessivane
