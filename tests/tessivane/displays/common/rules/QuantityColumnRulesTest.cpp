// Tests of the quantity columns of result tables: reading identifiers, headers and where a
// chromatogram's columns go.
#include <gtest/gtest.h>

#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/common/rules/QuantityColumnPlacement.h"
#include "tessivane/displays/common/rules/QuantityColumnTitle.h"

namespace tessivane {
namespace {

// Checks the identifiers, titles and positions of the quantity columns in result tables. An
// identifier joins a chromatogram's URI and, where there is one, a reference's URI with a
// separator, and the parser splits it again, so making and reading must agree on that format.
// Titles are built from names rather than identifiers. Placement compares the identifiers already
// in the table with those requested and returns only the insertions still needed.
constexpr const char* run = "x-tessivane://5F1C/Chromatogram/p3";
constexpr const char* light = "x-tessivane://5F1C/MolecularReferenceGroup/p1";

TEST(QuantityColumnIdentifier, IdentifiersAreReadIntoChromatogramReferenceAndKind) {
  using Kind = ChromatogramColumnKind;
  struct Case {
    std::string identifier;
    std::optional<QuantityColumnIdentifier> parsed;
  };
  const std::string plain = run;
  const std::string relative = plain + "-@@-" + light;
  // The chromatogram part has to begin with a URI scheme, which rules out plain column names, a
  // leading separator and a scheme starting with a digit. A suffix such as the detection one
  // stands before the separator and is taken off, so the parsed chromatogram is the plain URI
  // again.
  const Case cases[] = {
      {plain, QuantityColumnIdentifier{plain, std::nullopt, Kind::quantity}},
      {relative, QuantityColumnIdentifier{plain, std::string(light), Kind::quantity}},
      // A third part is ignored.
      {relative + "-@@-x-tessivane://5F1C/ProteinGroup/p9", QuantityColumnIdentifier{plain, std::string(light), Kind::quantity}},
      // A second part without a scheme names no reference.
      {plain + "-@@-Light", QuantityColumnIdentifier{plain, std::nullopt, Kind::quantity}},
      {plain + "-@@-", QuantityColumnIdentifier{plain, std::nullopt, Kind::quantity}},
      // The suffixes of marker tables.
      {plain + "-RetTime", QuantityColumnIdentifier{plain, std::nullopt, Kind::retentionTime}},
      {plain + "-Detection-@@-" + light, QuantityColumnIdentifier{plain, std::string(light), Kind::detection}},
      // Columns of the nib and damaged identifiers are no quantity columns.
      {"sequence", std::nullopt},
      {"expectationValue", std::nullopt},
      {"", std::nullopt},
      {"-@@-" + plain, std::nullopt},
      {"3x://host/p1", std::nullopt},
      {":no-scheme", std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.identifier);
    EXPECT_EQ(parseQuantityColumnIdentifier(test.identifier), test.parsed);
  }
}

TEST(QuantityColumnIdentifier, MadeIdentifiersReadBackAndNameTheirChromatogram) {
  // The made identifier must belong to its chromatogram although it is longer than the URI. A mere
  // prefix test would not do, as it would also accept the URI with a 1 appended, which names
  // another chromatogram.
  const std::string relative = quantityColumnIdentifier(run, std::string_view(light));
  EXPECT_EQ(relative, std::string(run) + "-@@-" + light);
  EXPECT_EQ(quantityColumnIdentifier(run), run);
  EXPECT_TRUE(isColumnOfChromatogram(relative, run));
  EXPECT_TRUE(isColumnOfChromatogram(run, run));
  // Another chromatogram whose URI begins like this one's is not this one.
  EXPECT_FALSE(isColumnOfChromatogram(std::string(run) + "1", run));
  EXPECT_FALSE(isColumnOfChromatogram("sequence", run));
}

TEST(QuantityColumnTitle, HeadersNameTheChromatogramAndTheReference) {
  using Reference = QuantityReferenceKind;
  struct Case {
    std::optional<std::string> chromatogram;
    Reference reference;
    std::optional<std::string> referenceName;
    std::string title;
  };
  // A missing and an empty name are treated alike. Without a chromatogram name the title falls
  // back to a general word. An unnamed molecular reference group adds nothing, whereas an unnamed
  // protein group still shows its kind, so its column can be told from the plain one.
  const Case cases[] = {
      {std::nullopt, Reference::none, std::nullopt, "Quantity"},
      {std::string(), Reference::none, std::nullopt, "Quantity"},
      {"Run 1", Reference::none, std::nullopt, "Run 1"},
      {"Run 1", Reference::molecularReferenceGroup, "Light", "Run 1 (Light)"},
      {"Run 1", Reference::molecularReferenceGroup, std::string(), "Run 1"},
      {"Run 1", Reference::molecularReferenceGroup, std::nullopt, "Run 1"},
      {"Run 1", Reference::proteinGroup, std::nullopt, "Run 1 (ProteinGroup)"},
      {"Run 1", Reference::proteinGroup, std::string(), "Run 1 (ProteinGroup)"},
      {"Run 1", Reference::proteinGroup, "Standards", "Run 1 (Standards)"},
      {std::nullopt, Reference::proteinGroup, "Standards", "Quantity (Standards)"},
  };
  for (const Case& test : cases)
    EXPECT_EQ(quantityColumnTitle(test.chromatogram, test.reference, test.referenceName), test.title);
}

// A request lists the plain column, then optionally the group and the protein column. Columns
// already in the table are not inserted again, but they still set where the next one goes.
TEST(QuantityColumnPlacement, ColumnsOfAChromatogramStandTogetherFromTheSecondPosition) {
  struct Case {
    const char* name;
    std::vector<std::string> columns;
    ChromatogramColumnRequest request;
    std::vector<ColumnInsertion> insertions;
  };
  // Positions count the insertions before them, so they must be applied in the order given. With
  // all three missing, 1, 2 and 3 push the other chromatogram's column from 1 to 4. Where the
  // plain column already stands at 2, the group column goes to 3 instead of near the front. In an
  // empty table the start is 0, and an absent group column leaves no gap.
  const Case cases[] = {
      {"plain alone", {"sequence", "protein"}, {"A"}, {{"A", 1}}},
      {"all three", {"sequence", "B", "protein"}, {"A", "A-m", "A-p"}, {{"A", 1}, {"A-m", 2}, {"A-p", 3}}},
      {"known plain column, group given later",
       {"sequence", "B", "A", "protein"},
       {"A", "A-m"},
       {{"A-m", 3}}},
      {"all known", {"sequence", "A", "A-m", "A-p"}, {"A", "A-m", "A-p"}, {}},
      {"known group column still moves the protein column along",
       {"sequence", "A", "A-m", "protein"},
       {"A", "A-m", "A-p"},
       {{"A-p", 3}}},
      {"an empty table", {}, {"A", std::nullopt, "A-p"}, {{"A", 0}, {"A-p", 1}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(quantityColumnInsertions(test.columns, test.request), test.insertions);
  }
}

}  // namespace
}  // namespace tessivane
