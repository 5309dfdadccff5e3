// MaxQuantTextFile - the tab-separated text tables of a MaxQuant result folder as the folder check
// reads them: the header line, which of a list of columns it has, and the texts of one column.
//
// Lines follow MaxQuantTableLines (streamed, UTF-8 or Latin-1, empty fields kept in place). The
// header line is the first line of 10 or more characters, and only when it has 11 or more; it is
// split at each tab.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

class MaxQuantTextFile {
public:
  // How much of a file the column check reads.
  static constexpr std::size_t headerBytes = 30'000;

  // The column headers of text (the start of a table), or none when it has no header line.
  static std::optional<std::vector<std::string>> headerOf(std::string_view text);

  // Those of wantedColumns (trimmed of white space) that some column header of the file begins
  // with, letters compared without regard to case; a header with white space at either end, or an
  // empty one, matches nothing. Each once, in the wanted order. Errors (Tessivane_Error): 37 when
  // the file cannot be read, 38 when it has no header line.
  [[nodiscard]] static Expected<std::vector<std::string>> checkFileForColumnHeaders(
      const std::filesystem::path& file, const std::vector<std::string>& wantedColumns);

  // The texts in the column whose header is exactly column, one per line after the header that has
  // so many fields (empty texts included). Errors: 37 when the file cannot be opened, 39 when it
  // cannot be read (or a line is too long), 40 when it has no header line or no such column. With
  // distinct, each text once, in the order of first appearance (a large table then costs no more
  // memory than its distinct texts).
  [[nodiscard]] static Expected<std::vector<std::string>> valuesFromFileForColumnHeader(
      const std::filesystem::path& file, std::string_view column, bool distinct = false);
};

}  // namespace tessivane
