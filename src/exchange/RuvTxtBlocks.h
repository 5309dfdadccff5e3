// RuvTxtBlocks - the working record of one ruvTxt document being written: its header columns with
// each entity's range of columns, and its lines.
//
// The document writer makes one record and hands it to the root object's row provider, which hands
// it on to the providers of the objects below. Providers merge header rows under entity names and
// append lines; a line is its three leading cells (Object, Container, Container-Object
// Relationship) and a value row whose cells stand under the columns of one entity, named by the
// header row the line was made with.
//
// Merging a name into an entity's range later moves the columns after it, so lines are laid out
// only when the document is written, against the final header: every line then has empty cells up
// to its entity's first column and each value under its own name.
//
// Used on one thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/StringKeyedMap.h"

namespace tessivane {

class RuvTxtBlocks {
public:
  // Columns [first, end) of headerColumns().
  struct ColumnRange {
    std::size_t first = 0;
    std::size_t end = 0;
    friend bool operator==(const ColumnRange&, const ColumnRange&) = default;
  };
  using Sink = std::function<Expected<void>(std::string_view)>;

  static constexpr std::array<std::string_view, 3> leadingColumns{"Object", "Container", "Container-Object Relationship"};
  static constexpr std::size_t pieceBytes = 256 * 1024;

  RuvTxtBlocks();

  const std::vector<std::string>& headerColumns() const { return headerColumns_; }
  std::optional<ColumnRange> columnRange(std::string_view entityName) const;
  // The first column of the entity's range, or nullopt when the entity has none.
  std::optional<std::size_t> firstColumnOfEntity(std::string_view entityName) const;

  // Adds the names of a tab-separated header row to the entity's columns: a new entity's range
  // follows all columns so far; a known entity gets the names its range lacks inserted right after
  // it, and the ranges after it move. Nothing happens when either argument is empty.
  void mergeHeaderRow(std::string_view headerRow, std::string_view entityName);

  // The section line appender: appends a line with the three leading cells and valueRow, whose
  // tab-separated cells stand under the columns of columnsName named by headerRow (merged first).
  void appendLine(std::string_view object, std::string_view container, std::string_view relationship,
                  std::string_view columnsName, std::string_view headerRow, std::string valueRow);
  std::size_t lineCount() const { return lines_.size(); }

  // Writes the document to sink in pieces of about pieceBytes: the header line, each line in the
  // order appended, and the last line of three tabs, every line ended by a carriage return.
  // Answers the first error of the sink.
  [[nodiscard]] Expected<void> writeDocument(const Sink& sink) const;

private:
  struct SectionCells {
    std::string object;
    std::string container;
    std::string relationship;
  };
  struct Layout {
    std::string columnsName;
    std::string headerRow;
  };
  struct Line {
    std::uint32_t section;
    std::uint32_t layout;
    std::string valueRow;
  };
  class LineLayout;

  std::uint32_t sectionIndex(std::string_view object, std::string_view container, std::string_view relationship);
  // The index of the layout; new layouts are merged into the header first.
  std::uint32_t layoutIndex(std::string_view columnsName, std::string_view headerRow);

  std::vector<std::string> headerColumns_;
  StringKeyedMap<ColumnRange> columnRanges_;
  std::vector<SectionCells> sections_;
  StringKeyedMap<std::uint32_t> sectionIndexes_;
  std::vector<Layout> layouts_;
  StringKeyedMap<std::uint32_t> layoutIndexes_;
  std::vector<Line> lines_;
  std::uint32_t lastSection_ = 0;
  std::uint32_t lastLayout_ = 0;
};

}  // namespace tessivane
