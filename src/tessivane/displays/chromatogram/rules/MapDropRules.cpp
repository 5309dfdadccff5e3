/*
 * Answers what a drag onto the map pane means, by looking up its type. One table of names feeds
 * the type names and both search orders, and the functions below are switches and comparisons over
 * the same enumeration. They keep no state: what hover needs to know of the panes comes in through
 * HoverFacts. A new type has to be considered in each of them, because several end in a default
 * answer.
 */
#include "tessivane/displays/chromatogram/rules/MapDropRules.h"

#include "tessivane/displays/framework/rules/DropTypeTable.h"

namespace tessivane::MapDropRules {

namespace {
using enum DropType;
using ChromatogramDropRules::accept;
using ChromatogramDropRules::acceptedWhen;
using ChromatogramDropRules::Hover;
using ChromatogramDropRules::refuse;

// Both orders are derived from this table, so a type without a row here would be tried neither on
// a drop nor while hovering.
constexpr DropTypeTable::Named<DropType> names[] = {
    {chromatogramLinkage, "ChromatogramLinkage"},
    {spectrumLinkage, "SpectrumLinkage"},
    {precursorLinkage, "PrecursorLinkage"},
    {databaseSearchLinkage, "DatabaseSearchLinkage"},
    {databaseSearchPeptideLinkage, "DatabaseSearchPeptideLinkage"},
    {ionGroupLinkage, "IonGroupLinkage"},
    {normIonGroup, "NormIonGroup"},
    {mapLinkage, "MapLinkage"},
    {molecularReferencesLinkage, "MolecularReferencesLinkage"},
    {proteinIDObjects, "ProteinIDObjects"},
    {proteinObjects, "ProteinObjects"},
    {proteinGroupLinkage, "ProteinGroupLinkage"},
    {markerFragmentGroup, "MarkerFragmentGroup"},
    {molecularMarkerGroupLinkage, "MolecularMarkerGroupLinkage"},
    {databaseSearchJoinPeptideLinkage, "DatabaseSearchJoinPeptideLinkage"},
    {databaseSearchJoinLinkage, "DatabaseSearchJoinLinkage"},
    {precursorListGroup, "PrecursorListGroup"},
};
constexpr auto drops = DropTypeTable::typesOf(names);
// Matters for a drag that offers both types: while hovering it is judged by the spectrum case of
// hover, which depends on the source's run, and not by the chromatogram case, which accepts either
// way.
constexpr auto hovers = DropTypeTable::movedBefore(drops, spectrumLinkage, chromatogramLinkage);

constexpr std::string_view linkingSpectrumAndMap = "Linking spectrum and map";
}  // namespace

std::string_view typeName(DropType type) { return DropTypeTable::nameOf(names, type); }

std::span<const DropType> dropOrder() { return drops; }
std::span<const DropType> hoverOrder() { return hovers; }

// The switch has no default and returns for each enumerator, so a compiler can warn when a new
// type is left out; refuse() at the end answers values outside the enumeration.
Hover hover(DropType type, const HoverFacts& facts) {
  switch (type) {
    case spectrumLinkage: return acceptedWhen(facts.sourceShowsMapsRun, linkingSpectrumAndMap);
    case chromatogramLinkage:
      // Accepted for any source: the fact only chooses between the text for linking and the text
      // for replacing the map.
      return accept(facts.sourceShowsMapsRun ? linkingSpectrumAndMap
                                             : "Replacing the displayed map with the dropped chromatogram map");
    case precursorLinkage: return acceptedWhen(facts.sourceShowsMapsRun, "Displaying the fragmented precursors");
    case databaseSearchLinkage:
    case databaseSearchPeptideLinkage:
    case databaseSearchJoinLinkage:
    case databaseSearchJoinPeptideLinkage:
      return acceptedWhen(facts.mapHasFragmentSpectra, "Quantifying and assigning peptides to fragment spectra");
    case proteinGroupLinkage: return accept("Quantifying peptides");
    case ionGroupLinkage:
    case normIonGroup: return accept("Quantifying ions");
    case molecularMarkerGroupLinkage:
      return acceptedWhen(facts.mapHasParallelFragmentation, "Detecting and quantifying markers");
    case markerFragmentGroup:
      return acceptedWhen(facts.mapHasParallelFragmentation, "Determining precursors for the fragments");
    case molecularReferencesLinkage: return accept("Assigning references to the chromatogram");
    case mapLinkage: return acceptedWhen(!facts.sourceIsThisPane, "Linking the displayed map ranges");
    case proteinIDObjects:
    case proteinObjects: return accept("Setting a norm-protein");
    case precursorListGroup:
      if (facts.mapHasParallelFragmentation) return accept("Setting the chromatogram of the precursors lists.");
      // Built by hand because this refusal, unlike the plain one, also sets leavesPopover.
      return Hover{.accepted = false, .popoverText = {}, .leavesPopover = true};
  }
  return refuse();
}

// Several types share a kind, so the type cannot be recovered from the link. Hover may accept a
// type that has no kind here, such as proteinObjects; callers must handle the empty result.
std::optional<LinkKind> linkKind(DropType type) {
  switch (type) {
    case chromatogramLinkage: return LinkKind::ChromMap;
    case spectrumLinkage: return LinkKind::SpectrumMap;
    case precursorLinkage: return LinkKind::PrecursorMap;
    case databaseSearchLinkage:
    case databaseSearchPeptideLinkage:
    case databaseSearchJoinLinkage:
    case databaseSearchJoinPeptideLinkage:
    case proteinGroupLinkage: return LinkKind::DatabaseSearchMap;
    case ionGroupLinkage:
    case normIonGroup: return LinkKind::IonGroupMap;
    case mapLinkage: return LinkKind::MapMap;
    case molecularMarkerGroupLinkage: return LinkKind::MarkerMap;
    default: return std::nullopt;
  }
}

bool answerWhenLinkedAlready(DropType type) { return type != chromatogramLinkage; }

// These are exactly the types that linkKind maps to DatabaseSearchMap; keep the two in step.
bool isQuantifiedAfterQuestion(DropType type) {
  return type == databaseSearchLinkage || type == databaseSearchPeptideLinkage || type == databaseSearchJoinLinkage ||
         type == databaseSearchJoinPeptideLinkage || type == proteinGroupLinkage;
}

// A subset of isQuantifiedAfterQuestion: the two join types and protein groups are asked about
// without this check.
bool checksRawFileNames(DropType type) { return type == databaseSearchLinkage || type == databaseSearchPeptideLinkage; }

// Cannot be derived from linkKind: the join types and molecularMarkerGroupLinkage have a link kind
// but answer false here.
bool resetsCursorsAfterDrag(DropType type) {
  switch (type) {
    case chromatogramLinkage:
    case spectrumLinkage:
    case precursorLinkage:
    case databaseSearchLinkage:
    case databaseSearchPeptideLinkage:
    case ionGroupLinkage:
    case normIonGroup:
    case mapLinkage:
    case proteinGroupLinkage: return true;
    default: return false;
  }
}

}  // namespace tessivane::MapDropRules
