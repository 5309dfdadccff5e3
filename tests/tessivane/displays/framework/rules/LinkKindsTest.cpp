// Tests of the link kinds: every name maps back to its value, names compare exactly, values
// outside the table have no name, and each kind's colour rule.
#include "tessivane/displays/framework/rules/LinkKinds.h"

#include <gtest/gtest.h>

namespace tessivane {
namespace {

// Checks the table of link kinds in both directions and then the colour rule of each kind listed.
// The round trip also shows that names are unique, since two kinds sharing one could not both map
// back to themselves.
TEST(LinkKinds, EveryNameMapsBackToItsValueAndOthersToNothing) {
  for (std::int64_t kind = 0; kind < LinkKinds::count; ++kind) {
    const std::string_view name = LinkKinds::stringFromTypeOfLinkage(kind);
    ASSERT_FALSE(name.empty()) << kind;
    EXPECT_EQ(LinkKinds::typeOfLinkageFromString(name), kind) << name;
  }
  // Fixed pairs are needed as well, because the round trip would still pass if two names changed
  // places.
  EXPECT_EQ(LinkKinds::stringFromTypeOfLinkage(0), "XAxis");
  EXPECT_EQ(LinkKinds::stringFromTypeOfLinkage(17), "FragSpec");
  EXPECT_EQ(LinkKinds::stringFromTypeOfLinkage(18), "ParallelFragSpecChromatogram");
  EXPECT_EQ(LinkKinds::stringFromTypeOfLinkage(21), "IonSpectrum");
  // The last value has zeros in its low 32 bits. Cut to 32 bits before the range check, it would
  // become 0 and be named "XAxis".
  for (std::int64_t outside : {std::int64_t{22}, std::int64_t{-1}, std::int64_t{1} << 40})
    EXPECT_EQ(LinkKinds::stringFromTypeOfLinkage(outside), "") << outside;
  for (std::string_view other : {"xaxis", "XAXIS", "", "XAxis ", "Link"})
    EXPECT_EQ(LinkKinds::typeOfLinkageFromString(other), -1) << other;
}

TEST(LinkKinds, ColoursComeFromTheTextTheDisplayColoursOrFixedComponents) {
  using Rule = LinkKinds::ColorRule;
  using Source = Rule::Source;
  struct Case {
    std::int64_t kind;
    Rule rule;
  };
  // A rule is a source, three colour components and an alpha; kind 3, for example, has 0.0, 0.7,
  // 0.0 at 0.3. Kinds 0, 14 and 21 have the default rule, the same as values outside the table, so
  // a default rule does not show that a kind is unknown.
  const Case cases[] = {
      {0, Rule{}},
      {2, Rule{.source = Source::spectrum, .alpha = 0.3}},
      {3, Rule{Source::calibrated, 0.0, 0.7, 0.0, 0.3}},
      {9, Rule{.source = Source::chromatogramSpectrum, .alpha = 0.3}},
      {10, Rule{.source = Source::spectrum, .alpha = 0.3}},
      {11, Rule{Source::calibrated, 1.0, 0.0, 0.0, 0.5}},
      {12, Rule{Source::calibrated, 0.0, 1.0, 0.0, 0.8}},
      {13, Rule{Source::calibrated, 1.0, 0.45, 0.0, 0.8}},
      {14, Rule{}},
      {16, Rule{.source = Source::spectrum, .alpha = 0.3}},
      {17, Rule{Source::calibrated, 0.71, 0.23, 0.07, 0.3}},
      {18, Rule{.source = Source::overlay, .alpha = 0.3}},
      {21, Rule{}},
      {22, Rule{}},
      {-1, Rule{}},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkKinds::colorRule(c.kind), c.rule) << c.kind;
}

}  // namespace
}  // namespace tessivane
