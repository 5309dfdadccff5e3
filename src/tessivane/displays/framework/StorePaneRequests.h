// StorePaneRequests - the application's PaneRequests: links between panes registered through Link,
// stored relationships set on the objects of the main context, quantifications and marker
// characterisations handed to the dragged pane (ChromatogramLinkingSource, ChromatogramGroupLinkable)
// or its stored object (the dragged object itself where no pane is dragged), runs, search results
// and protein groups added to their groups, and new panes placed by the arrangement of the grid
// that shows the asking pane. It keeps nothing of its own: the application builds one beside its
// PaneEnvironment, a test one for its fixture. Main thread only.
#pragma once

#include "tessivane/displays/framework/PaneRequests.h"

namespace tessivane {

class StorePaneRequests final : public PaneRequests {
public:
  bool linkPanes(LinkPanesRequest request) const override;
  bool linkObjects(LinkObjectsRequest request) const override;
  [[nodiscard]] Expected<bool> quantifyPeptides(QuantifyPeptidesRequest request) const override;
  [[nodiscard]] Expected<bool> quantifyIons(QuantifyIonsRequest request) const override;
  bool characterizeMarkers(CharacterizeMarkersRequest request) const override;
  bool addRunsToGroup(AddRunsToGroupRequest request) const override;
  [[nodiscard]] Expected<bool> quantifyPeptidesInGroup(QuantifyPeptidesInGroupRequest request) const override;
  [[nodiscard]] Expected<bool> quantifyIonsInGroup(QuantifyIonsInGroupRequest request) const override;
  bool addResultToSearchGroup(AddResultToSearchGroupRequest request) const override;
  bool addProteinGroupToCollection(AddProteinGroupToCollectionRequest request) const override;
  std::shared_ptr<DisplayPane_DisplayManager> openPane(OpenPaneRequest request) const override;
};

}  // namespace tessivane
