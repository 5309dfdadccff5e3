// What dragging stored objects onto a row of a collection's list does: the target row, the deciding
// kind, the hint, the action with its deleting flag, the answers to the questions and the texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tessivane/windows/collection/rules/CollectionListDrops.h"

namespace tessivane {
namespace {

using namespace CollectionListDrops;
using enum DraggedKind;
using Kinds = std::vector<DraggedKind>;

// Tests the decisions behind a drop one at a time, mostly as tables of cases run by a loop. They
// follow the path of a drop: a proposed row becomes a target row, the offered kinds yield one
// deciding kind, target and kind select hint and action, and the action with the modifier state
// gives the deleting flag. The tests after that cover the answers to questions, the precursor
// count and the message texts. Each test calls free functions with plain values and shares no
// state, so the tests can run in any order.
TEST(CollectionListDrops, ABelowTheLastRowTargetsTheLastAndNegativeRowsOrEmptyTablesNothing) {
  struct Case {
    long long proposed;
    std::size_t rows;
    std::optional<std::size_t> expected;
  };
  // A row past the end is pulled back to the last one, so 3 of 3 gives 2. The smallest long long
  // checks that the sign is looked at before a conversion to an unsigned index, which would turn
  // it into a huge row and so into the last one. With no rows there is no last row, and rows - 1
  // would wrap around.
  const Case cases[] = {
      {0, 3, 0},
      {2, 3, 2},
      {3, 3, 2},
      {1'000'000, 3, 2},
      {-1, 3, std::nullopt},
      {std::numeric_limits<long long>::min(), 3, std::nullopt},
      {0, 0, std::nullopt},
  };
  for (const Case& test : cases)
    EXPECT_EQ(targetRow(test.proposed, test.rows), test.expected) << test.proposed << " of " << test.rows;
}

// The order in which the drag offers its kinds has no influence. A chromatogram offered an ion
// group and then a search result takes the search result, because that kind ranks higher for this
// target.
TEST(CollectionListDrops, TheFirstAcceptedKindInTheTargetsOrderDecides) {
  struct Case {
    Target target;
    Kinds offered;
    std::optional<DraggedKind> expected;
  };
  // Kinds the target does not accept are skipped and do not end the search: a search group offered
  // a chromatogram and a search result still takes the search result. Only when no offered kind is
  // accepted, or none is offered, is there no deciding kind.
  const Case cases[] = {
      {Target::chromatogram, {ionGroup, searchResult}, searchResult},
      {Target::chromatogram, {proteinGroup, searchGroup}, searchGroup},
      {Target::chromatogram, {markerGroup, markerFragmentGroup}, std::nullopt},
      {Target::parallelFragmentationChromatogram, {searchResult, ionGroup}, std::nullopt},
      {Target::parallelFragmentationChromatogram, {markerFragmentGroup, markerGroup}, markerGroup},
      {Target::chromatogramGroup, {ionGroup, chromatogram}, chromatogram},  // the runs only
      {Target::chromatogramGroup, {markerFragmentGroup}, std::nullopt},
      {Target::chromatogramGroup, {markerGroup, proteinGroup}, proteinGroup},
      {Target::searchGroup, {chromatogram}, std::nullopt},
      {Target::searchGroup, {chromatogram, searchResult}, searchResult},
      {Target::other, {searchResult, chromatogram}, std::nullopt},
      {Target::chromatogram, {}, std::nullopt},
  };
  for (const Case& test : cases)
    EXPECT_EQ(decidingKind(test.target, test.offered), test.expected) << static_cast<int>(test.target);
}

// Hint, action and flags of a pair stand in one row, so a change to one of them can be checked
// against what the user is told and what gets deleted.
TEST(CollectionListDrops, EachTargetAndKindHasItsHintActionAndDeletingFlags) {
  struct Case {
    Target target;
    DraggedKind kind;
    std::string_view hint;
    DropCase action;
    // The deleting flag for (plain, not linked), (Option, not linked), (plain, linked), (Option, linked).
    bool deleting[4];
  };
  // Four flag patterns occur. Option alone decides for {false, true, false, true}, the linked
  // state alone for ion groups onto a chromatogram, both are needed for {false, false, false,
  // true}, and the remaining pairs never set the flag. Changing a pattern changes when a drop
  // deletes.
  const Case cases[] = {
      {Target::parallelFragmentationChromatogram, markerGroup, "Detect markers in chromatogram and quantify.",
       DropCase::markersInChromatogram, {false, true, false, true}},
      {Target::parallelFragmentationChromatogram, markerFragmentGroup, "Determining precursors for the fragments",
       DropCase::precursorSearch, {false, false, false, false}},
      {Target::chromatogram, searchResult, "Assign sequences to fragment spectra and quantify.",
       DropCase::searchResultOntoChromatogram, {false, false, false, true}},
      {Target::chromatogram, ionGroup, "Quantify chromatographic ions.", DropCase::ionGroupOntoChromatogram,
       {false, false, true, true}},
      {Target::chromatogram, searchGroup, "Assign sequences to fragment spectra and quantify.",
       DropCase::searchGroupOntoChromatogram, {false, true, false, true}},
      {Target::chromatogram, proteinGroup, "Quantify peptides.", DropCase::proteinGroupOntoChromatogram,
       {false, false, false, true}},
      {Target::chromatogramGroup, chromatogram, "Add the chromatogram to the group.", DropCase::chromatogramsIntoGroup,
       {false, false, false, false}},
      {Target::chromatogramGroup, searchResult, "Quantify peptides in chromatograms.", DropCase::searchResultOntoGroup,
       {false, true, false, true}},
      {Target::chromatogramGroup, searchGroup, "Quantify peptides in chromatograms.", DropCase::searchGroupOntoGroup,
       {false, true, false, true}},
      {Target::chromatogramGroup, ionGroup, "Quantify chromatographic ions in chromatograms.",
       DropCase::ionGroupOntoGroup, {false, true, false, true}},
      {Target::chromatogramGroup, proteinGroup, "Quantify peptides in chromatograms.", DropCase::proteinGroupOntoGroup,
       {false, true, false, true}},
      {Target::chromatogramGroup, markerGroup, "Detect markers in chromatograms and quantify.",
       DropCase::markersInGroup, {false, true, false, true}},
      {Target::searchGroup, searchResult, "Add the database search result to the group.",
       DropCase::searchResultsIntoSearchGroup, {false, false, false, false}},
      // Refused: no hint, no action.
      {Target::chromatogram, markerGroup, "", DropCase::none, {false, false, false, false}},
      {Target::parallelFragmentationChromatogram, searchResult, "", DropCase::none, {false, false, false, false}},
      {Target::chromatogramGroup, markerFragmentGroup, "", DropCase::none, {false, false, false, false}},
      {Target::searchGroup, searchGroup, "", DropCase::none, {false, false, false, false}},
      {Target::other, searchResult, "", DropCase::none, {false, false, false, false}},
  };
  for (const Case& test : cases) {
    const std::string where = std::string(typeNameOf(test.kind)) + " onto " + std::to_string(int(test.target));
    EXPECT_EQ(hintText(test.target, test.kind), test.hint) << where;
    // The flags below are asked for the action returned here, not for the expected one, so a wrong
    // action can show up as wrong flags too. For a refused pair this is DropCase::none, which must
    // give false in all four states.
    const DropCase action = dropCase(test.target, test.kind);
    EXPECT_EQ(action, test.action) << where;
    // The index linked * 2 + option matches the order of the array: Option without a link reads
    // entry 0 * 2 + 1 = 1, a link without Option reads entry 1 * 2 + 0 = 2.
    for (int option = 0; option < 2; ++option)
      for (int linked = 0; linked < 2; ++linked)
        EXPECT_EQ(deletingFlag(action, option == 1, linked == 1), test.deleting[linked * 2 + option])
            << where << " option " << option << " linked " << linked;
  }
}

// The mask is compared as a whole. Testing only the lowest bit would also accept 1 | 2 and the
// mask with all bits set, both of which contain it.
TEST(CollectionListDrops, OnlyAMaskOfExactlyCopyIsAnOptionDrag) {
  EXPECT_TRUE(isOptionDrag(1));
  EXPECT_FALSE(isOptionDrag(0));
  EXPECT_FALSE(isOptionDrag(1 | 2));
  EXPECT_FALSE(isOptionDrag(0xffffffffu));
}

TEST(CollectionListDrops, KindsAndTypeNamesMapBothWays) {
  // The round trip shows that no two of these kinds share a type name. A kind added to the
  // enumeration is covered only once it is listed here.
  for (DraggedKind kind : {chromatogram, searchResult, searchGroup, ionGroup, proteinGroup, markerGroup,
                           markerFragmentGroup})
    EXPECT_EQ(kindOfTypeName(typeNameOf(kind)), kind) << typeNameOf(kind);
  // The round trip would also pass if a name were changed in both directions, so one literal is
  // pinned. It also shows that the type name says Join where the enumerator says Group.
  EXPECT_EQ(typeNameOf(searchGroup), "DatabaseSearchJoin");
  // Unknown and empty names give no kind instead of falling back to a default one.
  EXPECT_EQ(kindOfTypeName("ChromatogramGroup"), std::nullopt);
  EXPECT_EQ(kindOfTypeName(""), std::nullopt);
}

// Rounding comes before the margin and goes up at the half: 120.5 becomes 121 and then 131,
// whereas rounding half to even would give 130. The results are whole numbers, so exact comparison
// of doubles works here.
TEST(CollectionListDrops, TheHintIsAsWideAsItsRoundedTextPlusTen) {
  EXPECT_EQ(hintWidth(120.4), 130.0);
  EXPECT_EQ(hintWidth(120.5), 131.0);
  EXPECT_EQ(hintWidth(0.0), 10.0);
}

// The comparison is case-sensitive, and a name has to be there before equality counts.
TEST(CollectionListDrops, RawFileNamesMustBePresentAndEqual) {
  using Name = std::optional<std::string_view>;
  EXPECT_TRUE(rawFileNamesMatch(Name("run1.raw"), Name("run1.raw")));
  EXPECT_FALSE(rawFileNamesMatch(Name("run1.raw"), Name("Run1.raw")));
  EXPECT_FALSE(rawFileNamesMatch(std::nullopt, Name("run1.raw")));
  // Two empty optionals compare equal in C++, so a plain == would report a match for two objects
  // that both lack a name. The same goes for the two empty strings below.
  EXPECT_FALSE(rawFileNamesMatch(std::nullopt, std::nullopt));
  EXPECT_FALSE(rawFileNamesMatch(Name(""), Name("")));
}

// The result has three states: false and true both start the link, and an empty optional starts
// nothing. Callers must check for a value first, since an optional holding false still counts as
// true in a condition.
TEST(CollectionListDrops, MeasureAndStaticLinkAndEveryOtherAnswerStartsNothing) {
  EXPECT_EQ(keepRetentionTimesStatic(1000), false);
  EXPECT_EQ(keepRetentionTimesStatic(1001), true);
  EXPECT_EQ(keepRetentionTimesStatic(1002), std::nullopt);
  EXPECT_EQ(keepRetentionTimesStatic(0), std::nullopt);
  EXPECT_EQ(keepRetentionTimesStatic(-1000), std::nullopt);
}

// The entry is cut to a whole number, not rounded, so 7.9 gives 7. Whatever gives no usable count
// falls back to 30, and large finite entries stop at largestPrecursorCount.
TEST(CollectionListDrops, APrecursorCountBelowOneOrNotANumberIsThirty) {
  struct Case {
    std::optional<double> entered;
    std::int64_t expected;
  };
  // The order of the checks matters. NaN fails every ordering comparison, so a test for less than
  // one does not catch it. Infinity takes the default while the finite 1e300 takes the cap, and
  // the cap must apply before the conversion, because converting a double outside the integer's
  // range is undefined.
  const Case cases[] = {
      {std::nullopt, 30},
      {12.0, 12},
      {1.0, 1},
      {7.9, 7},
      {0.0, 30},
      {0.5, 30},
      {-5.0, 30},
      {std::nan(""), 30},
      {std::numeric_limits<double>::infinity(), 30},
      {-std::numeric_limits<double>::infinity(), 30},
      {1e12, largestPrecursorCount},
      {1e300, largestPrecursorCount},  // no undefined conversion
  };
  // The -1.0 only marks a missing entry in the failure text; no case enters that value.
  for (const Case& test : cases)
    EXPECT_EQ(precursorCount(test.entered), test.expected) << (test.entered ? *test.entered : -1.0);
}

// The two alerts differ only in the ending "(fast enough)", which belongs to data that was not
// delivered. The kinds appear in readable words, not as type names.
TEST(CollectionListDrops, TheReadingAlertsNameTheKind) {
  EXPECT_EQ(dataNotDeliveredAlert(markerGroup),
            "Could not perform the link because the molecular marker group could not be retrieved (fast enough).");
  EXPECT_EQ(objectNotFoundAlert(markerFragmentGroup),
            "Could not perform the link because the marker fragment group could not be retrieved.");
  EXPECT_EQ(objectNotFoundAlert(searchResult),
            "Could not perform the link because the database search result could not be retrieved.");
  EXPECT_EQ(dataNotDeliveredAlert(searchGroup),
            "Could not perform the link because the database search group could not be retrieved (fast enough).");
  EXPECT_EQ(objectNotFoundAlert(ionGroup), "Could not perform the link because the ion group could not be retrieved.");
  EXPECT_EQ(dataNotDeliveredAlert(proteinGroup),
            "Could not perform the link because the protein group could not be retrieved (fast enough).");
}

TEST(CollectionListDrops, MessagesKeepNamesWithQuotesAndNewlinesAsTheyAre) {
  // Quotes, a line break and the placeholder characters of common formatting functions are
  // combined in one name. Names must be inserted as data; used as part of a format string, this
  // one would be altered.
  const std::string awkward = "a \"b\"\n{}%@ c";
  EXPECT_EQ(rawFileNameMismatchMessage(awkward, "run 1"),
            "The database search \"" + awkward + "\" can not be linked to the chromatogram \"run 1\".");
  EXPECT_EQ(linkFailureReason("disk full"), "Reason: disk full");
  EXPECT_EQ(chromatogramsAddedInformative(awkward, 4), "The group \"" + awkward + "\" consists of 4 chromatograms.");
  EXPECT_EQ(searchResultAlreadyInJoinMessage("s1", awkward),
            "The database search result \"s1\" is already part of the database search group \"" + awkward + "\"");
  EXPECT_EQ(addingToJoinProgressMessage(awkward), "Adding the search \"" + awkward + "\" to the group.");
}

TEST(CollectionListDrops, AResultWithoutRawFileNameIsExplainedAfterTwoReturns) {
  // Both messages end in this same explanation, so only their first sentences differ. It has line
  // feeds inside, while carriage returns separate it from the first sentence; the comparison is
  // exact, so the two are not interchangeable.
  const std::string explanation =
      "The search result requires the attribute \"Raw File Name\" to be set before being added to the search "
      "group.\n\nThe \"Raw File Name\" is the raw file name of the chromatogram from which these peptide "
      "identifications had been generated from. Set it via the Properties View of the search result (\"Window -> "
      "Open Assistant\")";
  EXPECT_EQ(searchResultWithoutRawFileNameForGroupMessage("s1"),
            "Database search \"s1\" could not be linked to the chromatogram group.\r\r" + explanation);
  EXPECT_EQ(searchResultWithoutRawFileNameForJoinMessage("s1"),
            "Database search \"s1\" not joined to the database search group\r\r" + explanation);
}

// The first two errors share code 140, so the code alone does not tell them apart.
TEST(CollectionListDrops, TheErrorsOfADropCarryTheirCodes) {
  EXPECT_EQ(searchResultNotAddedCode, 140);
  EXPECT_EQ(searchResultWithoutRawFileNameCode, 140);
  EXPECT_EQ(chromatogramNotReadCode, 141);
  EXPECT_EQ(searchNotReadCode, 142);
}

TEST(CollectionListDrops, TheEndOfAGroupQuantificationAndOfJoiningSearches) {
  // The count of 12 is passed here as well but must not appear: a cancelled run reports no number.
  const ResultAlert cancelled = quantificationResultAlert(true, 12);
  EXPECT_EQ(cancelled.message, "Peptide quantification cancelled.");
  EXPECT_EQ(cancelled.informative, "");
  const ResultAlert completed = quantificationResultAlert(false, 12);
  EXPECT_EQ(completed.message, "Peptide Quantification Completed");
  EXPECT_EQ(completed.informative, "12 peptides quantified.");
  // The arguments are the searches added, the searches now in the group, the proteins and the
  // peptides. Four different numbers make a swapped pair visible.
  const ResultAlert summary = searchesAddedSummary(3, 5, 120, 2400);
  EXPECT_EQ(summary.message, "3 Searches added to the group.");
  EXPECT_EQ(summary.informative, "The group contains 5 database searches with 120 proteins and 2400 peptides");
}

}  // namespace
}  // namespace tessivane
