// Tests of what drags onto the spectrum pane do: the nine types in their order of preference, the
// hover's acceptance and popover text, and the link a drop makes for each operation mask.
#include "tessivane/displays/spectrum/rules/SpectrumPaneDropRules.h"

#include <gtest/gtest.h>

namespace tessivane {
namespace {

using ChromatogramDropRules::Hover;
using enum SpectrumPaneDropRules::DropType;

// Checks the decisions taken for a drag over the spectrum pane, as plain functions of the dragged
// type and a few facts, with no pane or real drag involved. The order of types settles which is
// preferred when a drag offers several, hover turns a type and the facts into acceptance and a
// text, and linkKind turns a type, an operation mask and whether the source belongs to this run
// into a link or none. Each table row names its type in the failure message.
TEST(SpectrumPaneDropRules, AChromatogramIsPreferredToASpectrumAndHoverTellsWhatTheDropDoes) {
  ASSERT_EQ(SpectrumPaneDropRules::order().size(), 9u);
  EXPECT_EQ(SpectrumPaneDropRules::order()[0], chromatogramLinkage);
  EXPECT_EQ(SpectrumPaneDropRules::order()[1], spectrumLinkage);
  using Facts = SpectrumPaneDropRules::HoverFacts;
  // The facts are false unless named, so each row below shows which single fact, or pair of facts,
  // its type depends on.
  const Facts none{};
  const Facts run{.hasChromatogram = true};
  const Hover linking{true, "Linking the display ranges", false};
  struct Case {
    SpectrumPaneDropRules::DropType type;
    Facts facts;
    Hover hover;
  };
  // A default Hover stands for a refused drag. Having a chromatogram is not enough for every type:
  // a spectrum link needs another spectrum pane as source, a chromatogram link needs a source
  // spectrum in this run, and marker groups need parallel fragmentation as well.
  const Case cases[] = {
      {spectrumLinkage, Facts{.sourceIsSpectrumPaneOtherThanThis = true}, linking},
      {fragmentLinkage, Facts{.sourceIsSpectrumPaneOtherThanThis = true}, linking},
      {spectrumLinkage, run, Hover{}},
      {labelFragmentIons, none, Hover{true, "Label fragment ion locations", false}},
      {chromatogramLinkage, Facts{.sourceSpectrumInThisRun = true}, linking},
      {chromatogramLinkage, run, Hover{}},
      {molecularReferencesLinkage, run, Hover{true, "Assigning references to a chromatogram", false}},
      {molecularReferencesLinkage, none, Hover{}},
      {proteinIDObjects, run, Hover{true, "Setting the norm protein for the chromatogram", false}},
      {proteinObjects, none, Hover{}},
      {mapLinkage, Facts{.sourceMapOfThisRun = true}, Hover{true, "Linking chromatogram map and spectrum", false}},
      {molecularMarkerGroupLinkage, Facts{.hasChromatogram = true, .hasParallelFragmentation = true},
       Hover{true, "Detects and quantifies markers in the chromatogram", false}},
      {molecularMarkerGroupLinkage, run, Hover{}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SpectrumPaneDropRules::hover(c.type, c.facts), c.hover) << SpectrumPaneDropRules::typeName(c.type);
}

TEST(SpectrumPaneDropRules, TheMaskChoosesBothAxesTheXAxisOrNoLink) {
  struct Case {
    SpectrumPaneDropRules::DropType type;
    std::uint32_t mask;
    bool ofThisRun;
    std::optional<LinkKind> kind;
  };
  // The mask is not tested for bit 1 alone: 19 is 16 + 2 + 1 and contains it, yet a spectrum link
  // then takes the X axis only. Mask 8 gives no link for a spectrum but does link a chromatogram
  // of this run. References make no link here, even from this run.
  const Case cases[] = {
      {spectrumLinkage, 1, false, LinkKind::XYAxis},   {spectrumLinkage, 19, false, LinkKind::XAxis},
      {fragmentLinkage, 2, false, LinkKind::XAxis},    {spectrumLinkage, 8, false, std::nullopt},
      {labelFragmentIons, 1, false, LinkKind::SequenceLink}, {labelFragmentIons, 8, false, std::nullopt},
      {chromatogramLinkage, 8, true, LinkKind::ChromSpec},   {chromatogramLinkage, 19, false, std::nullopt},
      {mapLinkage, 1, true, LinkKind::SpectrumMap},          {mapLinkage, 2, false, std::nullopt},
      {molecularReferencesLinkage, 2, true, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SpectrumPaneDropRules::linkKind(c.type, c.mask, c.ofThisRun), c.kind)
        << SpectrumPaneDropRules::typeName(c.type) << " " << c.mask;
}

}  // namespace
}  // namespace tessivane
