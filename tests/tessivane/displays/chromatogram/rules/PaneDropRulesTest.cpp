// Tests of what drags onto the map and chromatogram panes do: the deciding type and its order
// while hovering and at the drop, acceptance and the popover's text for each type, the links drops
// make, and the Option forms.
#include <gtest/gtest.h>

#include "tessivane/displays/chromatogram/rules/ChromatogramPaneDropRules.h"
#include "tessivane/displays/chromatogram/rules/MapDropRules.h"

namespace tessivane {
namespace {

using ChromatogramDropRules::Hover;

// Checks the drop rules of the map pane and of the chromatogram pane, which are separate sets with
// their own drag types and facts but share one hover result. The order lists say which type is
// looked for first, and they differ between hovering and dropping. The hover function then turns a
// type and the facts about source and target into acceptance, popover text and a flag for keeping
// the popover. The remaining functions answer what a drop does: the kind of link, the value
// returned to the drag and whether a follow-up such as quantifying applies.
Hover accepted(std::string_view text) { return Hover{true, text, false}; }
const Hover refused{};
// Differs from a plain refusal only in the third member, so a test comparing whole results notices
// when the popover is no longer kept.
const Hover refusedKeepingPopover{false, {}, true};

// Only the first two entries are exchanged between the lists. A drag that offers both a spectrum
// and a chromatogram is therefore judged as a spectrum while it hovers but handled as a
// chromatogram when dropped.
TEST(MapDropRules, ASpectrumIsLookedForBeforeAChromatogramWhileHoveringOnly) {
  // The sizes are asserted first because the checks below index up to entry 16 and would read past
  // the end of a shorter list.
  ASSERT_EQ(MapDropRules::dropOrder().size(), 17u);
  ASSERT_EQ(MapDropRules::hoverOrder().size(), 17u);
  EXPECT_EQ(MapDropRules::typeName(MapDropRules::dropOrder()[0]), "ChromatogramLinkage");
  EXPECT_EQ(MapDropRules::typeName(MapDropRules::hoverOrder()[0]), "SpectrumLinkage");
  EXPECT_EQ(MapDropRules::typeName(MapDropRules::hoverOrder()[1]), "ChromatogramLinkage");
  EXPECT_EQ(MapDropRules::typeName(MapDropRules::dropOrder()[16]), "PrecursorListGroup");
  // This form of std::equal gets no end for the second list and relies on the equal sizes asserted
  // above. The begin and end come from separate calls, so each call has to refer to the same
  // stored list.
  EXPECT_TRUE(std::equal(MapDropRules::dropOrder().begin() + 2, MapDropRules::dropOrder().end(),
                         MapDropRules::hoverOrder().begin() + 2));
}

// Each row pairs one type with the few facts that should decide it. Most types appear with a fact
// that admits them and again without it, so a condition that is dropped or swapped changes at
// least one row.
TEST(MapDropRules, HoverAcceptsByTheMapsRunAndTellsWhatTheDropDoes) {
  using enum MapDropRules::DropType;
  // The facts not named in an initialiser keep their defaults, so each of these sets differs from
  // the empty one in a single fact.
  const MapDropRules::HoverFacts none{};
  const MapDropRules::HoverFacts sameRun{.sourceShowsMapsRun = true};
  const MapDropRules::HoverFacts fragments{.mapHasFragmentSpectra = true};
  const MapDropRules::HoverFacts parallel{.mapHasParallelFragmentation = true};
  const MapDropRules::HoverFacts itself{.sourceIsThisPane = true};
  struct Case {
    MapDropRules::DropType type;
    MapDropRules::HoverFacts facts;
    Hover hover;
  };
  // A chromatogram is accepted with or without the same run, and only the text tells linking from
  // replacing. Markers need parallel fragmentation, and fragment spectra alone do not admit them.
  // A map is refused only by its own pane here. A precursor list without parallel fragmentation is
  // refused but keeps the popover.
  const Case cases[] = {
      {spectrumLinkage, sameRun, accepted("Linking spectrum and map")},
      {spectrumLinkage, none, refused},
      {chromatogramLinkage, sameRun, accepted("Linking spectrum and map")},
      {chromatogramLinkage, none, accepted("Replacing the displayed map with the dropped chromatogram map")},
      {precursorLinkage, sameRun, accepted("Displaying the fragmented precursors")},
      {precursorLinkage, none, refused},
      {databaseSearchLinkage, fragments, accepted("Quantifying and assigning peptides to fragment spectra")},
      {databaseSearchJoinPeptideLinkage, fragments, accepted("Quantifying and assigning peptides to fragment spectra")},
      {databaseSearchPeptideLinkage, none, refused},
      {proteinGroupLinkage, none, accepted("Quantifying peptides")},
      {ionGroupLinkage, none, accepted("Quantifying ions")},
      {normIonGroup, none, accepted("Quantifying ions")},
      {molecularMarkerGroupLinkage, parallel, accepted("Detecting and quantifying markers")},
      {molecularMarkerGroupLinkage, fragments, refused},
      {markerFragmentGroup, parallel, accepted("Determining precursors for the fragments")},
      {markerFragmentGroup, none, refused},
      {molecularReferencesLinkage, none, accepted("Assigning references to the chromatogram")},
      {mapLinkage, none, accepted("Linking the displayed map ranges")},
      {mapLinkage, itself, refused},
      {proteinIDObjects, none, accepted("Setting a norm-protein")},
      {proteinObjects, none, accepted("Setting a norm-protein")},
      {precursorListGroup, parallel, accepted("Setting the chromatogram of the precursors lists.")},
      {precursorListGroup, none, refusedKeepingPopover},
  };
  for (const Case& c : cases) EXPECT_EQ(MapDropRules::hover(c.type, c.facts), c.hover) << MapDropRules::typeName(c.type);
}

// The link kind is empty for types whose drop makes no link, such as references and norm proteins.
// Several types can share a kind: a joined search and a protein group both give the database
// search link.
TEST(MapDropRules, LinkKindsAnswersWhenLinkedAndTheQuantifyingTypes) {
  using enum MapDropRules::DropType;
  struct Case {
    MapDropRules::DropType type;
    std::optional<LinkKind> kind;
  };
  const Case cases[] = {{chromatogramLinkage, LinkKind::ChromMap},       {spectrumLinkage, LinkKind::SpectrumMap},
                        {precursorLinkage, LinkKind::PrecursorMap},      {databaseSearchJoinLinkage, LinkKind::DatabaseSearchMap},
                        {proteinGroupLinkage, LinkKind::DatabaseSearchMap}, {normIonGroup, LinkKind::IonGroupMap},
                        {mapLinkage, LinkKind::MapMap},                  {molecularMarkerGroupLinkage, LinkKind::MarkerMap},
                        {molecularReferencesLinkage, std::nullopt},      {markerFragmentGroup, std::nullopt},
                        {proteinIDObjects, std::nullopt},                {precursorListGroup, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(MapDropRules::linkKind(c.type), c.kind) << MapDropRules::typeName(c.type);
  // These questions are independent of one another. The joined search is quantified after a
  // question, yet it neither checks raw file names nor resets the cursors, so one answer can't be
  // derived from another.
  EXPECT_FALSE(MapDropRules::answerWhenLinkedAlready(chromatogramLinkage));
  EXPECT_TRUE(MapDropRules::answerWhenLinkedAlready(spectrumLinkage));
  EXPECT_TRUE(MapDropRules::checksRawFileNames(databaseSearchPeptideLinkage));
  EXPECT_FALSE(MapDropRules::checksRawFileNames(databaseSearchJoinLinkage));
  EXPECT_TRUE(MapDropRules::isQuantifiedAfterQuestion(databaseSearchJoinLinkage));
  EXPECT_FALSE(MapDropRules::isQuantifiedAfterQuestion(ionGroupLinkage));
  EXPECT_TRUE(MapDropRules::resetsCursorsAfterDrag(proteinGroupLinkage));
  EXPECT_FALSE(MapDropRules::resetsCursorsAfterDrag(databaseSearchJoinLinkage));
}

// Precursors stand at index 5 while hovering but at 3 for the drop, which puts search results at
// 4. A drag carrying both is therefore described as a search result and then handled as
// precursors.
TEST(ChromatogramPaneDropRules, ADropTriesPrecursorsBeforeSearchResultsAHoverAfter) {
  const auto name = [](auto order, std::size_t at) { return ChromatogramPaneDropRules::typeName(order[at]); };
  ASSERT_EQ(ChromatogramPaneDropRules::hoverOrder().size(), 17u);
  EXPECT_EQ(name(ChromatogramPaneDropRules::hoverOrder(), 3), "DatabaseSearchLinkage");
  EXPECT_EQ(name(ChromatogramPaneDropRules::hoverOrder(), 5), "PrecursorLinkage");
  EXPECT_EQ(name(ChromatogramPaneDropRules::dropOrder(), 3), "PrecursorLinkage");
  EXPECT_EQ(name(ChromatogramPaneDropRules::dropOrder(), 4), "DatabaseSearchLinkage");
}

// Unlike on the map, a protein group needs a chromatogram here: it is refused with no facts and
// accepted once the pane has a run.
TEST(ChromatogramPaneDropRules, HoverAcceptsByTheRunAndItsFragmentationAndTellsWhatTheDropDoes) {
  using enum ChromatogramPaneDropRules::DropType;
  using Facts = ChromatogramPaneDropRules::HoverFacts;
  const Facts none{};
  const Facts run{.hasChromatogram = true};
  // Parallel fragmentation is set together with a chromatogram, so rows that pass with this set
  // but fail with the run alone show that the fragmentation decides.
  const Facts parallel{.hasChromatogram = true, .hasParallelFragmentation = true};
  struct Case {
    ChromatogramPaneDropRules::DropType type;
    Facts facts;
    Hover hover;
  };
  // The two fragment rows differ only in whether the source's fragment spectrum is parallel, which
  // shows that the same run and parallel fragmentation in the target are not enough. Search
  // results, ions and references are accepted with no facts at all.
  const Case cases[] = {
      {chromatogramLinkage, Facts{.sourceIsAnotherChromatogramPane = true}, accepted("Linking the display ranges")},
      {chromatogramLinkage, run, refused},
      {spectrumLinkage, Facts{.sourceSpectrumInThisRun = true}, accepted("Linking spectrum and chromatogram display")},
      {spectrumLinkage, run, refused},
      {fragmentLinkage,
       Facts{.sourceSpectrumInThisRun = true, .sourceFragmentSpectrumParallel = true, .hasParallelFragmentation = true},
       accepted("Linking fragment spectrum and chromatogram display")},
      {fragmentLinkage, Facts{.sourceSpectrumInThisRun = true, .hasParallelFragmentation = true}, refused},
      {databaseSearchLinkage, none, accepted("Quantifying and assigning peptides to sequences")},
      {precursorLinkage, Facts{.hasFragmentSpectra = true}, accepted("Displaying the chromatogram's precursors")},
      {precursorLinkage, run, refused},
      {ionGroupLinkage, none, accepted("Quantifying ions in chromatogram")},
      {molecularReferencesLinkage, none, accepted("Assigning references to a chromatogram")},
      {proteinGroupLinkage, run, accepted("Quantifying peptides")},
      {proteinGroupLinkage, none, refused},
      {mapLinkage, Facts{.sourceMapOfThisRun = true}, accepted("Linking chromatogram map and spectrum")},
      {markerFragmentGroup, parallel, accepted("Determining precursors for the fragments")},
      {chromatographicMatchSpectrum, parallel, accepted("Links the chromatogram spectrum view to the chromatogram")},
      {chromatographicMatchSpectrum, run, refused},
      {molecularMarkerGroupLinkage, parallel, accepted("Detects and quantifies markers in the chromatogram")},
      {proteinObjects, run, accepted("Setting the norm protein for the chromatogram")},
      {proteinIDObjects, none, refused},
      {precursorListGroup, parallel, accepted("Setting the chromatogram of the precursors lists.")},
      {precursorListGroup, run, refusedKeepingPopover},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChromatogramPaneDropRules::hover(c.type, c.facts), c.hover) << ChromatogramPaneDropRules::typeName(c.type);
}

// The three answers read the same mask differently, so each row states all of them side by side.
TEST(ChromatogramPaneDropRules, OptionLinksBothAxesAndTheAnswerAndIonDeletionFollowTheMask) {
  struct Case {
    std::uint32_t mask;
    LinkKind kind;
    bool answer;
    bool ionDeletesInItsRun;
  };
  // Mask 19 is 16 + 2 + 1 and 17 is 16 + 1. Both contain bit 1 but link only the x axis, so both
  // axes need the mask to be exactly 1. Ion deletion needs just bit 1, which 1, 17 and 19 have.
  // The answer is true for 19 but false for 17, which lacks bit 2.
  const Case cases[] = {{1, LinkKind::XYAxis, true, true},
                        {19, LinkKind::XAxis, true, true},
                        {2, LinkKind::XAxis, true, false},
                        {8, LinkKind::XAxis, false, false},
                        {17, LinkKind::XAxis, false, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(ChromatogramPaneDropRules::chromatogramLinkKind(c.mask), c.kind) << c.mask;
    EXPECT_EQ(ChromatogramPaneDropRules::chromatogramDropAnswer(c.mask), c.answer) << c.mask;
    EXPECT_EQ(ChromatogramPaneDropRules::ionGroupDeletes(c.mask, true), c.ionDeletesInItsRun) << c.mask;
    // With the second argument false, none of the masks deletes, not even those with bit 1.
    EXPECT_FALSE(ChromatogramPaneDropRules::ionGroupDeletes(c.mask, false)) << c.mask;
  }
}

}  // namespace
}  // namespace tessivane
