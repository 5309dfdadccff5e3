// TextFileRow - a row of the text table import windows: the analysis of one file
// (TextFileDescription) as the file table holds it, a dictionary under the description's keys,
// and back. Column numbers the user types are checked here: only whole numbers are taken, and a
// row whose needed column lies outside the file's columns is marked not importable.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/core/Value.h"
#include "textimport/TextFileDescription.h"

namespace tessivane {

class TextFileRow {
public:
  // The row always says whether the file is importable: "Yes" or "No".
  static Value::Dictionary toRow(const TextFileDescription& description);
  static TextFileDescription fromRow(const Value::Dictionary& row);

  // The whole number typed into a column number cell (blanks around it allowed); nullopt for
  // anything else, which leaves the cell as it was.
  static std::optional<std::int64_t> typedColumnNumber(std::string_view typed);
  // Whether every column of neededKeys names one of the row's columns (1 to "numberOfColumns").
  static bool namesNeededColumns(const Value::Dictionary& row, std::span<const std::string_view> neededKeys);
  // Sets the column number under key and, by namesNeededColumns, "fileIsImportable".
  static void setColumnNumber(Value::Dictionary& row, std::string_view key, std::int64_t columnNumber,
                              std::span<const std::string_view> neededKeys);
  // The integer under key, or nullopt.
  static std::optional<std::int64_t> integerOf(const Value::Dictionary& row, std::string_view key);
};

}  // namespace tessivane
