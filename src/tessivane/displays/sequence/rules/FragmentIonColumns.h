// FragmentIonColumns - the columns of a sequence pane's fragment ion table: three fixed leading
// columns (residue number, code, mass) and one column per fragment ion series the user switched on,
// their widths, which of them take the colour of selected columns, and which ions of the table a
// linked spectrum labels. Also the narrowest pane that still shows the entry and terminal masses.
// Stateless; callable from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

struct IonSeriesColumn {
  // The column identifier, which is also the key of the user default that switches it on and the
  // key of the series in a fragment ion's masses.
  std::string_view identifier;
  std::string_view headerText;
};

namespace FragmentIonColumns {

inline constexpr std::string_view residueNumberColumn = "ResidueNumber";
inline constexpr std::string_view codeColumn = "Code";
inline constexpr std::string_view residueMassColumn = "ResidueMass";
inline constexpr std::size_t fixedColumnCount = 3;

// Panes narrower than this (in points) hide the sequence entry and the terminal mass labels.
inline constexpr double entryMinimumPaneWidth = 173.0;
bool showsEntryAndTermini(double paneWidth);

// The ten series in the order their columns are added.
const std::vector<IonSeriesColumn>& allSeries();
bool isIonColumn(std::string_view identifier);
// The identifiers of the columns, fixed ones first, with the series for which isSwitchedOn holds.
std::vector<std::string> columnIdentifiers(const std::function<bool(std::string_view identifier)>& isSwitchedOn);

// The width of an ion column whose header text is headerTextWidth points wide: that width rounded
// (halves away from zero) plus 6, and never less than 64.
double ionColumnWidth(double headerTextWidth);

// Whether column (of columnCount) shows its values in the colour of selected columns: an ion column
// that is selected, or any ion column while a row is selected. The fixed columns never are.
bool takesSelectedColour(std::size_t column, std::size_t columnCount, const std::set<std::size_t>& selectedColumns,
                         bool anyRowSelected);

// A cell of the table whose ion a linked spectrum labels.
struct IonCell {
  std::size_t row = 0;
  std::size_t column = 0;
  friend bool operator==(const IonCell&, const IonCell&) = default;
};

// The labelled cells: every row of each selected ion column (columns in ascending order), then
// every ion column of each selected row (rows in ascending order). A cell selected both ways comes
// twice; indexes outside the table are ignored.
std::vector<IonCell> labelledIonCells(const std::set<std::size_t>& selectedColumns, const std::set<std::size_t>& selectedRows,
                                      std::size_t columnCount, std::size_t rowCount);

// A restored column selection: the indexes below columnCount.
std::set<std::size_t> restorableColumnSelection(const std::set<std::size_t>& saved, std::size_t columnCount);

}  // namespace FragmentIonColumns
}  // namespace tessivane
