// TextLineReader - reads a table text line by line.
#include "textimport/TextLineReader.h"

#include "textimport/TextTableText.h"

namespace tessivane {

// Walks a single position through the text; the reads and moves here only advance it, and stop at
// the text's end. After a move to a letter or number start the position may lie within a line, and
// a read then answers just the rest of that line.
std::optional<std::string_view> TextLineReader::readLine() {
  std::size_t end = position_;
  while (end < text_.size() && !isTableLineEnd(text_[end])) ++end;
  if (end == position_) return std::nullopt;
  std::string_view line = text_.substr(position_, end - position_);
  position_ = end;
  // From "a\n\nb" the first read takes "a" and passes both line ends, the second takes "b", and
  // the third fails.
  skipLineEnds();
  return line;
}

bool TextLineReader::moveToFirstLetter() {
  while (position_ < text_.size() && !isTableLetter(text_[position_])) ++position_;
  return position_ < text_.size();
}

bool TextLineReader::moveToFirstNumberStart() {
  while (position_ < text_.size() && !isNumberStart(text_[position_])) ++position_;
  return position_ < text_.size();
}

void TextLineReader::skipRestOfLine() {
  while (position_ < text_.size() && !isTableLineEnd(text_[position_])) ++position_;
  skipLineEnds();
}

void TextLineReader::skipLineEnds() {
  while (position_ < text_.size() && isTableLineEnd(text_[position_])) ++position_;
}

}  // namespace tessivane
