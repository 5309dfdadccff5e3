// TableOfContentRules - the arithmetic of the library window's source list: the order of the data
// collections at start, where a new collection goes, which row is selected after a removal, the
// question asked before one, and what a name typed in place becomes.
//
// Rows are addressed as index paths: [0, i] the entries under LIBRARY, [1, i] the collections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace tessivane {

using TableOfContentPath = std::vector<std::size_t>;

// The order of the collections at start: by name, case-sensitive, with digit runs compared as
// numbers (Set 1, Set 2, Set 10, then set 1).
bool collectionNameComesBefore(std::string_view name, std::string_view other);

// Where a new collection goes among collectionCount: right after the last selected collection,
// else at the end.
std::size_t collectionInsertionIndex(std::size_t collectionCount, const std::vector<TableOfContentPath>& selection);

// The selection after collections were removed: the collection now at the smallest removed index
// (the last one when that is past the end), or the first LIBRARY entry when none is left.
TableOfContentPath selectionAfterRemoval(std::size_t remainingCollections, std::size_t smallestRemovedIndex);

// The question before removing the named collections (none for an empty list).
std::string collectionRemovalQuestion(const std::vector<std::string>& names);

// The name a collection takes from text typed in place: line breaks and tabs become spaces and the
// ends are trimmed; none for a name left empty. At most maximumCollectionNameLength bytes are kept,
// cut at a character boundary.
inline constexpr std::size_t maximumCollectionNameLength = 1024;
std::optional<std::string> editedCollectionName(std::string_view typed);

// The name proposed for a collection the user adds, for the user to change in place: base
// ("Data Collection") when no collection bears it, else base and the smallest number from 2 that
// makes it a name of none of names.
std::string proposedCollectionName(std::string_view base, const std::vector<std::string>& names);

// The tool tip of a row of the source list (a collection's, or the entry's with identifier); empty
// for other rows and whenever info messages are not shown.
std::string_view tableOfContentRowToolTip(std::string_view identifier, bool isCollection, bool showInfoMessages);

// The library window's restorable state of its source list and style control.
struct LibraryWindowState {
  static constexpr std::string_view selectionKey = "tableOfContentSelection";
  // Spelt as the window state files have it.
  static constexpr std::string_view styleButtonStateKey = "dataViewStypeButtonState";
  static constexpr std::string_view styleButtonSelectionKey = "dataViewStyleButtonSelection";

  std::optional<TableOfContentPath> selection;  // none: nothing selected
  std::optional<bool> styleButtonEnabled;  // none: left as it is
  std::int64_t styleSegment = 0;

  Value::Dictionary encode() const;
  // The state read back: a selection that is no index path of one or two non-negative numbers
  // falls back to [0,0]; a style state of the wrong type is absent; a segment that is no number is 0.
  static LibraryWindowState decode(const Value::Dictionary& state);
};

}  // namespace tessivane
