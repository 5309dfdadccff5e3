// MaxQuantTable - one tab-separated table of a MaxQuant result folder as the import reads it: its
// header line, its columns found by header, and its data rows one at a time (streamed; lines as
// MaxQuantTableLines takes them).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "idforge/MaxQuantTableLines.h"
#include "platform/core/Error.h"

namespace tessivane {

class MaxQuantTable {
public:
  // How a wanted column header is compared with those of the table.
  enum class Match {
    prefix,  // the header begins with the wanted text, letters compared without regard to case
    name,    // both without blanks and tabs at either end are equal without regard to case
    exact,   // character for character
  };

  // A column a reader wants, and the attribute (key path) it fills.
  struct Column {
    std::string_view header;
    bool list = false;  // the field is a list separated by ";" of which the first part counts
    Match match = Match::name;
    std::string_view attribute;
  };
  // The attributes whose columns were found, with their column index, in the readers' order.
  struct MappedColumn {
    std::string_view attribute;
    std::size_t index = 0;
    bool list = false;
  };

  // The header line must begin within this many bytes of the start.
  static constexpr std::uint64_t headerBytes = 30'000;

  // Opens the table and reads its header line. Errors (MaxQuantErrors): 21 without a file or when
  // it cannot be opened, 22 when it has no header line, 43 when it cannot be read.
  [[nodiscard]] static Expected<MaxQuantTable> open(const std::optional<std::filesystem::path>& file);

  const std::vector<std::string>& headers() const { return headers_; }
  const std::string& fileName() const { return fileName_; }

  // The index of the first header that matches, or none.
  std::optional<std::size_t> column(std::string_view wanted, Match match) const;
  std::vector<MappedColumn> columnMap(const std::vector<Column>& columns) const;

  // Moves to the next data row; false at the end, or when the table could not be read on
  // (failure() then says why).
  bool nextRow();
  const std::vector<std::string>& fields() const { return fields_; }
  // The field of the current row in that column; null when the column is none or lies outside the
  // row.
  const std::string* field(std::optional<std::size_t> column) const;
  // The error 43 when the rows could not be read to the end.
  std::optional<Error> failure() const;

private:
  MaxQuantTable(MaxQuantTableLines lines, std::vector<std::string> headers, std::string fileName)
      : lines_(std::move(lines)), headers_(std::move(headers)), fileName_(std::move(fileName)) {}

  MaxQuantTableLines lines_;
  std::vector<std::string> headers_;
  std::string fileName_;
  std::vector<std::string> fields_;
};

}  // namespace tessivane
