// Typing residue sequences: completing parenthesised codes and changing them only as a whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessivane/ui/rules/SequenceEntryEditing.h"

namespace tessivane {
namespace {

SequenceEntryEditing editingWithCodes() {
  SequenceEntryEditing editing;
  // The first list holds one-letter codes, the second the parenthesised ones. The order of the
  // second matters: the tests below expect candidates in it, so "(Mox)" comes before "(Mme)".
  editing.setCodes({u"A", u"C", u"G", u"K", u"M"}, {u"(Mox)", u"(Kubi)", u"(Spho)", u"(Tpho)", u"(Ace)", u"(Mme)"});
  return editing;
}

TEST(SequenceEntryEditing, TheCompletionRangeRunsFromAnUnclosedParenthesis) {
  struct Case {
    const char* what;
    std::u16string text;
    std::size_t insertionPoint;
    TextRange range;
    bool modeAfter;
  };
  // A range is a location and a length. In "AC(Mo" with the point at 5 the parenthesis stands at
  // 2, so the range is {2, 5 - 2}. Only text before the point counts: in "(Mox)" at 3 the closing
  // parenthesis lies behind the point, so the code still counts as open. A point of 9 in "(M" is
  // taken as the end, 2. Where nothing is open, the range is empty and sits at the point.
  const std::vector<Case> cases = {
      {"open code", u"AC(Mo", 5, {2, 3}, true},
      {"parenthesis just typed", u"AC(", 3, {2, 1}, true},
      {"after a closed code", u"AC(Mox)G", 8, {8, 0}, false},
      {"no parenthesis", u"ACG", 2, {2, 0}, false},
      {"at the start", u"(Mox)", 0, {0, 0}, false},
      {"nested: the nearest one", u"A((M", 4, {2, 2}, true},
      {"inside a closed code", u"(Mox)", 3, {0, 3}, true},
      {"point past the end", u"(M", 9, {0, 2}, true},
  };
  for (const Case& c : cases) {
    SequenceEntryEditing editing = editingWithCodes();
    // Starting with the mode on lets the cases that expect false show that asking for a range
    // turns it off.
    editing.setInAutoCompletionMode(true);
    EXPECT_EQ(editing.rangeForUserCompletion(c.text, c.insertionPoint), c.range) << c.what;
    EXPECT_EQ(editing.inAutoCompletionMode(), c.modeAfter) << c.what;
  }
}

TEST(SequenceEntryEditing, OneCandidateIsInsertedAtOnceAndSeveralAreListedInLibraryOrder) {
  SequenceEntryEditing editing = editingWithCodes();
  editing.setInAutoCompletionMode(true);
  // The range covers "(Mo", which begins one code, "(Mox)". The answer then carries the finished
  // text instead of a list, with the insertion point behind the code at 2 + 5 = 7, and completion
  // mode ends.
  SequenceEntryEditing::Completions one = editing.completionsForPartialWordRange(u"AC(Mo", {2, 3});
  EXPECT_TRUE(one.candidates.empty());
  ASSERT_TRUE(one.inserted.has_value());
  EXPECT_EQ(*one.inserted, (EditedText{u"AC(Mox)", 7}));
  EXPECT_FALSE(editing.inAutoCompletionMode());

  // A lone parenthesis begins all six codes, so they are offered as a list with the first one
  // selected and the text is left alone.
  SequenceEntryEditing::Completions several = editing.completionsForPartialWordRange(u"A(", {1, 1});
  EXPECT_FALSE(several.inserted.has_value());
  EXPECT_EQ(several.candidates, editing.longCodes());
  EXPECT_EQ(several.indexOfSelectedItem, 0U);

  SequenceEntryEditing::Completions twoOfThem = editing.completionsForPartialWordRange(u"(M", {0, 2});
  EXPECT_EQ(twoOfThem.candidates, (std::vector<std::u16string>{u"(Mox)", u"(Mme)"}));

  // With no match both parts of the answer are empty, so a caller must not take an empty candidate
  // list as a sign that something was inserted.
  SequenceEntryEditing::Completions none = editing.completionsForPartialWordRange(u"(Q", {0, 2});
  EXPECT_TRUE(none.candidates.empty());
  EXPECT_FALSE(none.inserted.has_value());
}

TEST(SequenceEntryEditing, ADelegateMayReplaceTheCandidates) {
  SequenceEntryEditing editing = editingWithCodes();
  std::u16string seenPartial;
  // The delegate receives the partial text and the candidates found for it, and what it returns
  // takes their place.
  auto onlyTheFirst = [&seenPartial](std::u16string_view partial, std::vector<std::u16string> candidates) {
    seenPartial = partial;
    candidates.resize(1);
    return candidates;
  };
  SequenceEntryEditing::Completions answer = editing.completionsForPartialWordRange(u"G(", {1, 1}, onlyTheFirst);
  EXPECT_EQ(seenPartial, u"(");
  // The rule for a single candidate applies after the delegate has answered: six codes match "(",
  // the delegate cuts them to one, and that one is inserted at once.
  ASSERT_TRUE(answer.inserted.has_value());
  EXPECT_EQ(answer.inserted->text, u"G(Mox)");
}

TEST(SequenceEntryEditing, OnlyFinalInsertionsChangeTheText) {
  struct Case {
    const char* what;
    TextMovement movement;
    bool isFinal;
    std::optional<EditedText> result;
    bool modeAfter;
  };
  const std::vector<Case> cases = {
      {"return", TextMovement::returnKey, true, EditedText{u"AC(Kubi)G", 8}, false},
      {"tab", TextMovement::tab, true, EditedText{u"AC(Kubi)G", 8}, false},
      {"cancel removes the partial text", TextMovement::cancel, true, EditedText{u"ACG", 2}, false},
      {"not final", TextMovement::returnKey, false, std::nullopt, true},
      {"other movement", TextMovement::other, true, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SequenceEntryEditing editing = editingWithCodes();
    editing.setInAutoCompletionMode(true);
    // The range {2, 2} covers "(K" in "AC(KG". Return and tab put "(Kubi)" there, which leaves the
    // point at 2 + 6 = 8. Cancel ignores the offered code and removes the partial text, leaving
    // "ACG" with the point at 2. In the other two cases there is no result, and completion mode
    // stays on so that the choice can continue.
    EXPECT_EQ(editing.insertCompletion(u"AC(KG", u"(Kubi)", {2, 2}, c.movement, c.isFinal), c.result) << c.what;
    EXPECT_EQ(editing.inAutoCompletionMode(), c.modeAfter) << c.what;
  }
}

TEST(SequenceEntryEditing, CompletionStartsAfterAChangeWhileAParenthesisIsOpen) {
  struct Case {
    const char* what;
    std::u16string text;
    std::size_t insertionPoint;
    bool alreadyCompleting;
    bool completes;
  };
  // What decides is the nearest parenthesis before the point. In "AC(Mx)G" at 4 that is the
  // opening one, although the code is closed further on. A completion already under way goes on
  // even where no parenthesis is open, as "ACG" shows.
  const std::vector<Case> cases = {
      {"parenthesis typed", u"A(", 2, false, true},
      {"letter after an open parenthesis", u"A(M", 3, false, true},
      {"after a closed code", u"AC(Mox)G", 8, false, false},
      {"no parenthesis", u"ACG", 3, false, false},
      {"letter deleted inside a code", u"AC(Mx)G", 4, false, true},
      {"already completing", u"ACG", 3, true, true},
      {")( reopens", u"A)(", 3, false, true},
  };
  for (const Case& c : cases) {
    SequenceEntryEditing editing = editingWithCodes();
    editing.setInAutoCompletionMode(c.alreadyCompleting);
    EXPECT_EQ(editing.shouldCompleteAfterChange(c.text, c.insertionPoint), c.completes) << c.what;
    // The mode afterwards agrees with the returned answer, so the call both reports and records
    // whether completion is running.
    EXPECT_EQ(editing.inAutoCompletionMode(), c.completes) << c.what;
  }
}

TEST(SequenceEntryEditing, ChangesThatCutIntoACodeTakeTheWholeCode) {
  using Kind = SequenceEntryEditing::ChangeDecision::Kind;
  struct Case {
    const char* what;
    std::u16string text;
    TextRange range;
    std::u16string replacement;
    Kind kind;
    EditedText result;
  };
  // A range holding one parenthesis of a pair grows to take in the other. In "AC(Mox)G" the range
  // {1, 4} covers "C(Mo", grows to "C(Mox)" and becomes "K", giving "AKG" with the point at 2. If
  // both ends cut a code, both ends grow. Ranges holding no parenthesis, a whole code, or a
  // parenthesis without its partner are allowed as they are. In the overflow case 1 plus the
  // largest size wraps round to 0, so comparing that sum with the text's length would let the
  // range through.
  const std::vector<Case> cases = {
      {"closing parenthesis deleted", u"AC(Mox)G", {6, 1}, u"", Kind::performed, {u"ACG", 2}},
      {"opening parenthesis deleted", u"AC(Mox)G", {2, 1}, u"", Kind::performed, {u"ACG", 2}},
      {"selection cut from the left", u"AC(Mox)G", {1, 4}, u"K", Kind::performed, {u"AKG", 2}},
      {"selection cut from the right", u"AC(Mox)G", {4, 4}, u"", Kind::performed, {u"AC", 2}},
      {"both sides of two codes", u"(Mox)A(Kubi)", {3, 5}, u"G", Kind::performed, {u"G", 1}},
      {"a letter inside the code", u"AC(Mox)G", {4, 1}, u"", Kind::allowed, {}},
      {"a whole code", u"AC(Mox)G", {2, 5}, u"", Kind::allowed, {}},
      {"pure insertion", u"AC(Mox)G", {3, 0}, u"K", Kind::allowed, {}},
      {"plain letters", u"ACG", {0, 2}, u"", Kind::allowed, {}},
      {"unbalanced: nothing to close", u"AC(Mo", {2, 1}, u"", Kind::allowed, {}},
      {"unbalanced: nothing opened", u"ACM)G", {3, 1}, u"", Kind::allowed, {}},
      {")( is no code", u"A)(G", {1, 2}, u"", Kind::allowed, {}},
      {"range past the end", u"ACG", {2, 2}, u"", Kind::refused, {}},
      {"location past the end", u"ACG", {4, 0}, u"K", Kind::refused, {}},
      {"range overflowing", u"ACG", {1, static_cast<std::size_t>(-1)}, u"", Kind::refused, {}},
  };
  for (const Case& c : cases) {
    const SequenceEntryEditing::ChangeDecision decision = SequenceEntryEditing::shouldChangeText(c.text, c.range, c.replacement);
    EXPECT_EQ(decision.kind, c.kind) << c.what;
    // The result holds the edited text for performed changes alone; for the other kinds it is not
    // compared.
    if (c.kind == Kind::performed) {
      EXPECT_EQ(decision.result, c.result) << c.what;
    }
  }
}

TEST(SequenceEntryEditing, LongSequencesAreHandledWhole) {
  std::u16string text(10000, u'A');
  text.insert(5000, u"(Mox)");
  // The code fills positions 5000 to 5004, so this deletes its closing parenthesis. The other four
  // characters must go with it, which leaves the 10,000 plain letters.
  const SequenceEntryEditing::ChangeDecision decision = SequenceEntryEditing::shouldChangeText(text, {5004, 1}, u"");
  ASSERT_EQ(decision.kind, SequenceEntryEditing::ChangeDecision::Kind::performed);
  EXPECT_EQ(decision.result.text, std::u16string(10000, u'A'));
  SequenceEntryEditing editing = editingWithCodes();
  // The point is at the end, 5,000 letters behind the code, and the search back must still find
  // that code closed.
  EXPECT_FALSE(editing.shouldCompleteAfterChange(text, text.size()));
}

}  // namespace
}  // namespace tessivane
