// MaxQuantTable - one table of a MaxQuant result folder.
#include "idforge/MaxQuantTable.h"

#include <algorithm>
#include <system_error>

#include "idforge/MaxQuantErrors.h"
#include "platform/text/AsciiSearch.h"

namespace tessivane {
namespace {

// Opens one table, keeps its headers and steps through its data rows. open() reads the header line
// and hands the same line reader over to the table, so the first nextRow() goes on with the line
// after the header. column() and columnMap() turn header texts into indexes, which field() applies
// to the current row. Each nextRow() that finds a line refills the one fields_ vector, so a
// pointer from field() must not be kept across it. Once nextRow() answers false, failure() tells a
// read error from the plain end.
std::string_view maxQuantWithoutOuterBlanks(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool maxQuantEqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // A hit at position 0 alone would be a prefix match; with equal lengths it means the whole texts
  // agree.
  return a.size() == b.size() && findIgnoringAsciiCase(a, b) == 0;
}

bool maxQuantHeaderMatches(std::string_view header, std::string_view wanted, MaxQuantTable::Match match) {
  switch (match) {
    case MaxQuantTable::Match::prefix:
      return findIgnoringAsciiCase(header, wanted) == 0;
    case MaxQuantTable::Match::name: {
      std::string_view trimmed = maxQuantWithoutOuterBlanks(header);
      // A header of nothing but blanks is turned down first, or it would match a blank wanted
      // text.
      return !trimmed.empty() && maxQuantEqualIgnoringAsciiCase(trimmed, maxQuantWithoutOuterBlanks(wanted));
    }
    case MaxQuantTable::Match::exact:
      return header == wanted;
  }
  return false;
}

}  // namespace

Expected<MaxQuantTable> MaxQuantTable::open(const std::optional<std::filesystem::path>& file) {
  if (!file) return unexpected(MaxQuantErrors::noFileForHeaders());
  std::string name = file->filename().string();
  std::error_code error;
  // The overload with an error code reports a failed lookup as false instead of throwing, and a
  // directory stops here too.
  if (!std::filesystem::is_regular_file(*file, error)) return unexpected(MaxQuantErrors::fileNotOpened(name));
  MaxQuantTableLines lines(*file);
  if (!lines.isOpen()) return unexpected(MaxQuantErrors::fileNotRead(name));
  std::optional<std::vector<std::string>> headers = lines.readHeader(headerBytes);
  // Must come before the test of headers: readHeader() answers none both for a failure and for a
  // table without header line.
  if (lines.failure()) {
    Error reason = Error::io(*lines.failure());
    return unexpected(MaxQuantErrors::tableNotRead(name, &reason));
  }
  if (!headers) return unexpected(MaxQuantErrors::headersNotRead(name));
  return MaxQuantTable(std::move(lines), std::move(*headers), std::move(name));
}

std::optional<std::size_t> MaxQuantTable::column(std::string_view wanted, Match match) const {
  for (std::size_t index = 0; index < headers_.size(); ++index)
    if (maxQuantHeaderMatches(headers_[index], wanted, match)) return index;
  return std::nullopt;
}

std::vector<MaxQuantTable::MappedColumn> MaxQuantTable::columnMap(const std::vector<Column>& columns) const {
  std::vector<MappedColumn> map;
  for (const Column& wanted : columns) {
    bool mapped =
        std::any_of(map.begin(), map.end(), [&](const MappedColumn& c) { return c.attribute == wanted.attribute; });
    // Several wanted columns may share an attribute. The first one present in the table wins; one
    // that is absent leaves no entry, so the next is tried as a fallback.
    if (mapped) continue;
    if (std::optional<std::size_t> index = column(wanted.header, wanted.match))
      map.push_back({wanted.attribute, *index, wanted.list});
  }
  return map;
}

bool MaxQuantTable::nextRow() {
  std::optional<std::string_view> line = lines_.next();
  if (!line) return false;
  MaxQuantTableLines::splitAtTabs(*line, fields_);
  return true;
}

const std::string* MaxQuantTable::field(std::optional<std::size_t> column) const {
  // A row may have fewer fields than the header line, so an index from column() can lie beyond its
  // end.
  if (!column || *column >= fields_.size()) return nullptr;
  return &fields_[*column];
}

std::optional<Error> MaxQuantTable::failure() const {
  if (!lines_.failure()) return std::nullopt;
  Error reason = Error::io(*lines_.failure());
  return MaxQuantErrors::tableNotRead(fileName_, &reason);
}

}  // namespace tessivane
