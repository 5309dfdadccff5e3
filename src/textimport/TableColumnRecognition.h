// TableColumnRecognition - what the protein and the marker table analyses share: the spread of the
// field counts by which they choose a separator, and the sample lines by which they tell columns of
// numbers from columns of text.
//
// Only the first lines of a table are looked at (tableAnalysisLineCount), however long it is.
// Stateless; callable from any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace tessivane {

class TextLineReader;

inline constexpr std::size_t tableAnalysisLineCount = 10;

// Up to maximum lines read from the reader's position; fewer when a read fails.
std::vector<std::string_view> readTableLines(TextLineReader& reader, std::size_t maximum = tableAnalysisLineCount);

// Over the lines, the mean m of their field counts with separator, and the spread
// (sum of |count - m|) / lines / m. Both 0 without lines.
struct FieldCountSpread {
  double mean = 0;
  double spread = 0;
};
FieldCountSpread fieldCountSpread(std::span<const std::string_view> lines, std::string_view separator);

// The sample lines split into fields: from the first letter of the text, the line that holds it is
// passed over (as a header) and up to tableAnalysisLineCount lines are read. None when the text
// holds no letter.
using TableSampleLines = std::vector<std::vector<std::string_view>>;
TableSampleLines sampleLinesAfterFirstLetter(std::string_view text, std::string_view separator);

enum class TableColumnKind { undecided, number, text };

// The kinds of the columns 1 to numberOfColumns: a field with a value letter makes its column text
// for good; otherwise a field with a digit makes it a number column unless it is text already; any
// other field leaves it as it is. Fields beyond numberOfColumns are not looked at.
std::vector<TableColumnKind> tableColumnKinds(const TableSampleLines& samples, std::size_t numberOfColumns);

// 1 for each number column, 0 for text and undecided ones.
std::vector<int> columnIsNumberFlags(std::span<const TableColumnKind> kinds);

}  // namespace tessivane
