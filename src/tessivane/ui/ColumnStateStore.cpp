// ColumnStateStore - column order, width and visibility in the user defaults.
#include "tessivane/ui/ColumnStateStore.h"

#include <algorithm>
#include <set>

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableView>

#include "platform/settings/UserDefaults.h"
#include "tessivane/ui/ArrayControllerModel.h"

namespace tessivane {

namespace {

constexpr std::string_view columnIdentifierKey = "identifier";
constexpr std::string_view widthKey = "width";
constexpr std::string_view hiddenKey = "hidden";

// All three keys must be present with the right type, or the whole entry is dropped. The range is
// checked on the 64-bit number, so the later cast to int can't cut it short: 100000 passes, while
// 100001 rejects the entry instead of being clamped.
std::optional<ColumnState> columnStateFrom(const Value& entry) {
  const Value* identifier = entry.find(columnIdentifierKey);
  const Value* width = entry.find(widthKey);
  const Value* hidden = entry.find(hiddenKey);
  if (identifier == nullptr || identifier->stringValue() == nullptr || identifier->stringValue()->empty()) return std::nullopt;
  const std::optional<std::int64_t> pixels = width != nullptr ? width->integerValue() : std::nullopt;
  if (!pixels || *pixels < 0 || *pixels > ColumnStateStore::maximumWidth) return std::nullopt;
  const std::optional<bool> isHidden = hidden != nullptr ? hidden->boolValue() : std::nullopt;
  if (!isHidden) return std::nullopt;
  return ColumnState{*identifier->stringValue(), static_cast<int>(*pixels), *isHidden};
}

// Needs a table with a model, which both callers check first. A column without an identifier gives
// an empty string.
std::string identifierOf(const QTableView& table, int logical) {
  return table.model()->headerData(logical, Qt::Horizontal, ColumnIdentifierRole).toString().toStdString();
}

}  // namespace

ColumnStateStore::ColumnStateStore(UserDefaults& defaults, std::string autosaveName)
    : defaults_(defaults), autosaveName_(std::move(autosaveName)) {}

std::vector<ColumnState> ColumnStateStore::read() const {
  std::vector<ColumnState> columns;
  const std::optional<Value::Array> entries = defaults_.arrayForKey(defaultsKey(autosaveName_));
  if (!entries) return columns;
  std::set<std::string, std::less<>> seen;
  for (const Value& entry : *entries) {
    // The limit counts accepted columns, so rejected entries and duplicates don't use it up.
    if (columns.size() == maximumColumnCount) break;
    std::optional<ColumnState> column = columnStateFrom(entry);
    // The insert both tests and records the identifier, so the first of several entries with the
    // same one wins. The set holds its own copy, which leaves the column free to be moved.
    if (column && seen.insert(column->identifier).second) columns.push_back(std::move(*column));
  }
  return columns;
}

// Widths are stored as given; one outside the range that columnStateFrom accepts would cost the
// column its entry at the next read.
Expected<void> ColumnStateStore::write(const std::vector<ColumnState>& columns) const {
  Value::Array entries;
  entries.reserve(columns.size());
  for (const ColumnState& column : columns)
    entries.emplace_back(Value::Dictionary{{std::string(columnIdentifierKey), Value(column.identifier)},
                                           {std::string(widthKey), Value(column.width)},
                                           {std::string(hiddenKey), Value(column.hidden)}});
  return defaults_.setObject(defaultsKey(autosaveName_), Value(std::move(entries)));
}

std::vector<ColumnState> ColumnStateStore::columnsOf(const QTableView& table, const std::vector<ColumnState>& before) {
  std::vector<ColumnState> columns;
  if (table.model() == nullptr) return columns;
  const QHeaderView& header = *table.horizontalHeader();
  for (int position = 0; position < header.count(); ++position) {
    const int logical = header.logicalIndex(position);
    std::string identifier = identifierOf(table, logical);
    if (identifier.empty()) continue;
    const bool hidden = header.isSectionHidden(logical);
    int width = header.sectionSize(logical);
    if (hidden) {  // a hidden section answers 0: keep the width it had when last seen
      auto known = std::find_if(before.begin(), before.end(), [&](const ColumnState& column) { return column.identifier == identifier; });
      width = known != before.end() ? known->width : header.defaultSectionSize();
    }
    // Clamping keeps a very wide column readable: at 120000 it is saved as 100000, not lost on
    // reading.
    columns.push_back({std::move(identifier), std::clamp(width, 0, maximumWidth), hidden});
  }
  return columns;
}

// Works in two steps: build the wanted order in target, then move sections to match. With A B C D
// shown and D, B saved, the saved columns hold positions 3 and 1. Sorted to 1 and 3, these take D
// and B in turn, giving A D C B.
void ColumnStateStore::restore(QTableView& table) const {
  if (table.model() == nullptr) return;
  QHeaderView& header = *table.horizontalHeader();
  std::vector<int> target;  // logical indexes in the order they end in
  for (int position = 0; position < header.count(); ++position) target.push_back(header.logicalIndex(position));
  std::vector<int> saved;  // the saved columns present, in saved order
  std::vector<int> positions;
  for (const ColumnState& column : read()) {
    for (int logical = 0; logical < header.count(); ++logical) {
      if (identifierOf(table, logical) != column.identifier) continue;
      saved.push_back(logical);
      // No section moves during this loop, so the positions all refer to the order at the start.
      // Identifiers from read are unique and the search stops at its first match, so no position
      // is entered twice.
      positions.push_back(header.visualIndex(logical));
      // A saved width of 0 leaves the present width alone.
      if (column.width > 0) header.resizeSection(logical, column.width);
      header.setSectionHidden(logical, column.hidden);
      break;
    }
  }
  std::sort(positions.begin(), positions.end());
  for (std::size_t k = 0; k < saved.size(); ++k) target[static_cast<std::size_t>(positions[k])] = saved[k];
  // Placing from the left moves only columns not yet placed, so the others keep their positions.
  for (int position = 0; position < static_cast<int>(target.size()); ++position) {
    // Asked anew at each step, since every move shifts the sections between. For A B C D to A D C
    // B, D goes from 3 to 1, then C, by now at 3, goes to 2.
    const int from = header.visualIndex(target[static_cast<std::size_t>(position)]);
    if (from != position) header.moveSection(from, position);
  }
}

}  // namespace tessivane
