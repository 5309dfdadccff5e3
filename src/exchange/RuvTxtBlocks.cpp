// RuvTxtBlocks - the working record of one ruvTxt document being written.
#include "exchange/RuvTxtBlocks.h"

#include <algorithm>
#include <limits>
#include <span>

#include "platform/core/Fatal.h"

namespace tessivane {
namespace {

// Nothing here replaces these two characters inside a cell text: a tab would count as a cell
// border and a carriage return as a line end, so rows must arrive with both already replaced.
constexpr char cellSeparator = '\t';
constexpr char lineEnd = '\r';

// The cells are views into row's text, which must outlive them. There is one cell more than there
// are tabs: "a\t\tb" gives "a", "" and "b", and an empty row gives one empty cell.
std::vector<std::string_view> splitCells(std::string_view row) {
  std::vector<std::string_view> cells;
  while (true) {
    std::size_t tab = row.find(cellSeparator);
    cells.push_back(row.substr(0, tab));
    if (tab == std::string_view::npos) return cells;
    row.remove_prefix(tab + 1);
  }
}

// Closing each part with a NUL keeps ("ab", "c") and ("a", "bc") apart as map keys, which plain
// joining would both turn into "abc". This relies on the parts holding no NUL themselves.
std::string joinedKey(std::initializer_list<std::string_view> parts) {
  std::string key;
  for (std::string_view part : parts) {
    key += part;
    key += '\0';
  }
  return key;
}

std::uint32_t checkedIndex(std::size_t size) {
  if (size >= std::numeric_limits<std::uint32_t>::max()) fatalError("a ruvTxt document has too many distinct lines");
  return static_cast<std::uint32_t>(size);
}

}  // namespace

// Where the cells of the lines made with one header row go in the final header.
class RuvTxtBlocks::LineLayout {
public:
  // Takes offsets from the ranges as they stand now, so it must run after the last merge: a later
  // one could move the columns.
  LineLayout(const Layout& layout, const RuvTxtBlocks& blocks) {
    std::optional<ColumnRange> range = blocks.columnRange(layout.columnsName);
    // Without columns the members keep their defaults, and append writes the value row unchanged
    // right after the leading cells.
    if (!range || layout.headerRow.empty()) return;
    // Each range starts behind the three leading columns, so this cannot fall below zero. A range
    // [5, 8) gives a padding of 2 and a width of 3.
    padding_ = range->first - leadingColumns.size();
    width_ = range->end - range->first;
    std::span<const std::string> columns(blocks.headerColumns_.begin() + static_cast<std::ptrdiff_t>(range->first),
                                         width_);
    std::vector<std::string_view> names = splitCells(layout.headerRow);
    cellCount_ = names.size();
    for (std::size_t cell = 0; cell < names.size(); ++cell) {
      // The n-th cell of a name stands under the n-th column of that name.
      std::size_t rank = static_cast<std::size_t>(std::count(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(cell), names[cell]));
      std::optional<std::size_t> column = nthColumn(columns, names[cell], rank);
      offsets_.push_back(column);
      // An empty optional also compares unequal to cell, so a name without a column turns the
      // direct path off too.
      if (column != cell) inPlace_ = false;
    }
  }

  // Expects text to end with the tab after the third leading cell; the padding then skips the
  // columns of the entities before this one.
  void append(std::string& text, std::string_view valueRow) const {
    text.append(padding_, cellSeparator);
    if (inPlace_) {
      text += valueRow;
      // The row already fills the first cellCount_ columns, and each column left needs one tab: 3
      // cells in a width of 5 get two. This counts on the value row having as many cells as its
      // header row.
      if (width_ > cellCount_) text.append(width_ - cellCount_, cellSeparator);
      return;
    }
    std::vector<std::string_view> cells = splitCells(valueRow);
    std::vector<std::string_view> placed(width_);
    for (std::size_t cell = 0; cell < cells.size() && cell < offsets_.size(); ++cell) {
      if (offsets_[cell]) placed[*offsets_[cell]] = cells[cell];
    }
    // Columns that got no cell hold an empty view but still get their tab, so the values after
    // them stay under their names.
    for (std::size_t column = 0; column < placed.size(); ++column) {
      if (column > 0) text += cellSeparator;
      text += placed[column];
    }
  }

private:
  static std::optional<std::size_t> nthColumn(std::span<const std::string> columns, std::string_view name,
                                              std::size_t rank) {
    for (std::size_t column = 0; column < columns.size(); ++column) {
      // The rank counts down only on a matching name. For rank 1 the first match lowers it to 0
      // and the second is answered.
      if (columns[column] == name && rank-- == 0) return column;
    }
    return std::nullopt;
  }

  std::size_t padding_ = 0;
  std::size_t width_ = 0;
  std::size_t cellCount_ = 0;
  bool inPlace_ = true;
  // One entry per cell of the header row, counted from the range's first column rather than from
  // the start of the line.
  std::vector<std::optional<std::size_t>> offsets_;
};

RuvTxtBlocks::RuvTxtBlocks() : headerColumns_(leadingColumns.begin(), leadingColumns.end()) {}

std::optional<RuvTxtBlocks::ColumnRange> RuvTxtBlocks::columnRange(std::string_view entityName) const {
  auto found = columnRanges_.find(entityName);
  if (found == columnRanges_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::size_t> RuvTxtBlocks::firstColumnOfEntity(std::string_view entityName) const {
  std::optional<ColumnRange> range = columnRange(entityName);
  if (!range) return std::nullopt;
  return range->first;
}

void RuvTxtBlocks::mergeHeaderRow(std::string_view headerRow, std::string_view entityName) {
  if (headerRow.empty() || entityName.empty()) return;
  std::vector<std::string_view> names = splitCells(headerRow);
  auto known = columnRanges_.find(entityName);
  if (known == columnRanges_.end()) {
    // The range is taken from the size before the names go in: 3 columns so far and 4 new names
    // give [3, 7). A name that occurs twice in the row gets two columns.
    columnRanges_.emplace(std::string(entityName), ColumnRange{headerColumns_.size(), headerColumns_.size() + names.size()});
    headerColumns_.insert(headerColumns_.end(), names.begin(), names.end());
    return;
  }
  ColumnRange range = known->second;
  auto rangeBegin = headerColumns_.begin() + static_cast<std::ptrdiff_t>(range.first);
  auto rangeEnd = headerColumns_.begin() + static_cast<std::ptrdiff_t>(range.end);
  // The missing names are gathered first, because inserting into headerColumns_ invalidates
  // rangeBegin and rangeEnd.
  std::vector<std::string> added;
  for (std::string_view name : names) {
    if (std::find(rangeBegin, rangeEnd, name) == rangeEnd) added.emplace_back(name);
  }
  if (added.empty()) return;
  headerColumns_.insert(rangeEnd, added.begin(), added.end());
  // Ranges neither overlap nor are empty, so a larger end marks exactly those behind this one. One
  // name added to [3, 5) moves [5, 8) to [6, 9).
  for (auto& [name, other] : columnRanges_) {
    if (other.end > range.end) {
      other.first += added.size();
      other.end += added.size();
    }
  }
  // Must follow the loop: with the larger end already stored, the loop would take this range for a
  // later one and shift it as well.
  known->second.end = range.end + added.size();
}

void RuvTxtBlocks::appendLine(std::string_view object, std::string_view container, std::string_view relationship,
                              std::string_view columnsName, std::string_view headerRow, std::string valueRow) {
  // Lines with equal leading cells or header rows share one entry of each. The value row is kept
  // as given and gets its final place in writeDocument.
  lines_.push_back(Line{sectionIndex(object, container, relationship), layoutIndex(columnsName, headerRow),
                        std::move(valueRow)});
}

std::uint32_t RuvTxtBlocks::sectionIndex(std::string_view object, std::string_view container,
                                         std::string_view relationship) {
  // The size check covers the first call, when lastSection_ is 0 and there is no section yet. Runs
  // of lines with the same leading cells return here without building a key.
  if (lastSection_ < sections_.size()) {
    const SectionCells& last = sections_[lastSection_];
    if (last.object == object && last.container == container && last.relationship == relationship) return lastSection_;
  }
  auto [found, inserted] = sectionIndexes_.try_emplace(joinedKey({object, container, relationship}),
                                                       checkedIndex(sections_.size()));
  // The map holds the size from before this push, which is the new element's index, so the two
  // must change together.
  if (inserted) sections_.push_back(SectionCells{std::string(object), std::string(container), std::string(relationship)});
  lastSection_ = found->second;
  return lastSection_;
}

std::uint32_t RuvTxtBlocks::layoutIndex(std::string_view columnsName, std::string_view headerRow) {
  if (lastLayout_ < layouts_.size()) {
    const Layout& last = layouts_[lastLayout_];
    if (last.columnsName == columnsName && last.headerRow == headerRow) return lastLayout_;
  }
  // The entity name is part of the key because the same header row under two entities stands in
  // two different ranges.
  auto [found, inserted] = layoutIndexes_.try_emplace(joinedKey({columnsName, headerRow}), checkedIndex(layouts_.size()));
  if (inserted) {
    // Merging a row that was merged before changes nothing, so each distinct row is merged once.
    mergeHeaderRow(headerRow, columnsName);
    layouts_.push_back(Layout{std::string(columnsName), std::string(headerRow)});
  }
  lastLayout_ = found->second;
  return lastLayout_;
}

Expected<void> RuvTxtBlocks::writeDocument(const Sink& sink) const {
  // One layout is made per entry of layouts_, in the same order, so that line.layout indexes both.
  std::vector<LineLayout> layouts;
  layouts.reserve(layouts_.size());
  for (const Layout& layout : layouts_) layouts.emplace_back(layout, *this);

  std::string text;
  for (std::size_t column = 0; column < headerColumns_.size(); ++column) {
    if (column > 0) text += cellSeparator;
    text += headerColumns_[column];
  }
  text += lineEnd;
  for (const Line& line : lines_) {
    const SectionCells& section = sections_[line.section];
    text += section.object;
    text += cellSeparator;
    text += section.container;
    text += cellSeparator;
    text += section.relationship;
    text += cellSeparator;
    layouts[line.layout].append(text, line.valueRow);
    text += lineEnd;
    // Checked only after a whole line, so a piece never ends within one and may exceed pieceBytes
    // by the rest of its last line.
    if (text.size() >= pieceBytes) {
      if (Expected<void> written = sink(text); !written) return written;
      text.clear();
    }
  }
  text.append(leadingColumns.size(), cellSeparator);
  text += lineEnd;
  // The closing line is still in text here, so the sink gets at least one piece, even for a record
  // without lines.
  return sink(text);
}

}  // namespace tessivane
