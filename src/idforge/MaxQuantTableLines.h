// MaxQuantTableLines - the lines of a MaxQuant text table, streamed: a table is never held whole.
//
// Lines end at a line feed, a carriage return or both; empty lines and lines of nothing but blanks
// and tabs are passed over. Nothing else is taken from a line, so a row whose first fields are
// empty keeps them in their place. A byte-order mark at the start is dropped. Each line is answered
// as UTF-8: a line that is well-formed UTF-8 stays as it is, any other is read as Latin-1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

class MaxQuantTableLines {
public:
  // Longer lines end the reading with a failure.
  static constexpr std::size_t maximumLineBytes = std::size_t{16} << 20;
  // The header line is the first line of at least this many bytes ...
  static constexpr std::size_t shortestHeaderSearchLine = 10;
  // ... and gives column headers only when it has at least this many.
  static constexpr std::size_t shortestHeaderLine = 11;

  explicit MaxQuantTableLines(const std::filesystem::path& file);
  explicit MaxQuantTableLines(std::string_view text);
  ~MaxQuantTableLines();
  MaxQuantTableLines(MaxQuantTableLines&&) noexcept;
  MaxQuantTableLines& operator=(MaxQuantTableLines&&) noexcept;

  bool isOpen() const;

  // The next line, valid until the next call; none at the end, or with failure() set when the
  // stream could not be read or a line is too long.
  std::optional<std::string_view> next();
  const std::optional<std::string>& failure() const { return failure_; }
  // How many bytes of the input lie before the start of the line next() answered last.
  std::uint64_t offsetOfLastLine() const { return lastLineOffset_; }

  // The column headers: the fields of the header line, when it begins within the first
  // searchBytes bytes. Reads the lines up to it.
  std::optional<std::vector<std::string>> readHeader(std::uint64_t searchBytes);

  // The fields of a line between its tabs, empty ones included (also at the end).
  static void splitAtTabs(std::string_view line, std::vector<std::string>& fields);
  static std::vector<std::string> splitAtTabs(std::string_view line);

private:
  bool fill();

  std::unique_ptr<std::istream> stream_;
  std::string buffer_;
  std::size_t position_ = 0;
  std::uint64_t bufferOffset_ = 0;  // of buffer_[0] in the input
  std::uint64_t lastLineOffset_ = 0;
  bool ended_ = false;
  bool started_ = false;
  std::string decoded_;
  std::optional<std::string> failure_;
};

}  // namespace tessivane
