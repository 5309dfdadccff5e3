// MaxQuantTextFile - the header and the columns of a MaxQuant text table.
#include "idforge/MaxQuantTextFile.h"

#include <algorithm>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <unordered_set>

#include "idforge/IdforgeErrors.h"
#include "platform/io/FileByteRange.h"
#include "platform/text/AsciiSearch.h"

namespace tessivane {
namespace {

constexpr std::size_t shortestHeaderSearchLine = 10;
constexpr std::size_t shortestHeaderLine = 11;
constexpr std::size_t tableReadBytes = std::size_t{1} << 20;

bool isLineBreak(char character) { return character == '\n' || character == '\r'; }

std::string_view withoutLeadingBlanks(std::string_view line) {
  std::size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view whiteSpace = " \t\r\n\v\f";
  std::size_t first = text.find_first_not_of(whiteSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(whiteSpace) - first + 1);
}

std::vector<std::string> splitAtTabs(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    std::size_t tab = line.find('\t', start);
    fields.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// The lines of a file, as the table rules take them, streamed in pieces.
class TableLines {
public:
  explicit TableLines(const std::filesystem::path& file) : stream_(file, std::ios::binary) {}
  bool isOpen() const { return stream_.is_open(); }

  // The next line (without its leading blanks, possibly empty after them); none at the end, or
  // with failed_ set on a read error or a line too long.
  std::optional<std::string> next() {
    while (true) {
      std::size_t start = position_;
      while (start < buffer_.size() && isLineBreak(buffer_[start])) ++start;
      std::size_t end = start;
      while (end < buffer_.size() && !isLineBreak(buffer_[end])) ++end;
      if (end < buffer_.size() || (ended_ && start < buffer_.size())) {
        position_ = end;
        return std::string(withoutLeadingBlanks(std::string_view(buffer_).substr(start, end - start)));
      }
      if (ended_) return std::nullopt;
      buffer_.erase(0, start);
      position_ = 0;
      if (buffer_.size() > MaxQuantTextFile::maximumLineBytes) {
        failure_ = "a line is longer than the reader takes";
        return std::nullopt;
      }
      if (!fill()) return std::nullopt;
    }
  }

  const std::optional<std::string>& failure() const { return failure_; }

private:
  bool fill() {
    std::size_t had = buffer_.size();
    buffer_.resize(had + tableReadBytes);
    stream_.read(buffer_.data() + had, static_cast<std::streamsize>(tableReadBytes));
    buffer_.resize(had + static_cast<std::size_t>(stream_.gcount()));
    if (stream_.bad()) {
      failure_ = std::strerror(errno);
      return false;
    }
    if (stream_.eof()) ended_ = true;
    return true;
  }

  std::ifstream stream_;
  std::string buffer_;
  std::size_t position_ = 0;
  bool ended_ = false;
  std::optional<std::string> failure_;
};

std::string fileNameOf(const std::filesystem::path& file) { return file.filename().string(); }

std::optional<std::vector<std::string>> headerFromLines(TableLines& lines) {
  while (std::optional<std::string> line = lines.next()) {
    if (line->size() < shortestHeaderSearchLine) continue;
    if (line->size() < shortestHeaderLine) return std::nullopt;
    return splitAtTabs(*line);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> MaxQuantTextFile::headerOf(std::string_view text) {
  std::size_t position = 0;
  while (position < text.size()) {
    while (position < text.size() && isLineBreak(text[position])) ++position;
    std::size_t end = position;
    while (end < text.size() && !isLineBreak(text[end])) ++end;
    std::string_view line = withoutLeadingBlanks(text.substr(position, end - position));
    position = end;
    if (line.size() < shortestHeaderSearchLine) continue;
    if (line.size() < shortestHeaderLine) return std::nullopt;
    return splitAtTabs(line);
  }
  return std::nullopt;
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
    std::string_view prefix = trimmed(wanted);
    bool present = std::any_of(headers->begin(), headers->end(), [&](const std::string& header) {
      return !header.empty() && trimmed(header).size() == header.size() &&
             findIgnoringAsciiCase(header, prefix) == 0;
    });
    if (present && std::find(found.begin(), found.end(), wanted) == found.end()) found.push_back(wanted);
  }
  return found;
}

Expected<std::vector<std::string>> MaxQuantTextFile::valuesFromFileForColumnHeader(const std::filesystem::path& file,
                                                                                  std::string_view column,
                                                                                  bool distinct) {
  std::string name = fileNameOf(file);
  TableLines lines(file);
  if (!lines.isOpen())
    return unexpected(IdforgeErrors::analysisError(Error::io(std::strerror(errno)), IdforgeErrors::fileNotReadable,
                                                   fmt::format("Error when trying to read \"{}\".", name)));
  auto notRead = [&](const std::string& reason) {
    return unexpected(IdforgeErrors::analysisError(
        Error::io(reason), IdforgeErrors::columnNotReadable,
        fmt::format("Error when trying to read the column \"{}\" of file  \"{}\".", column, name)));
  };
  std::optional<std::vector<std::string>> headers = headerFromLines(lines);
  if (lines.failure()) return notRead(*lines.failure());
  auto index = headers ? std::find(headers->begin(), headers->end(), column) : std::vector<std::string>::iterator();
  if (!headers || index == headers->end())
    return unexpected(IdforgeErrors::analysisError(
        IdforgeErrors::columnNotFound,
        fmt::format("Error when trying to read the column \"{}\" of file  \"{}\". The column could not be found.",
                    column, name)));
  std::size_t columnIndex = static_cast<std::size_t>(index - headers->begin());
  std::vector<std::string> values;
  std::unordered_set<std::string> seen;
  while (std::optional<std::string> line = lines.next()) {
    std::vector<std::string> fields = splitAtTabs(*line);
    if (columnIndex >= fields.size()) continue;
    if (distinct && !seen.insert(fields[columnIndex]).second) continue;
    values.push_back(std::move(fields[columnIndex]));
  }
  if (lines.failure()) return notRead(*lines.failure());
  return values;
}

}  // namespace tessivane
