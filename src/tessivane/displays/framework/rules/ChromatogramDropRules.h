// ChromatogramDropRules - what every drop onto a run shares, whether it lands on a row of a
// collection's list or on one of the run's panes: the retention time question before a search
// result, search group or protein group is linked, the check of the raw file names, which current
// quantities go, the count of precursors asked for a marker fragment group, the texts of a failed
// link (to the user and to a script), and the answer a pane gives while a drag hovers. Qt-free.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessivane::ChromatogramDropRules {

// ---- Masks of the dragging source (copy 1, link 2, a scripted link 8)
inline constexpr std::uint32_t copyOperation = 1;
inline constexpr std::uint32_t linkOperation = 2;
// The Option gesture narrows the mask to copy alone.
constexpr bool isOptionDrag(std::uint32_t sourceOperationMask) { return sourceOperationMask == copyOperation; }
constexpr bool holdsCopy(std::uint32_t sourceOperationMask) { return (sourceOperationMask & copyOperation) != 0; }
constexpr bool holdsLink(std::uint32_t sourceOperationMask) { return (sourceOperationMask & linkOperation) != 0; }

// ---- What a pane says while a drag hovers over it
struct Hover {
  bool accepted = false;
  std::string_view popoverText;  // shown when accepted
  // A refused drag closes a shown popover, unless this is set.
  bool leavesPopover = false;
  friend bool operator==(const Hover&, const Hover&) = default;
};
constexpr Hover accept(std::string_view text) { return Hover{true, text, false}; }
constexpr Hover refuse() { return Hover{}; }
constexpr Hover acceptedWhen(bool condition, std::string_view text) { return condition ? accept(text) : refuse(); }

// ---- The retention time question
inline constexpr std::string_view retentionQuestionMessage = "Measure retention times locally or keep them static ?";
inline constexpr std::string_view retentionQuestionInformative =
    "\"Static\" means that the chromatographic peak maximum is searched in a very narrow range around the currently "
    "set retention time.";
inline constexpr std::string_view retentionQuestionButtons[] = {"Measure", "Static", "Cancel"};
inline constexpr int measureResponse = 1000;
inline constexpr int staticResponse = 1001;
inline constexpr int cancelResponse = 1002;
// The keepRetentionTimesStatic argument of the link for an answer; none for Cancel (nothing starts).
// Any answer but Measure and Static starts nothing.
std::optional<bool> keepRetentionTimesStatic(int response);

// ---- Which current quantities go when a search result, search group or protein group is linked
enum class CurrentLink { thisChromatogram, anotherChromatogram, none };
// Linked already to the target: only on Option. Linked elsewhere or not at all: whenever there is a
// target run.
bool deletingCurrentQuantities(CurrentLink link, bool targetHasChromatogram, bool optionDrag);

// ---- The raw file names
// Whether a search result may be linked to a run: the same, non-empty raw file name.
bool rawFileNamesMatch(std::optional<std::string_view> searchResultRawFileName,
                       std::optional<std::string_view> chromatogramRawFileName);
std::string rawFileNameMismatchMessage(std::string_view searchResultName, std::string_view chromatogramName);
inline constexpr std::string_view rawFileNameMismatchInformative =
    "The database search must have the same \"Raw File Name\" as the chromatogram. Set it via the Properties View of "
    "the search result (\"Window -> Open Assistant\")";

// ---- A failed link
inline constexpr std::string_view linkToChromatogramFailed = "Link to the chromatogram failed.";
std::string linkFailureReason(std::string_view errorDescription);
inline constexpr std::string_view linkFailureButton = "Ok";
// What a script that asked for the link is told.
inline constexpr std::int64_t scriptLinkFailureNumber = -10000;
std::string scriptLinkFailureString(std::string_view errorDescription);

// ---- The precursor count entry
inline constexpr std::string_view precursorEntryNib = "NumberOfPrecursorsDataEntry";
inline constexpr std::string_view precursorEntryToolTip =
    "Enter the maximum number of precursors reported for every retention time.";
inline constexpr std::int64_t defaultPrecursorCount = 30;
// The largest count taken: more candidates per time point than any run holds precursors.
inline constexpr std::int64_t largestPrecursorCount = 1'000'000;
// The count to search with for an entered number: its integer value when at least 1 (capped at the
// largest), else the default (no number, NaN, below 1).
std::int64_t precursorCount(std::optional<double> entered);

// ---- Norm proteins
inline constexpr std::string_view proteinIDObjectsType = "ProteinIDObjects";
inline constexpr std::string_view proteinObjectsType = "ProteinObjects";
// The most bytes a dragged protein's reference (one archived URI) may take; more is not read.
inline constexpr long long largestReferenceBytes = 64 * 1024;

}  // namespace tessivane::ChromatogramDropRules
