// ColumnStateStore - the order, width and visibility of a table's columns, kept per column
// identifier under "TableColumns <autosaveName>" in the user defaults, so that columns added at
// run time (one per chromatogram) keep their state where an index-based header state would not.
//
// The entry is an array in column order of {"identifier", "width", "hidden"}. Entries of the wrong
// type, duplicates and widths outside 0...maximumWidth are passed over when read. Restoring moves
// the saved columns present in the table into the saved order, among the positions they hold, and
// sets their widths and visibility; columns without saved state stay as they are, saved columns
// that are missing are ignored. Columns are named by the model's ColumnIdentifierRole. Main thread
// only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"

class QObject;
class QTableView;

namespace tessivane {

class UserDefaults;

struct ColumnState {
  std::string identifier;
  int width = 0;
  bool hidden = false;
  friend bool operator==(const ColumnState&, const ColumnState&) = default;
};

class ColumnStateStore {
public:
  static constexpr int maximumWidth = 100'000;
  static constexpr std::size_t maximumColumnCount = 10'000;

  ColumnStateStore(UserDefaults& defaults, std::string autosaveName);

  static std::string defaultsKey(std::string_view autosaveName) { return "TableColumns " + std::string(autosaveName); }
  const std::string& autosaveName() const { return autosaveName_; }

  std::vector<ColumnState> read() const;
  [[nodiscard]] Expected<void> write(const std::vector<ColumnState>& columns) const;

  // The columns of table in their present order, hidden ones included, with the widths they show
  // with; a hidden column keeps its width in before (Qt does not tell the width a hidden section
  // shows with again), else the default width. Columns without an identifier are left out.
  static std::vector<ColumnState> columnsOf(const QTableView& table, const std::vector<ColumnState>& before = {});
  [[nodiscard]] Expected<void> save(const QTableView& table) const { return write(columnsOf(table, read())); }
  void restore(QTableView& table) const;

private:
  UserDefaults& defaults_;
  std::string autosaveName_;
};

}  // namespace tessivane
