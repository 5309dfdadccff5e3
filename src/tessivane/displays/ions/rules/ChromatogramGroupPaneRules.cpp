/*
 * Decides how a group pane answers a drag and words the reports that follow. The names a drag
 * offers are reduced to one GroupDropType by firstOfferedGroupDropType; that type then selects the
 * hover answer in groupDropHover and the work to do in groupDropAction. The remaining functions
 * settle row emphasis, divider limits, alignment clicks and report texts. Nothing is stored
 * between calls, so each result follows from the arguments and the constant tables.
 */
#include "tessivane/displays/ions/rules/ChromatogramGroupPaneRules.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace tessivane {
namespace {

// The order must match GroupDropType, because names are looked up by enum value and a found index
// is cast back to the enum. A new type needs its name at the same position and a larger
// groupDropTypeCount; a list that is too short still compiles and leaves empty names at the end.
constexpr std::array<std::string_view, groupDropTypeCount> typeNames = {
    "ChromatogramLinkage",
    "SpectrumLinkage",
    "FragmentLinkage",
    "IonGroupLinkage",
    "NormIonGroup",
    "DatabaseSearchLinkage",
    "DatabaseSearchPeptideLinkage",
    "DatabaseSearchJoinLinkage",
    "DatabaseSearchJoinPeptideLinkage",
    "MapLinkage",
    "ChromatogramGroupChromatograms",
    "MolecularReferencesLinkage",
    "ProteinIDObjects",
    "ProteinObjects",
    "ProteinGroupLinkage",
    "MolecularMarkerGroupLinkage",
};

// At most this many reasons are listed; the next one becomes "...".
constexpr std::size_t listedReasons = 6;

}  // namespace

std::span<const std::string_view> groupDropTypeNames() { return typeNames; }

std::string_view groupDropTypeName(GroupDropType type) { return typeNames[static_cast<std::size_t>(type)]; }

std::optional<GroupDropType> firstOfferedGroupDropType(std::span<const std::string> offered) {
  // The outer loop runs over the table, so the order within offered does not matter: a drag
  // offering MapLinkage and then SpectrumLinkage is a spectrumLinkage.
  for (std::size_t index = 0; index < typeNames.size(); ++index)
    if (std::find(offered.begin(), offered.end(), typeNames[index]) != offered.end())
      return static_cast<GroupDropType>(index);
  return std::nullopt;
}

GroupDropHover groupDropHover(GroupDropType type, const GroupDropFacts& facts) {
  // Comes before the switch because several types below are accepted unconditionally and would
  // otherwise be taken from another window.
  if (facts.sourceInOtherWindow) return {};
  // A refusal drops the text as well, so it equals a default GroupDropHover.
  const auto accept = [](bool accepted, std::string_view text) {
    return accepted ? GroupDropHover{true, text} : GroupDropHover{};
  };
  switch (type) {
    case GroupDropType::chromatogramLinkage:
    case GroupDropType::spectrumLinkage:
    case GroupDropType::fragmentLinkage:
      return accept(facts.sourceSpectrumHasChromatogram, "Adding chromatogram to group");
    case GroupDropType::ionGroupLinkage:
    case GroupDropType::normIonGroup:
      return accept(true, "Quantifying chromatographic ions in chromatograms");
    case GroupDropType::databaseSearchLinkage:
    case GroupDropType::databaseSearchPeptideLinkage:
    case GroupDropType::proteinGroupLinkage:
      // Both facts are needed: a source whose run is outside the group is refused. The join types
      // below ask for neither.
      return accept(facts.sourceHasChromatogram && facts.sourceChromatogramInGroup, "Quantifying peptides in chromatograms");
    case GroupDropType::databaseSearchJoinLinkage:
    case GroupDropType::databaseSearchJoinPeptideLinkage:
      return accept(true, "Quantifying peptides in chromatograms");
    case GroupDropType::mapLinkage:
      return accept(facts.sourceHasChromatogram, "Adding a chromatogram to the group");
    case GroupDropType::chromatogramGroupChromatograms:
      return accept(!facts.rowsOfOwnTable, "Adding chromatograms to the group");
    case GroupDropType::molecularMarkerGroupLinkage:
      return accept(facts.groupHasParallelFragmentation, "Detecting and quantifying markers in chromatograms");
    case GroupDropType::molecularReferencesLinkage:
      return accept(true, "Assigning references to chromatograms");
    case GroupDropType::proteinIDObjects:
    case GroupDropType::proteinObjects:
      return accept(true, "Defining a norm-protein for chromatograms");
  }
  // Reached only by a value that is none of the enumerators. Without a default label, compilers
  // can warn when a new type is missing from the switch.
  return {};
}

GroupDropAction groupDropAction(GroupDropType type) {
  // Types can share an action yet differ in acceptance: searches and joins both link peptides, but
  // groupDropHover checks the run only for searches.
  switch (type) {
    case GroupDropType::chromatogramLinkage:
    case GroupDropType::spectrumLinkage:
    case GroupDropType::fragmentLinkage: return GroupDropAction::addChromatogramOfSpectrum;
    case GroupDropType::mapLinkage: return GroupDropAction::addChromatogramOfMap;
    case GroupDropType::ionGroupLinkage:
    case GroupDropType::normIonGroup: return GroupDropAction::linkIons;
    case GroupDropType::databaseSearchLinkage:
    case GroupDropType::databaseSearchPeptideLinkage:
    case GroupDropType::databaseSearchJoinLinkage:
    case GroupDropType::databaseSearchJoinPeptideLinkage:
    case GroupDropType::proteinGroupLinkage: return GroupDropAction::linkPeptides;
    case GroupDropType::chromatogramGroupChromatograms: return GroupDropAction::addRowsOfOtherGroup;
    case GroupDropType::molecularReferencesLinkage: return GroupDropAction::assignReferences;
    case GroupDropType::proteinIDObjects:
    case GroupDropType::proteinObjects: return GroupDropAction::setNormProtein;
    case GroupDropType::molecularMarkerGroupLinkage: return GroupDropAction::characterizeMarkers;
  }
  return GroupDropAction::linkIons;
}

// Compares the whole mask instead of testing a bit: 1 is an Option drop, while 3, copy together
// with another operation, is not.
bool isOptionDrop(std::uint32_t sourceOperationMask) { return sourceOperationMask == copyOperationMask; }

std::string groupLinkFailureMessage(std::string_view reason) {
  return fmt::format("A link to the chromatogram group failed. Reason: {}", reason);
}

bool referenceDropAnswer(bool optionDrop) { return !optionDrop; }

std::optional<std::string> normProteinReport(std::size_t count, bool reset) {
  if (count == 0) return std::nullopt;
  const std::string_view done = reset ? "reset" : "set";
  if (count == 1) return fmt::format("Norm-Protein for one chromatogram {}.", done);
  return fmt::format("Norm-Protein for {} chromatograms {}.", count, done);
}

RowEmphasis chromatogramRowEmphasis(bool aligned, bool reference) {
  // Tested first, so a row flagged both aligned and reference is shown as the reference.
  if (reference) return RowEmphasis::reference;
  return aligned ? RowEmphasis::aligned : RowEmphasis::plain;
}

double clampGroupSplitPosition(double proposed, double height) {
  // Written as a negation so that NaN is caught along with zero and negative heights. A negative
  // height would put the lower limit above the upper one, which std::clamp does not allow. At
  // height 500 the limits are 100 and 450, so 480 becomes 450.
  if (!(height > 0.0)) return 0.0;
  return std::clamp(proposed, 0.2 * height, 0.9 * height);
}

AlignmentStart alignmentStart(bool option, bool control) {
  if (control) return {true, false};
  if (option) return {true, true};
  return {false, true};
}

std::optional<AlignmentReport> alignmentReport(bool cancelled, bool success, std::span<const std::string> errors,
                                               const std::optional<std::string>& saveReason) {
  // Cancelling silences everything, including collected errors and a failed save.
  if (cancelled) return std::nullopt;
  std::optional<std::string> saveMessage;
  // An empty reason still means that the save failed; only the reason text is left out. Success of
  // the save is the absent optional.
  if (saveReason) saveMessage = std::string(alignmentNotSavedMessage) + (saveReason->empty() ? "" : "Reason: " + *saveReason);
  // The failed save counts as one more error: two errors and a failed save are reported as 3.
  const std::size_t count = errors.size() + (saveMessage ? 1 : 0);
  if (count == 0) {
    if (!success) return std::nullopt;
    return AlignmentReport{"Chromatograms successfully aligned", {}, true};
  }
  // With a count of 1 and no save message, the one error is in errors, so front() has an element
  // to return.
  if (count == 1)
    return AlignmentReport{"An error occurred during chromatogram alignment.", saveMessage ? *saveMessage : errors.front()};
  std::string list;
  std::size_t lines = 0;
  for (const std::string& error : errors) {
    if (error.empty()) continue;
    // Checked before adding, so the dots appear only when a seventh non-empty error exists;
    // exactly six are listed without them. Empty errors use up no line.
    if (lines == listedReasons) {
      list += "...\n";
      break;
    }
    list += "- " + error + "\n";
    ++lines;
  }
  // Added after the loop, so the limit on listed reasons never cuts off the failed save.
  if (saveMessage) list += "- " + *saveMessage + "\n";
  return AlignmentReport{fmt::format("{} errors occurred during chromatogram alignment.", count), list};
}

}  // namespace tessivane
