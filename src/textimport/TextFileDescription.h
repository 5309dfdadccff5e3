// TextFileDescription - what the analysis of one chosen text table found: its file, the separator
// and number of its columns, whether it can be imported, and which column holds which quantity.
//
// The import windows show and edit it and hand it back to the import operation, which reads the
// file again by the column numbers in it. Column numbers count from 1; a number that is absent (or
// below 1) names no column. Each member is named after the key the windows use for it (Keys).
// A plain value: copy it freely between threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

struct TextFileDescription {
  struct Keys {
    static constexpr std::string_view fileURL = "fileURL";
    static constexpr std::string_view fileName = "fileName";
    static constexpr std::string_view numberOfColumns = "numberOfColumns";
    static constexpr std::string_view columnSeparationString = "columnSeparationString";
    static constexpr std::string_view fileIsImportable = "fileIsImportable";
    static constexpr std::string_view columnIsNumber = "columnIsNumber";
    static constexpr std::string_view columnNumberOfChargeState = "columnNumberOfChargeState";
    static constexpr std::string_view columnNumberOfRetentionTime = "columnNumberOfRetentionTime";
    static constexpr std::string_view columnNumberOfSequence = "columnNumberOfSequence";
    static constexpr std::string_view columnNumberOfProteinName = "columnNumberOfProteinName";
    static constexpr std::string_view columnNumberOfProteinInfo = "columnNumberOfProteinInfo";
    static constexpr std::string_view columnNumberOfPeptideInfo = "columnNumberOfPeptideInfo";
    static constexpr std::string_view columnNumberOfMarkerMZValue = "columnNumberOfMarkerMZValue";
    static constexpr std::string_view columnNumberOfMarkerName = "columnNumberOfMarkerName";
    static constexpr std::string_view columnNumberOfMarkerInfo = "columnNumberOfMarkerInfo";
    static constexpr std::string_view columnNumberOfFragmentMZValues = "columnNumberOfFragmentMZValues";
    static constexpr std::string_view columnNumberOfMZValues = "columnNumberOfMZValues";
    static constexpr std::string_view columnOfRetentionTimeValues = "columnOfRetentionTimeValues";
    static constexpr std::string_view headerline = "headerline";
  };
  // The values of fileIsImportable.
  static constexpr std::string_view yes = "Yes";
  static constexpr std::string_view no = "No";

  std::optional<std::filesystem::path> fileURL;
  // The file's name without its extension.
  std::optional<std::string> fileName;
  std::optional<std::int64_t> numberOfColumns;
  // One of " ", ";", "," and "\t".
  std::optional<std::string> columnSeparationString;
  // "Yes" or "No"; absent counts as not importable.
  std::optional<std::string> fileIsImportable;
  // One entry per column: 1 for a column of numbers, else 0.
  std::optional<std::vector<int>> columnIsNumber;

  // Protein tables.
  std::optional<std::int64_t> columnNumberOfChargeState;
  std::optional<std::int64_t> columnNumberOfRetentionTime;
  std::optional<std::int64_t> columnNumberOfSequence;
  std::optional<std::int64_t> columnNumberOfProteinName;
  std::optional<std::int64_t> columnNumberOfProteinInfo;
  std::optional<std::int64_t> columnNumberOfPeptideInfo;
  // Only when the window asked the user whether the first line is a header of column names.
  std::optional<bool> headerline;

  // Marker tables.
  std::optional<std::int64_t> columnNumberOfMarkerMZValue;
  std::optional<std::int64_t> columnNumberOfMarkerName;
  std::optional<std::int64_t> columnNumberOfMarkerInfo;
  // The fragment m/z columns, e.g. "4, 5, 6"; possibly empty.
  std::optional<std::string> columnNumberOfFragmentMZValues;

  // Ion profiles.
  std::optional<std::int64_t> columnNumberOfMZValues;
  std::optional<std::int64_t> columnOfRetentionTimeValues;

  bool isImportable() const { return fileIsImportable == yes; }
  void setImportable(bool importable) { fileIsImportable = std::string(importable ? yes : no); }

  // The 0-based index of a column number, nullopt when it names no column.
  static std::optional<std::size_t> columnIndex(const std::optional<std::int64_t>& columnNumber) {
    if (!columnNumber || *columnNumber < 1) return std::nullopt;
    return static_cast<std::size_t>(*columnNumber - 1);
  }
};

}  // namespace tessivane
