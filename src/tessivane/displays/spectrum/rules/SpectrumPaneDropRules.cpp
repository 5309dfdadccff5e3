/*
 * Decides how a spectrum pane answers a drag, from the drop type and facts the caller has
 * gathered. One table of names serves typeName and order. During the drag, hover turns type and
 * facts into an accepting or refusing answer with its text; for the drop, linkKind picks the link
 * from type, operation mask and run. The two are decided separately, so a change of condition in
 * one does not reach the other.
 */
#include "tessivane/displays/spectrum/rules/SpectrumPaneDropRules.h"

#include "tessivane/displays/framework/rules/DropTypeTable.h"

namespace tessivane::SpectrumPaneDropRules {

namespace {
using enum DropType;
using ChromatogramDropRules::accept;
using ChromatogramDropRules::acceptedWhen;
using ChromatogramDropRules::Hover;
using ChromatogramDropRules::refuse;

// A new drop type needs a row here as well as a case in hover; linkKind would quietly give it no
// link through its default.
constexpr DropTypeTable::Named<DropType> names[] = {
    {chromatogramLinkage, "ChromatogramLinkage"},
    {spectrumLinkage, "SpectrumLinkage"},
    {fragmentLinkage, "FragmentLinkage"},
    {labelFragmentIons, "LabelFragmentIons"},
    {mapLinkage, "MapLinkage"},
    {molecularReferencesLinkage, "MolecularReferencesLinkage"},
    {proteinIDObjects, "ProteinIDObjects"},
    {proteinObjects, "ProteinObjects"},
    {molecularMarkerGroupLinkage, "MolecularMarkerGroupLinkage"},
};
constexpr auto types = DropTypeTable::typesOf(names);
constexpr std::string_view linkingRanges = "Linking the display ranges";
}  // namespace

std::string_view typeName(DropType type) { return DropTypeTable::nameOf(names, type); }

std::span<const DropType> order() { return types; }

Hover hover(DropType type, const HoverFacts& facts) {
  switch (type) {
    case spectrumLinkage:
    case fragmentLinkage: return acceptedWhen(facts.sourceIsSpectrumPaneOtherThanThis, linkingRanges);
    case labelFragmentIons: return accept("Label fragment ion locations");
    case chromatogramLinkage: return acceptedWhen(facts.sourceSpectrumInThisRun, linkingRanges);
    case molecularReferencesLinkage: return acceptedWhen(facts.hasChromatogram, "Assigning references to a chromatogram");
    case proteinIDObjects:
    case proteinObjects: return acceptedWhen(facts.hasChromatogram, "Setting the norm protein for the chromatogram");
    case mapLinkage: return acceptedWhen(facts.sourceMapOfThisRun, "Linking chromatogram map and spectrum");
    case molecularMarkerGroupLinkage:
      return acceptedWhen(facts.hasParallelFragmentation, "Detects and quantifies markers in the chromatogram");
  }
  // Each enumerator returns inside the switch, so only a value outside the enumeration gets here.
  return refuse();
}

std::optional<LinkKind> linkKind(DropType type, std::uint32_t sourceOperationMask, bool sourceOfThisRun) {
  using namespace ChromatogramDropRules;
  switch (type) {
    case spectrumLinkage:
    case fragmentLinkage:
      // Option is tested before link, so a mask that satisfies both links both axes rather than x
      // alone. The run plays no part for these two types.
      if (isOptionDrag(sourceOperationMask)) return LinkKind::XYAxis;
      if (holdsLink(sourceOperationMask)) return LinkKind::XAxis;
      return std::nullopt;
    case labelFragmentIons:
      if (holdsCopy(sourceOperationMask) || holdsLink(sourceOperationMask)) return LinkKind::SequenceLink;
      return std::nullopt;
    // The explicit std::optional gives both branches of the conditional a common type, which a
    // bare LinkKind and std::nullopt lack.
    case chromatogramLinkage: return sourceOfThisRun ? std::optional(LinkKind::ChromSpec) : std::nullopt;
    case mapLinkage: return sourceOfThisRun ? std::optional(LinkKind::SpectrumMap) : std::nullopt;
    // References, both protein types and marker groups land here: hover can accept them, but they
    // link no panes.
    default: return std::nullopt;
  }
}

bool resetsCursorsAfterDrag(DropType type) { return type == spectrumLinkage || type == labelFragmentIons; }

}  // namespace tessivane::SpectrumPaneDropRules
