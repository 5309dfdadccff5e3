// ObjectTableColumnOrder - object table columns stand for one stored object each (a quantity column
// per chromatogram): their identifier is the URI of the object, optionally followed by "-@@-" and
// further parts. Ordering them puts the columns of one object together and, within an object, the
// column whose title names the object earliest first; the columns move only among the positions
// that object columns held, so the other columns stay where they were.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

inline constexpr std::string_view uriSeparatorString = "-@@-";

// The part of a column identifier before the first separator, when it reads as a URI with a
// scheme; none otherwise ("-@@-" alone, plain words, an empty identifier).
std::optional<std::string_view> objectURIOfColumnIdentifier(std::string_view identifier);

struct ObjectTableColumn {
  std::size_t position = 0;  // in the table's current column order
  std::string objectName{};  // empty when the object has none
  std::string columnTitle{};
  std::string identifier{};
};

// Whether a goes before b: by object name (plain comparison), then by where the object name first
// stands in the column title (a title without it last), then by title.
bool objectTableColumnPrecedes(const ObjectTableColumn& a, const ObjectTableColumn& b);

// One move of a column from one position to another, shifting the columns in between by one.
struct ColumnMove {
  std::size_t from = 0;
  std::size_t to = 0;
  friend bool operator==(const ColumnMove&, const ColumnMove&) = default;
};

// The moves that put columns (each with its present position) into order within the positions they
// hold, given the identifiers of all columns in their present order: the k-th column in order ends
// at the k-th smallest position, every other column where it was.
std::vector<ColumnMove> objectTableColumnMoves(std::vector<std::string> identifiersInOrder,
                                               std::vector<ObjectTableColumn> columns);

}  // namespace tessivane
