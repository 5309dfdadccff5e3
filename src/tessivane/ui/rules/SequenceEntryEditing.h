// SequenceEntryEditing - how typed residue sequences are edited: one-letter codes stand as they
// are, longer codes are written in parentheses ("AC(Mox)G"). A parenthesised code is completed while
// it is typed (from the long codes of the residue library) and is one unit when text is deleted or
// replaced: a change that cuts into it from either side takes the whole code.
//
// The text is handled as UTF-16 code units, so that positions are those of the text widgets.
// Qt-free; the state (the codes and whether a code is being completed) belongs to one editor.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

// A run of text: its first position and its number of code units.
struct TextRange {
  std::size_t location = 0;
  std::size_t length = 0;
  std::size_t end() const { return location + length; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

// How the user ended a completion (the values the text system gives the keys).
enum class TextMovement : int {
  other = 0,
  returnKey = 16,
  tab = 17,
  backtab = 18,
  left = 19,
  right = 20,
  up = 21,
  down = 22,
  cancel = 23,
};

// A whole new text with the place of its insertion point.
struct EditedText {
  std::u16string text;
  std::size_t insertionPoint = 0;
  friend bool operator==(const EditedText&, const EditedText&) = default;
};

class SequenceEntryEditing {
public:
  // The candidates a delegate may put in place of the ones found (partial text, candidates).
  using CandidateFilter =
      std::function<std::vector<std::u16string>(std::u16string_view partial, std::vector<std::u16string> candidates)>;

  struct Completions {
    // The list to show; empty when there is none or when the one candidate was inserted.
    std::vector<std::u16string> candidates;
    // The text after the one candidate was inserted as a final completion.
    std::optional<EditedText> inserted;
    std::size_t indexOfSelectedItem = 0;
  };

  // What becomes of a change the user asked for.
  struct ChangeDecision {
    enum class Kind { refused, allowed, performed };
    Kind kind = Kind::allowed;
    // For performed: the text with the widened range replaced, the insertion point after the replacement.
    EditedText result;
  };

  // shortCodes are one-letter codes; longCodes are codes in parentheses ("(Mox)"), in library order.
  void setCodes(std::vector<std::u16string> shortCodes, std::vector<std::u16string> longCodes);
  const std::vector<std::u16string>& shortCodes() const { return shortCodes_; }
  const std::vector<std::u16string>& longCodes() const { return longCodes_; }

  bool inAutoCompletionMode() const { return inAutoCompletionMode_; }
  void setInAutoCompletionMode(bool mode) { inAutoCompletionMode_ = mode; }

  // From the nearest "(" before insertionPoint to it; empty at insertionPoint when a ")" comes first
  // or there is no "(" (both also end the completion mode).
  TextRange rangeForUserCompletion(std::u16string_view text, std::size_t insertionPoint);

  // The long codes that begin with the text of range (filter may replace them); one candidate is
  // inserted at once as a final completion ended by Return, and then no list is shown.
  Completions completionsForPartialWordRange(std::u16string_view text, TextRange range,
                                             const CandidateFilter& filter = {});

  // Only final insertions change the text: Cancel removes the partial text of range, any other
  // movement but "other" puts completion in its place. The mode ends with either.
  std::optional<EditedText> insertCompletion(std::u16string_view text, std::u16string_view completion, TextRange range,
                                             TextMovement movement, bool isFinal);

  // After a change: whether completion starts (or goes on) for the text at insertionPoint, which it
  // does while a "(" before it is not closed before it.
  bool shouldCompleteAfterChange(std::u16string_view text, std::size_t insertionPoint);

  // A change of range into replacement: refused when range runs past the end of text; widened to
  // whole parenthesised codes when it cuts into one (then performed here); else allowed as asked.
  static ChangeDecision shouldChangeText(std::u16string_view text, TextRange range, std::u16string_view replacement);

  // range widened to the whole codes it cuts into; the same range when it cuts into none.
  static TextRange widenedToWholeCodes(std::u16string_view text, TextRange range);

private:
  std::vector<std::u16string> shortCodes_;
  std::vector<std::u16string> longCodes_;
  bool inAutoCompletionMode_ = false;
};

}  // namespace tessivane
