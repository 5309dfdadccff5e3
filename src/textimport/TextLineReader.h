// TextLineReader - reads a table text line by line from a position, the way every text table
// analysis and import does.
//
// A read takes the characters from the position up to the next line end and succeeds only when it
// took at least one; the run of line ends after the line is then passed over, so that empty lines
// vanish. A read at the end of the text, or at a line end (only possible at the very start), fails.
// The text must outlive the reader; the lines answered are views into it. Not thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tessivane {

class TextLineReader {
public:
  explicit TextLineReader(std::string_view text, std::size_t position = 0) : text_(text), position_(position) {}

  // The next line, or nullopt (the position stays) when the read fails.
  std::optional<std::string_view> readLine();

  // Moves to the first letter (e and E included) at or after the position; to the end without one.
  // Answers whether one was found.
  bool moveToFirstLetter();
  // The same for the first digit or "-".
  bool moveToFirstNumberStart();
  // Passes over the rest of the line that holds the position and the line ends after it.
  void skipRestOfLine();

  std::size_t position() const { return position_; }
  void setPosition(std::size_t position) { position_ = position < text_.size() ? position : text_.size(); }
  bool atEnd() const { return position_ >= text_.size(); }

private:
  void skipLineEnds();

  std::string_view text_;
  std::size_t position_;
};

}  // namespace tessivane
