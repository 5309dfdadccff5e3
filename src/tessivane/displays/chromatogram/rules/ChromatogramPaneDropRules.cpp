/*
 * Decides what a drag over a chromatogram pane may do, from plain facts and the drag's operation
 * mask, without touching a view. One table names the types and fixes the order in which a hover
 * tries them, and the drop order is derived from it. hover() then turns the deciding type and the
 * facts into an answer with its popover text. The remaining functions read the mask for drops that
 * link or delete.
 */
#include "tessivane/displays/chromatogram/rules/ChromatogramPaneDropRules.h"

#include "tessivane/displays/framework/rules/DropTypeTable.h"

namespace tessivane::ChromatogramPaneDropRules {

namespace {
using enum DropType;
using ChromatogramDropRules::accept;
using ChromatogramDropRules::acceptedWhen;
using ChromatogramDropRules::Hover;
using ChromatogramDropRules::refuse;

// The order of the rows matters, since hovers is built from it: moving a row changes which type
// decides when a drag offers several. A new type needs a row here as well as a case in hover().
constexpr DropTypeTable::Named<DropType> names[] = {
    {chromatogramLinkage, "ChromatogramLinkage"},
    {spectrumLinkage, "SpectrumLinkage"},
    {fragmentLinkage, "FragmentLinkage"},
    {databaseSearchLinkage, "DatabaseSearchLinkage"},
    {databaseSearchPeptideLinkage, "DatabaseSearchPeptideLinkage"},
    {precursorLinkage, "PrecursorLinkage"},
    {ionGroupLinkage, "IonGroupLinkage"},
    {normIonGroup, "NormIonGroup"},
    {mapLinkage, "MapLinkage"},
    {molecularReferencesLinkage, "MolecularReferencesLinkage"},
    {proteinGroupLinkage, "ProteinGroupLinkage"},
    {markerFragmentGroup, "MarkerFragmentGroup"},
    {chromatographicMatchSpectrum, "ChromatographicMatchSpectrum"},
    {molecularMarkerGroupLinkage, "MolecularMarkerGroupLinkage"},
    {proteinIDObjects, "ProteinIDObjects"},
    {proteinObjects, "ProteinObjects"},
    {precursorListGroup, "PrecursorListGroup"},
};
constexpr auto hovers = DropTypeTable::typesOf(names);
// Only the precursors change place. A drag that offers both search results and precursors is
// judged as search results while it hovers, but as precursors when it is dropped.
constexpr auto drops = DropTypeTable::movedBefore(hovers, precursorLinkage, databaseSearchLinkage);
}  // namespace

std::string_view typeName(DropType type) { return DropTypeTable::nameOf(names, type); }

std::span<const DropType> hoverOrder() { return hovers; }
std::span<const DropType> dropOrder() { return drops; }

Hover hover(DropType type, const HoverFacts& facts) {
  switch (type) {
    case chromatogramLinkage: return acceptedWhen(facts.sourceIsAnotherChromatogramPane, "Linking the display ranges");
    case spectrumLinkage:
      return acceptedWhen(facts.sourceSpectrumInThisRun, "Linking spectrum and chromatogram display");
    // All three facts are needed: a spectrum of this run is not enough when either the run or the
    // source's fragment spectrum lacks parallel fragmentation.
    case fragmentLinkage:
      return acceptedWhen(facts.sourceSpectrumInThisRun && facts.hasParallelFragmentation &&
                              facts.sourceFragmentSpectrumParallel,
                          "Linking fragment spectrum and chromatogram display");
    // Both search types are accepted whatever the facts say, as are the ion groups and the
    // references below.
    case databaseSearchLinkage:
    case databaseSearchPeptideLinkage: return accept("Quantifying and assigning peptides to sequences");
    case precursorLinkage: return acceptedWhen(facts.hasFragmentSpectra, "Displaying the chromatogram's precursors");
    case ionGroupLinkage:
    case normIonGroup: return accept("Quantifying ions in chromatogram");
    case molecularReferencesLinkage: return accept("Assigning references to a chromatogram");
    case proteinGroupLinkage: return acceptedWhen(facts.hasChromatogram, "Quantifying peptides");
    case mapLinkage: return acceptedWhen(facts.sourceMapOfThisRun, "Linking chromatogram map and spectrum");
    case markerFragmentGroup:
      return acceptedWhen(facts.hasParallelFragmentation, "Determining precursors for the fragments");
    case chromatographicMatchSpectrum:
      return acceptedWhen(facts.hasParallelFragmentation, "Links the chromatogram spectrum view to the chromatogram");
    case molecularMarkerGroupLinkage:
      return acceptedWhen(facts.hasParallelFragmentation, "Detects and quantifies markers in the chromatogram");
    case proteinIDObjects:
    case proteinObjects: return acceptedWhen(facts.hasChromatogram, "Setting the norm protein for the chromatogram");
    case precursorListGroup:
      if (facts.hasParallelFragmentation) return accept("Setting the chromatogram of the precursors lists.");
      // This refusal is spelled out because it must set leavesPopover, with no text of its own.
      return Hover{.accepted = false, .popoverText = {}, .leavesPopover = true};
  }
  // The switch has no default, so a value without a case ends up here and is refused.
  return refuse();
}

LinkKind chromatogramLinkKind(std::uint32_t sourceOperationMask) {
  return ChromatogramDropRules::isOptionDrag(sourceOperationMask) ? LinkKind::XYAxis : LinkKind::XAxis;
}

// This uses the same Option test as chromatogramLinkKind, so a drop that links both axes is always
// answered with yes.
bool chromatogramDropAnswer(std::uint32_t sourceOperationMask) {
  return ChromatogramDropRules::isOptionDrag(sourceOperationMask) || ChromatogramDropRules::holdsLink(sourceOperationMask);
}

// An ion group of another run deletes nothing, whatever the mask holds.
bool ionGroupDeletes(std::uint32_t sourceOperationMask, bool ionGroupOfThisRun) {
  return ionGroupOfThisRun && ChromatogramDropRules::holdsCopy(sourceOperationMask);
}

}  // namespace tessivane::ChromatogramPaneDropRules
