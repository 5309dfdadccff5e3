// MarkerGroupPaneRules - what the marker fragment group pane and the molecular marker pane decide
// without the GUI: their titles, where a new row goes by the table that has the keyboard focus, the
// marker that is current for a new fragment, which rows of a stored selection come back, and the
// format of the group's export by the choice made in the save panel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

namespace MarkerGroupPaneRules {

// "Fragment Ion Group (4)": the group's kind and its number of fragments.
std::string fragmentGroupTitle(std::string_view kind, std::int64_t fragments);
// "Molecular Marker Group: Serum A (12 markers, 40 fragments) ", ending with one blank.
std::string markerGroupTitle(std::string_view kind, std::string_view name, std::int64_t markers, std::int64_t fragments);

// The table that has the keyboard focus when the user adds a row.
enum class Focus { markerTable, fragmentTable, elsewhere };

// What adding does: a new marker (selected when the marker table asked for it), a new fragment of
// the current marker, or both when there is no marker to take the fragment.
struct AddStep {
  bool makesMarker = false;
  bool selectsMarker = false;
  bool addsFragment = false;
  friend bool operator==(const AddStep&, const AddStep&) = default;
};
AddStep addStepFor(Focus focus, bool hasCurrentMarker);

// The row of the marker a new fragment goes to: the last selected row; without a selection the
// last row; none in an empty table.
std::optional<std::size_t> currentMarkerRow(const std::set<std::size_t>& selectedRows, std::size_t rowCount);

// The rows of a stored selection that exist in a table of rowCount rows.
std::set<std::size_t> rowsWithin(const std::vector<std::int64_t>& stored, std::size_t rowCount);

// The formats of the group export and the save panel's choices for them.
enum class ExportFormat { text, xml };
inline constexpr int textChoiceTag = 1;
inline constexpr int xmlChoiceTag = 2;
// The format of the choice tagged tag; none for any other tag (or none).
std::optional<ExportFormat> exportFormatOfChoice(std::optional<int> tag);
std::string_view fileTypeOf(ExportFormat format);

}  // namespace MarkerGroupPaneRules
}  // namespace tessivane
