// SequenceGroupPanes - the panes of the groups a peptide pane makes from its identified sequences:
// opened at the pane's place in its grid, with the alerts that say why no group was made or what
// the made marker group holds. Main thread only.
#pragma once

#include <functional>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class DisplayPane;
class ManagedObject;
class ManagedObjectContext;
class ProteinGroup;

namespace SequenceGroupPanes {

// A pane for object at pane's place; a warning is logged when none can be opened.
void addPaneAtPlaceOf(DisplayPane& pane, ManagedObject& object);
// The made protein group's pane at pane's place, or an alert on pane's window saying why none was made.
void showProteinGroup(DisplayPane& pane, const Expected<ProteinGroup*>& group);
// The alert that the peptides have no fragment spectra to make a marker group of.
void alertNoFragmentSpectra();
// What runs once a marker group is made in context: its pane at pane's place (while pane exists)
// and an alert with the numbers of its markers and fragment ions.
std::function<void(const ManagedObjectID& groupID)> showMadeMarkerGroup(DisplayPane& pane, ManagedObjectContext* context);

}  // namespace SequenceGroupPanes
}  // namespace tessivane
