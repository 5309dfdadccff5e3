// ProteinGroupRelation - a protein group dropped onto a search result or search group pane relates
// its sequences to the search, and the protein group's pane shows the charges and times that
// brings. Main thread only.
#pragma once

class QWidget;

namespace tessivane {

class ProteinGroup;
class StoredObject;

// Relates the sequences of group to search (a search result or search group), the relation's
// question asked first; with resetFirst the group's charges and times are cleared once it has been
// answered without cancelling. When the relation ends, the peptide table of sourcePane (the pane
// the group was dragged from, if it is still there) reloads its charge and time columns.
void relateDroppedProteinGroup(ProteinGroup& group, StoredObject* search, bool resetFirst, QWidget* sourcePane);

}  // namespace tessivane
