// ObjectTableColumnOrder - the order of object table columns.
#include "tessivane/displays/tables/rules/ObjectTableColumnOrder.h"

#include <algorithm>

#include "platform/core/UriReference.h"

namespace tessivane {

namespace {

// Reads the object URI out of a column identifier and works out the moves that sort object columns
// among the places they hold. objectTableColumnMoves builds the wanted order of all identifiers
// with objectTableColumnPrecedes, then walks it from the left against the present order and
// records a move wherever the two differ. Each move counts positions as the moves before it left
// them, so the list must be carried out in sequence.
bool isSchemeCharacter(char character, bool first) {
  const bool letter = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
  if (first) return letter;
  return letter || (character >= '0' && character <= '9') || character == '+' || character == '-' || character == '.';
}

bool hasScheme(std::string_view text) {
  const std::size_t colon = text.find(':');
  // A colon at the very start would leave an empty scheme, which is refused like a missing colon.
  if (colon == std::string_view::npos || colon == 0) return false;
  for (std::size_t index = 0; index < colon; ++index)
    if (!isSchemeCharacter(text[index], index == 0)) return false;
  return true;
}

// Where the object's name first stands in the title; npos, the largest, when absent. An empty name
// stands nowhere.
std::size_t namePosition(const ObjectTableColumn& column) {
  if (column.objectName.empty()) return std::string::npos;
  return column.columnTitle.find(column.objectName);
}

}  // namespace

std::optional<std::string_view> objectURIOfColumnIdentifier(std::string_view identifier) {
  // Without a separator find gives npos and substr takes the whole identifier. The result is a
  // view into the caller's characters and is valid only as long as they are.
  const std::string_view uri = identifier.substr(0, identifier.find(uriSeparatorString));
  // The scheme is asked for separately because a URI reference may also be relative, as a plain
  // word can be.
  if (!hasScheme(uri) || !isUriReference(uri)) return std::nullopt;
  return uri;
}

bool objectTableColumnPrecedes(const ObjectTableColumn& a, const ObjectTableColumn& b) {
  if (const int byName = a.objectName.compare(b.objectName); byName != 0) return byName < 0;
  const std::size_t positionA = namePosition(a);
  const std::size_t positionB = namePosition(b);
  // For the name "Run", the title "Run area" (position 0) goes before "Area of Run" (position 8).
  if (positionA != positionB) return positionA < positionB;
  return a.columnTitle < b.columnTitle;
}

std::vector<ColumnMove> objectTableColumnMoves(std::vector<std::string> identifiersInOrder,
                                               std::vector<ObjectTableColumn> columns) {
  std::vector<std::size_t> positions;
  positions.reserve(columns.size());
  for (const ObjectTableColumn& column : columns) positions.push_back(column.position);
  // The places are sorted apart from the columns: with B at 1 and A at 4 they are {1, 4}, the
  // columns become A, B, and the target gets A at 1 and B at 4.
  std::sort(positions.begin(), positions.end());
  std::stable_sort(columns.begin(), columns.end(), objectTableColumnPrecedes);
  std::vector<std::string> target = identifiersInOrder;
  for (std::size_t k = 0; k < columns.size(); ++k)
    if (positions[k] < target.size()) target[positions[k]] = columns[k].identifier;

  // Placing the target's columns from the left moves only columns not yet placed, so every column
  // ends where the target has it: the others where they were.
  std::vector<ColumnMove> moves;
  // From X, B, A to X, A, B: position 0 fits, position 1 finds A at 2 and records {2, 1}, and
  // position 2 then fits without a move.
  for (std::size_t position = 0; position < target.size(); ++position) {
    auto found = std::find(identifiersInOrder.begin() + static_cast<std::ptrdiff_t>(position), identifiersInOrder.end(), target[position]);
    if (found == identifiersInOrder.end()) continue;
    const auto from = static_cast<std::size_t>(found - identifiersInOrder.begin());
    if (from == position) continue;
    // Taken out before erase invalidates the iterator. Since position lies left of the erased
    // place, it still names the right spot for the insertion.
    std::string moved = std::move(*found);
    identifiersInOrder.erase(found);
    identifiersInOrder.insert(identifiersInOrder.begin() + static_cast<std::ptrdiff_t>(position), std::move(moved));
    moves.push_back({from, position});
  }
  return moves;
}

}  // namespace tessivane
