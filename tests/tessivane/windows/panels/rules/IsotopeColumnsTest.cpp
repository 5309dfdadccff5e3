// The chromatogram and reference columns of the isotope distribution window: identifiers, what they
// name, which columns a chromatogram owns, header titles and where a reference column goes.
#include <gtest/gtest.h>

#include "tessivane/windows/panels/rules/IsotopeColumns.h"

namespace tessivane {
namespace {

// Checks the string and index rules of IsotopeColumns, which need no window or store. A
// chromatogram's column is identified by its URI alone, and a reference column by that URI, a
// separator and the group's URI; target() takes such an identifier apart again. The two URIs here
// are shared by the tests that build, split and match identifiers.
constexpr std::string_view chromatogram = "tessivane-store://A1B2/Chromatogram/p12";
constexpr std::string_view group = "tessivane-store://A1B2/MolecularReferenceGroup/p3";

TEST(IsotopeColumns, IdentifiersNameTheChromatogramAndTheReferenceGroup) {
  const std::string reference = IsotopeColumns::referenceColumnIdentifier(chromatogram, group);
  EXPECT_EQ(reference, std::string(chromatogram) + "-@@-" + std::string(group));

  struct Case {
    std::string identifier;
    std::optional<IsotopeColumnTarget> expected;
  };
  // An identifier with the separator but no group still names its chromatogram, while one with
  // nothing before the separator names no column of either sort.
  const Case cases[] = {
      {std::string(chromatogram), IsotopeColumnTarget{std::string(chromatogram), std::nullopt}},
      {reference, IsotopeColumnTarget{std::string(chromatogram), std::string(group)}},
      {std::string(chromatogram) + "-@@-", IsotopeColumnTarget{std::string(chromatogram), std::nullopt}},
      // The window's fixed columns and its template.
      {"name", std::nullopt},
      {"mzValue", std::nullopt},
      {"isotopicDistribution", std::nullopt},
      {"", std::nullopt},
      {"-@@-" + std::string(group), std::nullopt},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(IsotopeColumns::target(test.identifier), test.expected) << test.identifier;
    // Must agree with target() in all cases: a column is a chromatogram's exactly when a target
    // can be read from it.
    EXPECT_EQ(IsotopeColumns::isChromatogramColumn(test.identifier), test.expected.has_value()) << test.identifier;
  }
}

TEST(IsotopeColumns, AChromatogramOwnsTheColumnsThatBeginWithItsURI) {
  const std::string reference = IsotopeColumns::referenceColumnIdentifier(chromatogram, group);
  EXPECT_TRUE(IsotopeColumns::belongsToChromatogram(chromatogram, chromatogram));
  EXPECT_TRUE(IsotopeColumns::belongsToChromatogram(reference, chromatogram));
  EXPECT_FALSE(IsotopeColumns::belongsToChromatogram("tessivane-store://A1B2/Chromatogram/p1", chromatogram));
  // Any string begins with the empty string, so a plain prefix test would give an empty URI all
  // the columns.
  EXPECT_FALSE(IsotopeColumns::belongsToChromatogram("name", ""));
}

TEST(IsotopeColumns, TitlesFallBackToTheDefaultAndToReference) {
  EXPECT_EQ(IsotopeColumns::chromatogramTitle("Run 7"), "Run 7");
  EXPECT_EQ(IsotopeColumns::chromatogramTitle(""), "Isotope Distribution");
  EXPECT_EQ(IsotopeColumns::referenceTitle("Run 7", "Heavy"), "Run 7 (Heavy)");
  EXPECT_EQ(IsotopeColumns::referenceTitle("Run 7", ""), "Run 7 (Reference)");
  EXPECT_EQ(IsotopeColumns::referenceTitle("", ""), "Isotope Distribution (Reference)");
}

TEST(IsotopeColumns, AReferenceColumnGoesRightAfterItsChromatogramOrAtTheEnd) {
  EXPECT_EQ(IsotopeColumns::referenceColumnIndex(3, 8), 4u);
  EXPECT_EQ(IsotopeColumns::referenceColumnIndex(6, 8), 7u);
  // Without a chromatogram column the last index is used, 8 - 1 = 7, and an index beyond the
  // columns, such as 9, is held to the same limit. With no columns at all the answer is 0, since 0
  // - 1 would wrap around in an unsigned type.
  EXPECT_EQ(IsotopeColumns::referenceColumnIndex(std::nullopt, 8), 7u);
  EXPECT_EQ(IsotopeColumns::referenceColumnIndex(9, 8), 7u);
  EXPECT_EQ(IsotopeColumns::referenceColumnIndex(std::nullopt, 0), 0u);
}

}  // namespace
}  // namespace tessivane
