// CollectionListDrops - what dragging stored objects onto a row of a collection's list does: the
// row a drag targets, which dragged kind decides, the hint shown while dragging, which action a drop
// starts with which deleting flag, and every text the user is told along the way. Qt-free; the
// list's view controller reads the dragged objects and runs the actions.
//
// Kinds are tried in the target's order and the first one the drag offers decides; the rest of the
// drag is ignored. An Option drag (the source mask exactly copy) asks to replace earlier results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tessivane/application/ErrorCodes.h"
#include "tessivane/displays/framework/rules/ChromatogramDropRules.h"

namespace tessivane::CollectionListDrops {

enum class DraggedKind {
  chromatogram,
  searchResult,
  searchGroup,
  ionGroup,
  proteinGroup,
  markerGroup,
  markerFragmentGroup,
};

// The pasteboard type name (the class name) of a kind, and back; none for a name of no kind.
std::string_view typeNameOf(DraggedKind kind);
std::optional<DraggedKind> kindOfTypeName(std::string_view typeName);

enum class Target {
  parallelFragmentationChromatogram,  // a run acquired with parallel fragmentation
  chromatogram,
  chromatogramGroup,
  searchGroup,
  other,
};

// The row a drag at proposedRow targets among rowCount rows: the row itself, or the last row for a
// position below it. None for a negative row or a table without rows.
std::optional<std::size_t> targetRow(long long proposedRow, std::size_t rowCount);

// The kinds target accepts, in the order they are tried.
std::span<const DraggedKind> acceptedKinds(Target target);

// The first accepted kind that offered holds; none when the drag offers none of them.
std::optional<DraggedKind> decidingKind(Target target, std::span<const DraggedKind> offered);

// Whether a drag with this source operation mask is an Option drag (exactly copy).
inline constexpr std::uint32_t copyOperation = 1;
constexpr bool isOptionDrag(std::uint32_t sourceOperationMask) {
  return sourceOperationMask == copyOperation;
}

// The hint shown below the target row while dragging kind over it; empty when target does not take
// kind. Dropping above a row (between rows) takes nothing.
std::string hintText(Target target, DraggedKind kind);
// The width of the hint's field: the text's width in the small system font, rounded, plus 10.
double hintWidth(double measuredTextWidth);

// What a drop starts, by target and deciding kind.
enum class DropCase {
  none,
  markersInChromatogram,           // detection of the markers in the run
  precursorSearch,                 // precursor count entry, then the search for precursors
  searchResultOntoChromatogram,    // Raw File Name check, retention time question, link
  ionGroupOntoChromatogram,        // link at once
  searchGroupOntoChromatogram,     // retention time question, link
  proteinGroupOntoChromatogram,    // retention time question, link
  chromatogramsIntoGroup,          // every dragged run joins the group
  searchResultOntoGroup,           // Raw File Name presence, retention time question, link, result
  searchGroupOntoGroup,            // retention time question, link, result
  ionGroupOntoGroup,               // link at once
  proteinGroupOntoGroup,           // retention time question, link
  markersInGroup,                  // detection of the markers in the group's runs
  searchResultsIntoSearchGroup,    // each dragged search result joins the search group
};
DropCase dropCase(Target target, DraggedKind kind);

// Whether the action deletes current quantities (for markers, current spectra). alreadyLinked: the
// dragged object's chromatogram is the target. A search result or protein group onto a run deletes
// only on Option and when already linked; an ion group onto a run deletes when already linked,
// Option or not; every other action deletes on Option.
bool deletingFlag(DropCase dropCase, bool option, bool alreadyLinked);

// The most bytes a dragged object's reference (one archived URI) may take; more is not read.
inline constexpr long long largestReferenceBytes = 64 * 1024;

// ---- Shared with the drops onto a run's panes
using ChromatogramDropRules::cancelResponse;
using ChromatogramDropRules::defaultPrecursorCount;
using ChromatogramDropRules::keepRetentionTimesStatic;
using ChromatogramDropRules::largestPrecursorCount;
using ChromatogramDropRules::linkFailureButton;
using ChromatogramDropRules::linkFailureReason;
using ChromatogramDropRules::linkToChromatogramFailed;
using ChromatogramDropRules::measureResponse;
using ChromatogramDropRules::precursorCount;
using ChromatogramDropRules::precursorEntryNib;
using ChromatogramDropRules::precursorEntryToolTip;
using ChromatogramDropRules::rawFileNameMismatchInformative;
using ChromatogramDropRules::rawFileNameMismatchMessage;
using ChromatogramDropRules::rawFileNamesMatch;
using ChromatogramDropRules::retentionQuestionButtons;
using ChromatogramDropRules::retentionQuestionInformative;
using ChromatogramDropRules::retentionQuestionMessage;
using ChromatogramDropRules::staticResponse;

// ---- Messages
// The alerts of a dragged object that cannot be read: its data not delivered, or no such object.
std::string dataNotDeliveredAlert(DraggedKind kind);
std::string objectNotFoundAlert(DraggedKind kind);

// The link failure alert onto a group (warning style, one button "Ok").
inline constexpr std::string_view linkToChromatogramGroupFailed = "Link to the chromatogram group failed.";

// Chromatograms joined to a group: the summary.
inline constexpr std::string_view chromatogramsAddedMessage = "Chromatograms added to the group.";
std::string chromatogramsAddedInformative(std::string_view groupName, std::int64_t chromatogramCount);
inline constexpr std::string_view addingChromatogramsActivity = "adding chromatograms to a group";

// The errors of a drop, with their codes (the system's domain).
inline constexpr std::int64_t searchResultNotAddedCode = ApplicationErrorCodes::code("searchResultNotAdded");
inline constexpr std::int64_t searchResultWithoutRawFileNameCode =
    ApplicationErrorCodes::code("searchResultWithoutRawFileName");
inline constexpr std::int64_t chromatogramNotReadCode = ApplicationErrorCodes::code("droppedChromatogramNotRead");
inline constexpr std::int64_t searchNotReadCode = ApplicationErrorCodes::code("droppedSearchNotRead");
inline constexpr std::string_view chromatogramNotReadMessage =
    "Could not add a chromatogram to the group because it could not be retrieved.";
inline constexpr std::string_view searchResultNotReadMessage =
    "Could not perform the link because the database search could not be retrieved.";
inline constexpr std::string_view searchGroupNotReadMessage =
    "Could not perform the link because the database search group could not be retrieved.";
// A search result without raw file name dropped onto a chromatogram group, or onto a search group.
std::string searchResultWithoutRawFileNameForGroupMessage(std::string_view searchResultName);
std::string searchResultWithoutRawFileNameForJoinMessage(std::string_view searchResultName);
std::string searchResultAlreadyInJoinMessage(std::string_view searchResultName, std::string_view joinName);

// The error alert activities of a link to a chromatogram group.
inline constexpr std::string_view linkingSearchResultToGroupActivity =
    "linking a database search result to a chromatogram group";
inline constexpr std::string_view linkingSearchGroupToGroupActivity =
    "linking a database search group to a chromatogram group";

// The end of a peptide quantification over a chromatogram group, without errors.
struct ResultAlert {
  std::string message;
  std::string informative;
};
ResultAlert quantificationResultAlert(bool cancelled, std::int64_t quantifiedPeptides);

// ---- Search results dropped onto a search group
std::string addingToJoinProgressMessage(std::string_view searchResultName);
ResultAlert searchesAddedSummary(std::int64_t addedCount, std::int64_t searches, std::int64_t proteins,
                                 std::int64_t peptides);
inline constexpr std::string_view addingSearchesActivity = "adding database searches to a group";

}  // namespace tessivane::CollectionListDrops
