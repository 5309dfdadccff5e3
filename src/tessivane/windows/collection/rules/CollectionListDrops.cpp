/*
 * Decides what a drag onto a row of the collection list means and words the hints and alerts for
 * it. The accepted kinds of a target drive the rest: decidingKind picks one of the offered kinds
 * from them, dropCase turns target and kind into a case, and hintText and deletingFlag work from
 * that case. The functions keep no state and change no objects; they return values and texts for
 * the caller to act on.
 */
#include "tessivane/windows/collection/rules/CollectionListDrops.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

namespace tessivane::CollectionListDrops {

namespace {
using enum DraggedKind;

struct KindNames {
  DraggedKind kind;
  std::string_view typeName;
  std::string_view objectWords;  // as the reading alerts name it
};
// Read in both directions, by kind for the names and by type name for the kind, so both columns
// must stay unique.
constexpr KindNames kindNames[] = {
    {chromatogram, "Chromatogram", "chromatogram"},
    {searchResult, "DatabaseSearchResult", "database search result"},
    {searchGroup, "DatabaseSearchJoin", "database search group"},
    {ionGroup, "IonGroup", "ion group"},
    {proteinGroup, "ProteinGroup", "protein group"},
    {markerGroup, "MolecularMarkerGroup", "molecular marker group"},
    {markerFragmentGroup, "MarkerFragmentGroup", "marker fragment group"},
};

// The kind must have a row in the table, because the search result is dereferenced without a test
// for the end.
const KindNames& namesOf(DraggedKind kind) {
  return *std::find_if(std::begin(kindNames), std::end(kindNames),
                       [kind](const KindNames& names) { return names.kind == kind; });
}

// The order within these four arrays is a priority, since decidingKind takes the first entry that
// the drag offers. Reordering them changes which object of a mixed drag is used.
constexpr DraggedKind parallelRunKinds[] = {markerGroup, markerFragmentGroup};
constexpr DraggedKind runKinds[] = {searchResult, ionGroup, searchGroup, proteinGroup};
constexpr DraggedKind groupKinds[] = {chromatogram, searchResult, searchGroup, ionGroup, proteinGroup, markerGroup};
constexpr DraggedKind searchGroupKinds[] = {searchResult};

constexpr std::string_view rawFileNameExplanation =
    "The search result requires the attribute \"Raw File Name\" to be set before being added to the search "
    "group.\n\nThe \"Raw File Name\" is the raw file name of the chromatogram from which these peptide "
    "identifications had been generated from. Set it via the Properties View of the search result (\"Window -> "
    "Open Assistant\")";

// The text with each "{}" replaced by the next of values, in order.
std::string fill(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string filled;
  auto value = values.begin();
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Only the template is scanned, never the inserted values, so a group name that itself
    // contains "{}" appears as it is. Once the values run out, further "{}" stay in the text. The
    // extra increment skips the closing brace.
    if (text.compare(at, 2, "{}") == 0 && value != values.end()) {
      filled += *value++;
      ++at;
    } else {
      filled += text[at];
    }
  }
  return filled;
}
// Spares callers the braces around the values. The views may point to temporaries such as a
// std::to_string result, which live until the caller's full expression ends, and by then the text
// has been copied into the returned string.
template <typename... Values>
std::string fill(std::string_view text, const Values&... values) {
  return fill(text, {std::string_view(values)...});
}
}  // namespace

std::string_view typeNameOf(DraggedKind kind) {
  return namesOf(kind).typeName;
}

// The match is exact, including case; an unknown type name gives no kind.
std::optional<DraggedKind> kindOfTypeName(std::string_view typeName) {
  for (const KindNames& names : kindNames)
    if (names.typeName == typeName) return names.kind;
  return std::nullopt;
}

// A row past the end falls back to the last one: proposed row 7 of 5 rows gives 4. Negative rows
// are refused before the cast, which would turn them into huge numbers and so into the last row.
std::optional<std::size_t> targetRow(long long proposedRow, std::size_t rowCount) {
  if (proposedRow < 0 || rowCount == 0) return std::nullopt;
  return std::min(static_cast<std::size_t>(proposedRow), rowCount - 1);
}

// The spans point to constants at namespace scope, so callers may keep them. Target::other gives
// an empty span, which makes decidingKind and dropCase refuse every kind.
std::span<const DraggedKind> acceptedKinds(Target target) {
  switch (target) {
    case Target::parallelFragmentationChromatogram: return parallelRunKinds;
    case Target::chromatogram: return runKinds;
    case Target::chromatogramGroup: return groupKinds;
    case Target::searchGroup: return searchGroupKinds;
    case Target::other: break;
  }
  return {};
}

// The target's order decides, not the order of the drag: an ion group and a search result offered
// together to a chromatogram give the search result.
std::optional<DraggedKind> decidingKind(Target target, std::span<const DraggedKind> offered) {
  for (DraggedKind kind : acceptedKinds(target))
    if (std::find(offered.begin(), offered.end(), kind) != offered.end()) return kind;
  return std::nullopt;
}

// Goes through dropCase, so a kind the target does not accept gets an empty text.
std::string hintText(Target target, DraggedKind kind) {
  switch (dropCase(target, kind)) {
    case DropCase::none: return {};
    case DropCase::markersInChromatogram: return "Detect markers in chromatogram and quantify.";
    case DropCase::precursorSearch: return "Determining precursors for the fragments";
    case DropCase::searchResultOntoChromatogram:
    case DropCase::searchGroupOntoChromatogram: return "Assign sequences to fragment spectra and quantify.";
    case DropCase::ionGroupOntoChromatogram: return "Quantify chromatographic ions.";
    case DropCase::proteinGroupOntoChromatogram: return "Quantify peptides.";
    case DropCase::chromatogramsIntoGroup: return "Add the chromatogram to the group.";
    case DropCase::searchResultOntoGroup:
    case DropCase::searchGroupOntoGroup:
    case DropCase::proteinGroupOntoGroup: return "Quantify peptides in chromatograms.";
    case DropCase::ionGroupOntoGroup: return "Quantify chromatographic ions in chromatograms.";
    case DropCase::markersInGroup: return "Detect markers in chromatograms and quantify.";
    case DropCase::searchResultsIntoSearchGroup: return "Add the database search result to the group.";
  }
  return {};
}

// Rounds first and then adds the margin, so a text measured at 87.4 gives 97.
double hintWidth(double measuredTextWidth) {
  return std::round(measuredTextWidth) + 10.0;
}

// The test against the accepted kinds comes first, and the branches below rely on it: each default
// stands for the one accepted kind not listed above it. A kind newly added to an accepted array
// would fall into that default unless it gets its own case here.
DropCase dropCase(Target target, DraggedKind kind) {
  const auto accepted = acceptedKinds(target);
  if (std::find(accepted.begin(), accepted.end(), kind) == accepted.end()) return DropCase::none;
  switch (target) {
    case Target::parallelFragmentationChromatogram:
      return kind == markerGroup ? DropCase::markersInChromatogram : DropCase::precursorSearch;
    case Target::chromatogram:
      switch (kind) {
        case searchResult: return DropCase::searchResultOntoChromatogram;
        case ionGroup: return DropCase::ionGroupOntoChromatogram;
        case searchGroup: return DropCase::searchGroupOntoChromatogram;
        default: return DropCase::proteinGroupOntoChromatogram;
      }
    case Target::chromatogramGroup:
      switch (kind) {
        case chromatogram: return DropCase::chromatogramsIntoGroup;
        case searchResult: return DropCase::searchResultOntoGroup;
        case searchGroup: return DropCase::searchGroupOntoGroup;
        case ionGroup: return DropCase::ionGroupOntoGroup;
        case proteinGroup: return DropCase::proteinGroupOntoGroup;
        default: return DropCase::markersInGroup;
      }
    case Target::searchGroup: return DropCase::searchResultsIntoSearchGroup;
    case Target::other: break;
  }
  return DropCase::none;
}

// Three rules besides the cases that are always false. A search result or protein group on a
// chromatogram needs both Option and an existing link, an ion group there needs the link alone,
// and the remaining cases follow Option whether or not a link exists. A search group on a
// chromatogram is among those, unlike a single search result.
bool deletingFlag(DropCase dropCase, bool option, bool alreadyLinked) {
  switch (dropCase) {
    case DropCase::searchResultOntoChromatogram:
    case DropCase::proteinGroupOntoChromatogram: return option && alreadyLinked;
    case DropCase::ionGroupOntoChromatogram: return alreadyLinked;
    case DropCase::none:
    case DropCase::precursorSearch:
    case DropCase::chromatogramsIntoGroup:
    case DropCase::searchResultsIntoSearchGroup: return false;
    default: return option;
  }
}

// Uses the words for the user, not the type name: a search group reads "database search group",
// not "DatabaseSearchJoin".
std::string dataNotDeliveredAlert(DraggedKind kind) {
  return fill("Could not perform the link because the {} could not be retrieved (fast enough).",
                     namesOf(kind).objectWords);
}

std::string objectNotFoundAlert(DraggedKind kind) {
  return fill("Could not perform the link because the {} could not be retrieved.", namesOf(kind).objectWords);
}

std::string chromatogramsAddedInformative(std::string_view groupName, std::int64_t chromatogramCount) {
  return fill("The group \"{}\" consists of {} chromatograms.", groupName, std::to_string(chromatogramCount));
}

std::string searchResultWithoutRawFileNameForGroupMessage(std::string_view searchResultName) {
  return fill("Database search \"{}\" could not be linked to the chromatogram group.\r\r{}", searchResultName,
                     rawFileNameExplanation);
}

std::string searchResultWithoutRawFileNameForJoinMessage(std::string_view searchResultName) {
  return fill("Database search \"{}\" not joined to the database search group\r\r{}", searchResultName,
                     rawFileNameExplanation);
}

std::string searchResultAlreadyInJoinMessage(std::string_view searchResultName, std::string_view joinName) {
  return fill("The database search result \"{}\" is already part of the database search group \"{}\"",
                     searchResultName, joinName);
}

// A cancelled run ignores the count and leaves the second text empty, while a completed run with
// nothing found still reports "0 peptides quantified."
ResultAlert quantificationResultAlert(bool cancelled, std::int64_t quantifiedPeptides) {
  if (cancelled) return {"Peptide quantification cancelled.", ""};
  return {"Peptide Quantification Completed", fill("{} peptides quantified.", std::to_string(quantifiedPeptides))};
}

std::string addingToJoinProgressMessage(std::string_view searchResultName) {
  return fill("Adding the search \"{}\" to the group.", searchResultName);
}

// The four counts share one type, so a swapped argument would still compile; their order must
// follow the placeholders. With 2, 5, 310 and 4200 the message counts the 2 added searches, and
// the second text gives the group's totals of 5 searches, 310 proteins and 4200 peptides.
ResultAlert searchesAddedSummary(std::int64_t addedCount, std::int64_t searches, std::int64_t proteins,
                                 std::int64_t peptides) {
  return {fill("{} Searches added to the group.", std::to_string(addedCount)),
          fill("The group contains {} database searches with {} proteins and {} peptides", std::to_string(searches),
               std::to_string(proteins), std::to_string(peptides))};
}

}  // namespace tessivane::CollectionListDrops
