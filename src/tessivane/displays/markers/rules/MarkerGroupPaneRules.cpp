/*
 * Turns counts, keyboard focus, selected rows and save panel tags into plain answers for the
 * marker panes. The functions work only on their arguments and share no state, so they can be
 * called in any order. addStepFor decides what adding a row makes, and currentMarkerRow finds the
 * marker row that takes a new fragment.
 */
#include "tessivane/displays/markers/rules/MarkerGroupPaneRules.h"

#include <string>

namespace tessivane::MarkerGroupPaneRules {

std::string fragmentGroupTitle(std::string_view kind, std::int64_t fragments) {
  return std::string(kind) + " (" + std::to_string(fragments) + ")";
}

std::string markerGroupTitle(std::string_view kind, std::string_view name, std::int64_t markers, std::int64_t fragments) {
  return std::string(kind) + ": " + std::string(name) + " (" + std::to_string(markers) + " markers, " +
         std::to_string(fragments) + " fragments) ";
}

AddStep addStepFor(Focus focus, bool hasCurrentMarker) {
  if (focus == Focus::markerTable) return AddStep{.makesMarker = true, .selectsMarker = true, .addsFragment = false};
  // Focus elsewhere acts like the fragment table. A marker made here only to hold the fragment is
  // not selected.
  return AddStep{.makesMarker = !hasCurrentMarker, .selectsMarker = false, .addsFragment = true};
}

// Walks the sorted set from its largest row down: {1, 4, 9} with 5 rows gives 4, while {9} alone
// falls through to the last row, also 4.
std::optional<std::size_t> currentMarkerRow(const std::set<std::size_t>& selectedRows, std::size_t rowCount) {
  // An empty table must leave here, as rowCount - 1 would wrap around to a huge index.
  if (rowCount == 0) return std::nullopt;
  // A selection reaching past the rows (rows just removed) counts as none.
  for (auto row = selectedRows.rbegin(); row != selectedRows.rend(); ++row)
    if (*row < rowCount) return *row;
  return rowCount - 1;
}

std::set<std::size_t> rowsWithin(const std::vector<std::int64_t>& stored, std::size_t rowCount) {
  std::set<std::size_t> rows;
  // Negative rows are refused before the cast to unsigned, and the set merges duplicates: {3, -1,
  // 3, 7} with 5 rows gives {3}.
  for (std::int64_t row : stored)
    if (row >= 0 && static_cast<std::uint64_t>(row) < rowCount) rows.insert(static_cast<std::size_t>(row));
  return rows;
}

std::optional<ExportFormat> exportFormatOfChoice(std::optional<int> tag) {
  if (tag == textChoiceTag) return ExportFormat::text;
  if (tag == xmlChoiceTag) return ExportFormat::xml;
  return std::nullopt;
}

std::string_view fileTypeOf(ExportFormat format) { return format == ExportFormat::xml ? "xml" : "txt"; }

}  // namespace tessivane::MarkerGroupPaneRules
