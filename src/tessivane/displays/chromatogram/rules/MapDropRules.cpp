#include "tessivane/displays/chromatogram/rules/MapDropRules.h"

#include <algorithm>

namespace tessivane::MapDropRules {

namespace {
using enum DropType;
using ChromatogramDropRules::accept;
using ChromatogramDropRules::Hover;
using ChromatogramDropRules::refuse;

struct Named {
  DropType type;
  std::string_view name;
};
constexpr Named names[] = {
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

constexpr DropType drops[] = {chromatogramLinkage,
                              spectrumLinkage,
                              precursorLinkage,
                              databaseSearchLinkage,
                              databaseSearchPeptideLinkage,
                              ionGroupLinkage,
                              normIonGroup,
                              mapLinkage,
                              molecularReferencesLinkage,
                              proteinIDObjects,
                              proteinObjects,
                              proteinGroupLinkage,
                              markerFragmentGroup,
                              molecularMarkerGroupLinkage,
                              databaseSearchJoinPeptideLinkage,
                              databaseSearchJoinLinkage,
                              precursorListGroup};

constexpr DropType hovers[] = {spectrumLinkage,
                               chromatogramLinkage,
                               precursorLinkage,
                               databaseSearchLinkage,
                               databaseSearchPeptideLinkage,
                               ionGroupLinkage,
                               normIonGroup,
                               mapLinkage,
                               molecularReferencesLinkage,
                               proteinIDObjects,
                               proteinObjects,
                               proteinGroupLinkage,
                               markerFragmentGroup,
                               molecularMarkerGroupLinkage,
                               databaseSearchJoinPeptideLinkage,
                               databaseSearchJoinLinkage,
                               precursorListGroup};

constexpr std::string_view linkingSpectrumAndMap = "Linking spectrum and map";

Hover acceptedWhen(bool condition, std::string_view text) { return condition ? accept(text) : refuse(); }
}  // namespace

std::string_view typeName(DropType type) {
  return std::find_if(std::begin(names), std::end(names), [type](const Named& named) { return named.type == type; })->name;
}

std::span<const DropType> dropOrder() { return drops; }
std::span<const DropType> hoverOrder() { return hovers; }

Hover hover(DropType type, const HoverFacts& facts) {
  switch (type) {
    case spectrumLinkage: return acceptedWhen(facts.sourceShowsMapsRun, linkingSpectrumAndMap);
    case chromatogramLinkage:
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
      return Hover{.accepted = false, .popoverText = {}, .leavesPopover = true};
  }
  return refuse();
}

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

bool isQuantifiedAfterQuestion(DropType type) {
  return type == databaseSearchLinkage || type == databaseSearchPeptideLinkage || type == databaseSearchJoinLinkage ||
         type == databaseSearchJoinPeptideLinkage || type == proteinGroupLinkage;
}

bool checksRawFileNames(DropType type) { return type == databaseSearchLinkage || type == databaseSearchPeptideLinkage; }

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
