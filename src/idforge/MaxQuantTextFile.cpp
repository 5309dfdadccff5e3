// MaxQuantTextFile - the header and the columns of a MaxQuant text table.
#include "idforge/MaxQuantTextFile.h"

#include <algorithm>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "idforge/IdforgeErrors.h"
#include "idforge/MaxQuantTableLines.h"
#include "platform/io/FileByteRange.h"
#include "platform/text/AsciiSearch.h"

namespace tessivane {
namespace {

// Answers which wanted columns a table has, and reads out the texts of a single column. The column
// check loads only the first headerBytes of the file and compares beginnings of headers, while the
// value reading streams the file to its end and wants the exact header. Both find the header line
// with MaxQuantTableLines::readHeader(), so they agree on which line it is. Error messages name
// the file without its folder.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view whiteSpace = " \t\r\n\v\f";
  std::size_t first = text.find_first_not_of(whiteSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(whiteSpace) - first + 1);
}

std::string fileNameOf(const std::filesystem::path& file) { return file.filename().string(); }

}  // namespace

std::optional<std::vector<std::string>> MaxQuantTextFile::headerOf(std::string_view text) {
  MaxQuantTableLines lines(text);
  // With the whole size as limit, a line anywhere in text may be the header. One that runs on past
  // the end of text is split as far as it goes, so its last header may be cut short.
  return lines.readHeader(text.size());
}

Expected<std::vector<std::string>> MaxQuantTextFile::checkFileForColumnHeaders(
    const std::filesystem::path& file, const std::vector<std::string>& wantedColumns) {
  std::string name = fileNameOf(file);
  Expected<std::string> start = readFileByteRange(file, 0, headerBytes);
  if (!start)
    return unexpected(IdforgeErrors::analysisError(start.error(), IdforgeErrors::fileNotReadable,
                                                   fmt::format("Error when trying to read \"{}\".", name)));
  std::optional<std::vector<std::string>> headers = headerOf(*start);
  if (!headers)
    return unexpected(IdforgeErrors::analysisError(
        IdforgeErrors::columnsMissing, fmt::format("Error when trying to read \"{}\". No column headers found.", name)));
  std::vector<std::string> found;
  for (const std::string& wanted : wantedColumns) {
    // Trimming serves the comparison only; the result takes the wanted text as the caller wrote
    // it.
    std::string_view prefix = trimmed(wanted);
    bool present = std::any_of(headers->begin(), headers->end(), [&](const std::string& header) {
      // The size comparison finds white space at either end of the header. A wanted "score" is
      // thus present through "Score diff", but not through " Score".
      return !header.empty() && trimmed(header).size() == header.size() &&
             findIgnoringAsciiCase(header, prefix) == 0;
    });
    // Looks through the result first, so a text listed twice in wantedColumns is answered once.
    if (present && std::find(found.begin(), found.end(), wanted) == found.end()) found.push_back(wanted);
  }
  return found;
}

Expected<std::vector<std::string>> MaxQuantTextFile::valuesFromFileForColumnHeader(const std::filesystem::path& file,
                                                                                  std::string_view column,
                                                                                  bool distinct) {
  std::string name = fileNameOf(file);
  MaxQuantTableLines lines(file);
  if (!lines.isOpen())
    return unexpected(IdforgeErrors::analysisError(Error::io(std::strerror(errno)), IdforgeErrors::fileNotReadable,
                                                   fmt::format("Error when trying to read \"{}\".", name)));
  auto notRead = [&](const std::string& reason) {
    return unexpected(IdforgeErrors::analysisError(
        Error::io(reason), IdforgeErrors::columnNotReadable,
        fmt::format("Error when trying to read the column \"{}\" of file  \"{}\".", column, name)));
  };
  std::optional<std::vector<std::string>> headers = lines.readHeader(headerBytes);
  // Asked before the headers are, since readHeader() also answers none after a failure, which
  // would then pass for a missing column.
  if (lines.failure()) return notRead(*lines.failure());
  auto index = headers ? std::find(headers->begin(), headers->end(), column) : std::vector<std::string>::iterator();
  // The test of headers must stay first: without them index is an empty iterator that may not be
  // compared.
  if (!headers || index == headers->end())
    return unexpected(IdforgeErrors::analysisError(
        IdforgeErrors::columnNotFound,
        fmt::format("Error when trying to read the column \"{}\" of file  \"{}\". The column could not be found.",
                    column, name)));
  std::size_t columnIndex = static_cast<std::size_t>(index - headers->begin());
  std::vector<std::string> values;
  std::unordered_set<std::string> seen;
  std::vector<std::string> fields;
  while (std::optional<std::string_view> line = lines.next()) {
    MaxQuantTableLines::splitAtTabs(*line, fields);
    // Rows too short for the column add nothing, so a position in values is not a row number.
    if (columnIndex >= fields.size()) continue;
    // The set takes its own copy of the text, and must do so before the move below empties the
    // field. The next split refills the vector anyway.
    if (distinct && !seen.insert(fields[columnIndex]).second) continue;
    values.push_back(std::move(fields[columnIndex]));
  }
  // The loop ends in the same way at the end of the file and on a failure; in the latter case the
  // values gathered so far are dropped.
  if (lines.failure()) return notRead(*lines.failure());
  return values;
}

}  // namespace tessivane
