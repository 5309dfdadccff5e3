// ChromatogramDropFlows - the steps that drops onto a run's panes share: the retention time question
// (answered "Static" at once under a script), the alert of raw file names that differ, the report
// of a failed link (to the script, or in an alert), the entry of the number of precursors that
// starts their determination, and the norm protein a protein row sets. The alerts and the entry
// come as sheets; their completions hold the objects they need by guarded handles and do nothing
// once those are gone. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "tessivane/displays/framework/rules/ChromatogramDropRules.h"

class QMimeData;
class QWidget;

namespace tessivane {

class Chromatogram;
class DataCollection;
class DataEntryController;
class DisplayPane;
class DisplayPane_DisplayManager;
class Error;
class ManagedObject;
class MarkerFragmentGroup;
class PaneRequests;

namespace ChromatogramDropFlows {

// ---- What the drops read
// The stored object a dragged pane shows; nullptr for none.
ManagedObject* shownStoredObject(const DisplayPane_DisplayManager& source);
// The run a search result, search group or protein group is linked to (nullptr for none); no
// answer for other objects.
std::optional<Chromatogram*> runLinkedTo(ManagedObject* object);
// How object's run stands to target: the same (also both none), another, or none.
ChromatogramDropRules::CurrentLink currentLinkOf(Chromatogram* linked, Chromatogram* target);
bool hasParallelFragmentation(const Chromatogram* run);
// The answer of a hovering drag: the link operation with the popover's text shown, or none with a
// shown popover closed (unless the refusal leaves it).
std::uint32_t answerHover(DisplayPane& pane, const ChromatogramDropRules::Hover& hover);

// Whether a script command is being executed: scripted drops ask nothing.
bool isScripted();

// Asks how retention times are taken, as a sheet of window; link gets keepRetentionTimesStatic for
// Measure or Static and is not called for Cancel. Under a script nothing is shown and link runs at
// once, with Static. False, asking nothing, while window shows a sheet already (a second drop
// while the first question is open).
bool askRetentionTimes(QWidget* window, std::function<void(bool keepRetentionTimesStatic)> link);

// The informational sheet on window about a search result whose raw file name differs from the
// run's.
void showRawFileNameMismatch(QWidget* window, std::string_view searchResultName, std::string_view chromatogramName);

// A failed link of a search result, search group or protein group: the script command being
// executed gets its error number and string; without one a warning alert tells the user, as a
// sheet on window when there is one.
void reportLinkFailure(const Error& error, QWidget* window = nullptr);

// Asks for the number of precursors reported per retention time (30 at first) as a sheet of window,
// or as a window of its own without one; OK starts their determination in run with fragments for
// collection. keep holds the entry until it is answered (none: nothing holds it).
using DataEntryKeeper = std::function<void(DataEntryController* entry)>;
void askPrecursorCount(QWidget* window, Chromatogram& run, MarkerFragmentGroup& fragments, DataCollection* collection,
                       DataEntryKeeper keep);
// The same for asking, the pane dropped on: over the application's main window, the entry kept by
// the application (both from the pane's window services).
void askPrecursorCount(const DisplayPane& asking, Chromatogram& run, MarkerFragmentGroup& fragments,
                       DataCollection* collection);

// The norm protein of run from a dragged protein row: "ProteinIDObjects" sets normProteinID,
// "ProteinObjects" normProtein, through requests. An Option drop removes it and answers false.
// Otherwise the drag's data must be one archived URI of an existing object of run's store of the
// right entity; anything else changes nothing and answers false. The preferences hear of it in
// every case, through the window services of sender, the pane dropped on.
enum class NormProteinKind { proteinID, protein };
// The kind of a pane's proteinIDObjects or proteinObjects drop type.
template <typename DropType>
constexpr NormProteinKind normProteinKindOf(DropType type) {
  return type == DropType::proteinIDObjects ? NormProteinKind::proteinID : NormProteinKind::protein;
}
bool dropNormProtein(const PaneRequests& requests, Chromatogram* run, NormProteinKind kind, const QMimeData* data,
                     bool optionDrag, DisplayPane* sender);

// The references of run from a dragged reference group, through requests; an Option drop removes
// them and answers false. Without a run, or without a group on a plain drop, nothing changes.
// The pane dropped on shows its title again.
bool dropReferences(const PaneRequests& requests, Chromatogram* run, ManagedObject* dragged, bool optionDrag,
                    DisplayPane& pane);

}  // namespace ChromatogramDropFlows
}  // namespace tessivane
