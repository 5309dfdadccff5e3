// The rules of the sequence pane: typed peptides read against the standard residue library, and the
// columns of the fragment ion table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "numerics/chemistry/ResidueLibrarySnapshot.h"
#include "numerics/chemistry/ResidueSequence.h"
#include "numerics/chemistry/StandardResidues.h"
#include "tessivane/displays/sequence/rules/FragmentIonColumns.h"
#include "tessivane/displays/sequence/rules/TypedSequence.h"

namespace tessivane {
namespace {

// Checks two rule sets of the sequence pane without building a pane. Typed text goes through
// parseTypedSequence with a library snapshot, and the result is read in three ways: as residue
// codes, as runs with the unknown ones bracketed, and as the text written back to the sequence.
// The FragmentIonColumns tests call static functions with plain numbers and sets, so they need no
// library. In those tests columns 0 to 2 are the fixed ones and ion columns start at index 3.
std::shared_ptr<const ResidueLibrarySnapshot> standardLibrary() {
  const Residues residues = standardAminoAcids();
  const StandardTermini termini = standardTermini();
  return std::make_shared<const ResidueLibrarySnapshot>(residues, standardModifiedAminoAcids(residues), termini.nTerminus,
                                                        termini.cTerminus);
}

// A residue without a code comes out as "?", so it still takes a place in the list and a wrong
// count stays visible.
std::vector<std::string> codesOf(const TypedSequence& sequence) {
  std::vector<std::string> codes;
  for (const auto& residue : sequence.residues) codes.push_back(residue->code().value_or("?"));
  return codes;
}

// The entry's text with the unknown runs in brackets: "PEP[o]".
std::string markedText(const TypedSequence& sequence) {
  std::string text;
  // Brackets go round a whole run, not a letter, so neighbouring unknown letters share one pair:
  // "pep" gives "[pep]".
  for (const TypedSequence::Run& run : sequence.runs) text += run.unknown ? "[" + run.text + "]" : run.text;
  return text;
}

TEST(TypedSequence, ReadsOneLetterAndBracketedCodesAndMarksWhatTheLibraryDoesNotKnow) {
  struct Case {
    const char* what;
    std::string typed;
    std::vector<std::string> codes;
    std::string marked;  // the corrected text, unknown runs in brackets
    std::string stored;  // the text written back into the sequence
  };
  // The marked and stored texts differ on purpose. The marked text keeps the parentheses as typed,
  // while the stored text is rebuilt from the residues: "A(P)K" is stored as "APK", "A()K" loses
  // its empty pair, and the unclosed "A(Mox" gains its closing parenthesis.
  const Case cases[] = {
      {"seven one-letter codes", "PEPTIDE", {"P", "E", "P", "T", "I", "D", "E"}, "PEPTIDE", "PEPTIDE"},
      {"spaces and line breaks go", " PE\r\nP T\n", {"P", "E", "P", "T"}, "PEPT", "PEPT"},
      {"a long code in parentheses", "PM(Mox)K", {"P", "M", "Mox", "K"}, "PM(Mox)K", "PM(Mox)K"},
      {"a long code without parentheses, letter by letter", "Mox", {"M", "o", "x"}, "M[ox]", "Mox"},
      {"a one-letter code in parentheses", "A(P)K", {"A", "P", "K"}, "A([P])K", "APK"},
      {"an unknown letter", "PEBK", {"P", "E", "B", "K"}, "PE[B]K", "PEBK"},
      {"codes are case-sensitive", "pep", {"p", "e", "p"}, "[pep]", "pep"},
      {"an unknown long code", "A(Foo)", {"A", "Foo"}, "A([Foo])", "A(Foo)"},
      {"empty parentheses add nothing", "A()K", {"A", "K"}, "A()K", "AK"},
      {"an unclosed parenthesis takes the rest", "A(Mox", {"A", "Mox"}, "A(Mox", "A(Mox)"},
      {"an unclosed parenthesis around unknown text", "A(MoxK", {"A", "MoxK"}, "A([MoxK]", "A(MoxK)"},
      {"a lone opening parenthesis", "K(", {"K"}, "K(", "K"},
      {"a closing parenthesis outside is unknown", "K)A", {"K", ")", "A"}, "K[)]A", "K)A"},
      {"a terminal group's code", "(Ace)PEK", {"Ace", "P", "E", "K"}, "(Ace)PEK", "(Ace)PEK"},
      {"a letter outside ASCII", "P\xC3\xA9K", {"P", "\xC3\xA9", "K"}, "P[\xC3\xA9]K", "P\xC3\xA9K"},
      {"a byte that is no UTF-8", "P\xFFK", {"P", "\xFF", "K"}, "P[\xFF]K", "P\xFFK"},
      {"only blanks", " \n ", {}, "", ""},
  };
  const auto library = standardLibrary();
  for (const Case& c : cases) {
    const TypedSequence parsed = parseTypedSequence(c.typed, *library);
    EXPECT_EQ(codesOf(parsed), c.codes) << c.what;
    EXPECT_EQ(markedText(parsed), c.marked) << c.what;
    // Built from the residues alone, so unknown codes must survive as residues too, or the user's
    // text would lose them.
    EXPECT_EQ(sequenceFromResidues(parsed.residues), c.stored) << c.what;
    // The expected flag is derived from the marked text: a bracket there means at least one
    // unknown run. This works because no typed text in the table contains a square bracket itself.
    EXPECT_EQ(parsed.hasUnknownCodes(), c.marked.find('[') != std::string::npos) << c.what;
  }
}

TEST(TypedSequence, KnownCodesAreTheLibrarysResiduesAndUnknownOnesHaveNoMass) {
  const auto library = standardLibrary();
  const TypedSequence parsed = parseTypedSequence("GB(Mox)", *library);
  ASSERT_EQ(parsed.residues.size(), 3u);
  // Compares addresses, not values: a known code must yield the library's shared residue rather
  // than a copy. It also relies on glycine being the first residue in the library's list.
  EXPECT_EQ(parsed.residues[0].get(), library->allResiduesWithCodes().front().get()) << "glycine is the library's own";
  EXPECT_FLOAT_EQ(parsed.residues[0]->monoisotopicMass(), 57.02146f);
  // An unknown code still yields a residue, as the count of 3 shows, but it adds exactly nothing
  // to a mass.
  EXPECT_EQ(parsed.residues[1]->monoisotopicMass(), 0.0);
  EXPECT_EQ(parsed.residues[1]->averageMass(), 0.0);
  // The modified residue's mass is the plain residue plus the oxygen: 131.0405 + 15.99491 =
  // 147.03541.
  EXPECT_FLOAT_EQ(parsed.residues[2]->monoisotopicMass(), 131.0405f + 15.99491f) << "oxidised methionine";
}

TEST(TypedSequence, AnInactiveResidueIsUnknown) {
  Residues residues = standardAminoAcids();
  // The flag is changed before the snapshot is built, so the snapshot is made from a list in which
  // C is already inactive.
  for (const auto& residue : residues)
    if (residue->code() == "C") residue->setActive(false);
  const ResidueLibrarySnapshot library(residues, {}, {}, {});
  // C is still in the list, yet it is marked like a code the library has never held.
  EXPECT_EQ(markedText(parseTypedSequence("ACK", library)), "A[C]K");
}

TEST(TypedSequence, TenThousandResiduesAreReadWhole) {
  const auto library = standardLibrary();
  std::string typed;
  // Each repeat holds four residues, P, E, Mox and K, so 2500 repeats make the 10000 expected
  // below.
  for (int i = 0; i < 2500; ++i) typed += "PE(Mox)K";
  const TypedSequence parsed = parseTypedSequence(typed, *library);
  EXPECT_EQ(parsed.residues.size(), 10000u);
  EXPECT_FALSE(parsed.hasUnknownCodes());
  // The input has no blanks and no unclosed or empty parentheses, so cleaning must give back the
  // same text.
  EXPECT_EQ(parsed.cleanedText(), typed);
}

TEST(FragmentIonColumns, AllTenSeriesGiveThirteenColumnsInTheirOrder) {
  // The predicate is asked per ion series. Accepting all ten gives the 3 fixed columns plus 10 ion
  // columns, 13 in all.
  const std::vector<std::string> all = FragmentIonColumns::columnIdentifiers([](std::string_view) { return true; });
  EXPECT_EQ(all, (std::vector<std::string>{"ResidueNumber", "Code", "ResidueMass", "a", "b18", "b17", "b", "c", "y18",
                                           "y17", "z1", "y", "x"}));
  // The chosen series keep their place in the full order, with b ahead of y.
  const std::vector<std::string> some =
      FragmentIonColumns::columnIdentifiers([](std::string_view key) { return key == "b" || key == "y"; });
  EXPECT_EQ(some, (std::vector<std::string>{"ResidueNumber", "Code", "ResidueMass", "b", "y"}));
  const std::vector<std::string> none = FragmentIonColumns::columnIdentifiers([](std::string_view) { return false; });
  EXPECT_EQ(none.size(), FragmentIonColumns::fixedColumnCount);
}

TEST(FragmentIonColumns, WidthsAndTheNarrowestPaneWithEntry) {
  struct WidthCase {
    double textWidth;
    double columnWidth;
  };
  // The expected widths fit the text width plus 6, rounded to a whole number and never below 64.
  // So 58.49 gives 64.49 and stays at 64, 58.5 gives 64.5 and becomes 65, and 80.5 gives 86.5 and
  // becomes 87.
  const WidthCase widths[] = {{0.0, 64.0}, {30.2, 64.0}, {58.0, 64.0}, {58.49, 64.0},
                              {58.5, 65.0}, {59.0, 65.0}, {80.4, 86.0}, {80.5, 87.0}};
  for (const WidthCase& c : widths) EXPECT_EQ(FragmentIonColumns::ionColumnWidth(c.textWidth), c.columnWidth) << c.textWidth;
  // The limit is inclusive: 173.0 already shows the entry and termini, 172.9 does not.
  EXPECT_FALSE(FragmentIonColumns::showsEntryAndTermini(172.9));
  EXPECT_TRUE(FragmentIonColumns::showsEntryAndTermini(173.0));
  EXPECT_TRUE(FragmentIonColumns::showsEntryAndTermini(400.0));
}

TEST(FragmentIonColumns, SelectedColumnsAndRowsColourOnlyIonColumns) {
  struct Case {
    const char* what;
    std::set<std::size_t> columns;
    bool rowSelected;
    std::vector<bool> coloured;  // per column of a table of 6
  };
  // A selected fixed column never colours, alone or beside a selected row; a selected row colours
  // columns 3 to 5 of the six.
  const Case cases[] = {
      {"nothing selected", {}, false, {false, false, false, false, false, false}},
      {"an ion column", {4}, false, {false, false, false, false, true, false}},
      {"a fixed column", {1}, false, {false, false, false, false, false, false}},
      {"a row colours every ion column", {}, true, {false, false, false, true, true, true}},
      {"a row and a fixed column", {0, 5}, true, {false, false, false, true, true, true}},
  };
  for (const Case& c : cases)
    for (std::size_t column = 0; column < c.coloured.size(); ++column)
      EXPECT_EQ(FragmentIonColumns::takesSelectedColour(column, 6, c.columns, c.rowSelected), c.coloured[column])
          << c.what << ", column " << column;
}

TEST(FragmentIonColumns, LabelledCellsTakeSelectedColumnsThenSelectedRows) {
  using Cell = FragmentIonColumns::IonCell;
  EXPECT_TRUE(FragmentIonColumns::labelledIonCells({0, 1, 2}, {}, 5, 3).empty()) << "fixed columns label nothing";
  // A cell is {row, column}. Column 4 gives its cells in rows 0 and 1, then row 1 gives its ion
  // columns 3 and 4, so {1, 4} is listed by both passes.
  EXPECT_EQ(FragmentIonColumns::labelledIonCells({4}, {1}, 5, 2),
            (std::vector<Cell>{{0, 4}, {1, 4}, {1, 3}, {1, 4}}))
      << "a cell selected both ways comes twice";
  // With 5 columns and 2 rows, column 9 and row 7 do not exist; only column 3 is left.
  EXPECT_EQ(FragmentIonColumns::labelledIonCells({3, 9}, {7}, 5, 2), (std::vector<Cell>{{0, 3}, {1, 3}}))
      << "indexes outside the table are ignored";
  EXPECT_TRUE(FragmentIonColumns::labelledIonCells({}, {0}, 3, 2).empty()) << "no ion column";
}

TEST(FragmentIonColumns, ARestoredSelectionKeepsOnlyExistingColumns) {
  // Indexes must be below the column count, so of 13 columns the last valid one is 12, and 13 and
  // 40 are dropped. Fixed columns such as 1 are kept.
  EXPECT_EQ(FragmentIonColumns::restorableColumnSelection({1, 4, 12, 13, 40}, 13), (std::set<std::size_t>{1, 4, 12}));
  EXPECT_TRUE(FragmentIonColumns::restorableColumnSelection({3}, 3).empty());
}

}  // namespace
}  // namespace tessivane
