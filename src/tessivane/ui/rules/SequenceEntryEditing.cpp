/*
 * Finds codes by looking for the nearest parenthesis around a position, so no parsed form of the
 * text has to be kept in step. Changed texts are returned whole with their insertion point, for
 * the caller to show. During typing, shouldCompleteAfterChange turns the completion mode on,
 * rangeForUserCompletion finds the partial code and completionsForPartialWordRange looks it up; a
 * final insertion ends the mode. Widening a change to whole codes uses none of this state.
 */
#include "tessivane/ui/rules/SequenceEntryEditing.h"

#include <algorithm>
#include <utility>

namespace tessivane {
namespace {

constexpr char16_t opening = u'(';
constexpr char16_t closing = u')';

bool isParenthesis(char16_t character) { return character == opening || character == closing; }

// The nearest parenthesis before position, or nothing.
std::optional<std::size_t> parenthesisBefore(std::u16string_view text, std::size_t position) {
  // index stays one above the position it tests, so the unsigned counter stops at 0 without
  // wrapping.
  for (std::size_t index = position; index > 0; --index)
    if (isParenthesis(text[index - 1])) return index - 1;
  return std::nullopt;
}

std::optional<std::size_t> parenthesisFrom(std::u16string_view text, std::size_t position) {
  for (std::size_t index = position; index < text.size(); ++index)
    if (isParenthesis(text[index])) return index;
  return std::nullopt;
}

// Needs a range that lies within text: the size computation would wrap and substr would throw
// otherwise, so callers check first.
std::u16string replaced(std::u16string_view text, TextRange range, std::u16string_view replacement) {
  std::u16string result;
  result.reserve(text.size() - range.length + replacement.size());
  result.append(text.substr(0, range.location));
  result.append(replacement);
  result.append(text.substr(range.end()));
  return result;
}

}  // namespace

void SequenceEntryEditing::setCodes(std::vector<std::u16string> shortCodes, std::vector<std::u16string> longCodes) {
  shortCodes_ = std::move(shortCodes);
  longCodes_ = std::move(longCodes);
}

TextRange SequenceEntryEditing::rangeForUserCompletion(std::u16string_view text, std::size_t insertionPoint) {
  insertionPoint = std::min(insertionPoint, text.size());
  // In "AC(Mo" with the insertion point at 5 the "(" at 2 is found, giving location 2 and length
  // 3. The "(" belongs to the range because the long codes begin with it too.
  if (std::optional<std::size_t> found = parenthesisBefore(text, insertionPoint); found && text[*found] == opening)
    return TextRange{*found, insertionPoint - *found};
  inAutoCompletionMode_ = false;
  return TextRange{insertionPoint, 0};
}

SequenceEntryEditing::Completions SequenceEntryEditing::completionsForPartialWordRange(std::u16string_view text,
                                                                                       TextRange range,
                                                                                       const CandidateFilter& filter) {
  Completions answer;
  if (range.end() > text.size()) return answer;
  const std::u16string_view partial = text.substr(range.location, range.length);
  std::vector<std::u16string> candidates;
  // The match is case-sensitive and keeps library order; an empty partial text matches every long
  // code.
  std::copy_if(longCodes_.begin(), longCodes_.end(), std::back_inserter(candidates),
               [partial](const std::u16string& code) { return code.starts_with(partial); });
  // The filter runs before the count, so a list it cuts down to one candidate is inserted at once
  // as well.
  if (filter) candidates = filter(partial, std::move(candidates));
  if (candidates.size() == 1) {
    // For "AC(Mo" and the sole candidate "(Mox)" the text becomes "AC(Mox)" with the insertion
    // point at 2 + 5 = 7. The call also ends the completion mode.
    answer.inserted = insertCompletion(text, candidates.front(), range, TextMovement::returnKey, true);
    return answer;
  }
  answer.candidates = std::move(candidates);
  return answer;
}

std::optional<EditedText> SequenceEntryEditing::insertCompletion(std::u16string_view text, std::u16string_view completion,
                                                                 TextRange range, TextMovement movement, bool isFinal) {
  // Leaves before the mode is cleared, so a provisional insertion keeps the completion going.
  if (!isFinal || movement == TextMovement::other || range.end() > text.size()) return std::nullopt;
  inAutoCompletionMode_ = false;
  if (movement == TextMovement::cancel) return EditedText{replaced(text, range, {}), range.location};
  return EditedText{replaced(text, range, completion), range.location + completion.size()};
}

bool SequenceEntryEditing::shouldCompleteAfterChange(std::u16string_view text, std::size_t insertionPoint) {
  // Once on, the mode answers without looking at the text; it is rangeForUserCompletion that
  // notices a closed or deleted "(" and turns it off.
  if (inAutoCompletionMode_) return true;
  insertionPoint = std::min(insertionPoint, text.size());
  const std::size_t lastOpening = text.substr(0, insertionPoint).rfind(opening);
  if (lastOpening == std::u16string_view::npos) return false;
  // The last "(" is enough to look at: a ")" between it and the insertion point means the code is
  // complete, as in "AC(Mox)" at 7.
  if (text.substr(lastOpening, insertionPoint - lastOpening).find(closing) != std::u16string_view::npos) return false;
  inAutoCompletionMode_ = true;
  return true;
}

TextRange SequenceEntryEditing::widenedToWholeCodes(std::u16string_view text, TextRange range) {
  if (range.length == 0 || range.end() > text.size()) return range;
  const std::u16string_view inside = text.substr(range.location, range.length);
  const std::size_t first = inside.find_first_of(u"()");
  // A range strictly inside a code, such as "ox" in "(Mox)", holds no parenthesis and stays as it
  // is, so single letters of a code can be edited.
  if (first == std::u16string_view::npos) return range;
  const std::size_t last = inside.find_last_of(u"()");
  TextRange widened = range;
  // A leading ")" means the range starts inside a code. In "AC(Mox)G" the range "x)" at 5 moves
  // its start back to the "(" at 2 and becomes 2 to 7.
  if (inside[first] == closing) {
    if (std::optional<std::size_t> before = parenthesisBefore(text, range.location); before && text[*before] == opening)
      widened.location = *before;
  }
  std::size_t end = range.end();
  // The mirror case: "C(" at 1 ends inside the code, so its end moves from 3 to just after the ")"
  // at 6. Both cases can apply to one range that spans two codes.
  if (inside[last] == opening) {
    if (std::optional<std::size_t> after = parenthesisFrom(text, range.end()); after && text[*after] == closing)
      end = *after + 1;
  }
  // The length is worked out last, since either end may have moved.
  widened.length = end - widened.location;
  return widened;
}

SequenceEntryEditing::ChangeDecision SequenceEntryEditing::shouldChangeText(std::u16string_view text, TextRange range,
                                                                            std::u16string_view replacement) {
  // Subtracting from the text size avoids the sum of location and length, which could wrap for a
  // huge length.
  if (range.location > text.size() || range.length > text.size() - range.location)
    return {ChangeDecision::Kind::refused, {}};
  const TextRange widened = widenedToWholeCodes(text, range);
  // A plain insertion has length 0 and is never widened, so it is allowed even inside a code.
  if (widened == range) return {ChangeDecision::Kind::allowed, {}};
  // Deleting the ")" of "AC(Mox)G" widens to the whole code and yields "ACG" with the insertion
  // point at 2.
  return {ChangeDecision::Kind::performed,
          EditedText{replaced(text, widened, replacement), widened.location + replacement.size()}};
}

}  // namespace tessivane
