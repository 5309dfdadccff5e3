// ChromatogramGroupPaneRules - the arithmetic of the chromatogram group pane: which of its sixteen
// dragged types a drag is, whether the pane takes it and what its popover says, what the drop does
// and answers, the norm-protein report, the emphasis of aligned and reference rows, the divider's
// limits, what a click on the align control starts and how an alignment's end is reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

// The dragged types the pane takes, in the order a drag's type is chosen by.
enum class GroupDropType {
  chromatogramLinkage,
  spectrumLinkage,
  fragmentLinkage,
  ionGroupLinkage,
  normIonGroup,
  databaseSearchLinkage,
  databaseSearchPeptideLinkage,
  databaseSearchJoinLinkage,
  databaseSearchJoinPeptideLinkage,
  mapLinkage,
  chromatogramGroupChromatograms,
  molecularReferencesLinkage,
  proteinIDObjects,
  proteinObjects,
  proteinGroupLinkage,
  molecularMarkerGroupLinkage,
};
inline constexpr std::size_t groupDropTypeCount = 16;

// The pasteboard type names, in order.
std::span<const std::string_view> groupDropTypeNames();
std::string_view groupDropTypeName(GroupDropType type);
// The first type of the order that offered names; none when the drag offers none.
std::optional<GroupDropType> firstOfferedGroupDropType(std::span<const std::string> offered);

// What is known of a drag when it enters the pane.
struct GroupDropFacts {
  bool sourceInOtherWindow = false;
  bool sourceSpectrumHasChromatogram = false;  // types 1-3: the source's spectrum's run
  bool sourceHasChromatogram = false;          // types 6, 7, 10, 15: the source's run
  bool sourceChromatogramInGroup = false;      // types 6, 7, 15
  bool rowsOfOwnTable = false;                 // type 11
  bool groupHasParallelFragmentation = false;  // type 16
};
struct GroupDropHover {
  bool accepted = false;
  std::string_view popoverText{};
  friend bool operator==(const GroupDropHover&, const GroupDropHover&) = default;
};
GroupDropHover groupDropHover(GroupDropType type, const GroupDropFacts& facts);

// What a drop of a type does.
enum class GroupDropAction {
  addChromatogramOfSpectrum,  // 1-3
  addChromatogramOfMap,       // 10
  linkIons,                   // 4, 5
  linkPeptides,               // 6-9, 15: after the retention time question
  addRowsOfOtherGroup,        // 11
  assignReferences,           // 12
  setNormProtein,             // 13, 14
  characterizeMarkers,        // 16
};
GroupDropAction groupDropAction(GroupDropType type);

// A drop with the copy operation alone is an Option drop: it deletes what is there first, resets
// references and norm-proteins.
inline constexpr std::uint32_t copyOperationMask = 1;
bool isOptionDrop(std::uint32_t sourceOperationMask);

inline constexpr std::string_view chromatogramAlreadyInGroupMessage = "The chromatogram is already part of the group.";
inline constexpr std::string_view retentionTimeQuestion = "Measure retention times locally or keep them static ?";
inline constexpr std::string_view retentionTimeQuestionText =
    "\"Static\" means that the chromatographic peak maximum is searched in a very narrow range around the currently "
    "set retention time.";
// The link failure told to the user or the script.
std::string groupLinkFailureMessage(std::string_view reason);
// What a reference drop answers: YES, but NO for an Option drop (which clears the references).
bool referenceDropAnswer(bool optionDrop);

// The report of a norm-protein drop on a group of count runs; none for an empty group.
std::optional<std::string> normProteinReport(std::size_t count, bool reset);

// How a row of the chromatogram table is emphasised: the reference run in bold red-brown, an
// aligned run in bold text colour, any other plainly.
enum class RowEmphasis { plain, aligned, reference };
RowEmphasis chromatogramRowEmphasis(bool aligned, bool reference);
inline constexpr double referenceRowColour[] = {0.55, 0.09, 0.06666};

// The divider between the table and the information text stays within 20 % and 90 % of the split's
// height.
double clampGroupSplitPosition(double proposed, double height);

// What a click on the align control does: Control (with or without Option) deletes every alignment
// and stops; Option alone deletes them and aligns afresh; a plain click aligns what is unaligned.
struct AlignmentStart {
  bool deleteAlignments = false;
  bool align = true;
  friend bool operator==(const AlignmentStart&, const AlignmentStart&) = default;
};
AlignmentStart alignmentStart(bool option, bool control);

// The report of a finished alignment; none when nothing is to be said (cancelled, or no errors and
// no success).
struct AlignmentReport {
  std::string message;
  std::string informative;  // empty: none
  bool success = false;     // the report of an alignment without errors, shown without warning
  friend bool operator==(const AlignmentReport&, const AlignmentReport&) = default;
};
inline constexpr std::string_view alignmentNotSavedMessage = "Error when aligning chromatograms. The alignment could not be saved.";
// saveReason: the failed save's description (none: the save worked).
std::optional<AlignmentReport> alignmentReport(bool cancelled, bool success, std::span<const std::string> errors,
                                               const std::optional<std::string>& saveReason);

}  // namespace tessivane
