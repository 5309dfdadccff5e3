// PreviewText - the text an import window shows for a portion of a file's bytes: one character per
// byte, so that byte ranges of the file (where its type mark stands, say) are ranges of the text.
//
// Bytes of 7-bit ASCII stand for themselves, except NUL; NUL and bytes above 127 are shown as
// U+FFFD. A line feed ends a line; a carriage return ends one too unless a line feed follows, and
// then shows as a blank. Lines are not wrapped: a line longer than the line limit is cut at its
// tail, where one U+2026 stands for the bytes left out, so that a file of one long line (the binary
// arrays of mzML) stays cheap to lay out. Byte ranges inside a cut tail map to the U+2026.
//
// The lines are indexed once, so that a view can write the characters of the lines it shows and
// nothing else. Bytes beyond 4 GiB are not shown (a portion is far smaller).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tessivane {

struct PreviewTextRange {
  std::size_t location = 0;
  std::size_t length = 0;
  friend bool operator==(const PreviewTextRange&, const PreviewTextRange&) = default;
};

// One line of the text: the bytes [start, end) before its terminator. The bytes [start, shownEnd)
// are shown; a cut line shows one U+2026 after them and then the bytes [resumeAt, end) (a carriage
// return before the line feed, shown as a blank).
struct PreviewLine {
  std::size_t start = 0;
  std::size_t shownEnd = 0;
  std::size_t resumeAt = 0;
  std::size_t end = 0;

  bool isCut() const { return resumeAt > shownEnd; }
  // Characters of the line, without its terminator.
  std::size_t length() const { return (shownEnd - start) + (isCut() ? 1 : 0) + (end - resumeAt); }
};

class PreviewText {
public:
  static constexpr std::size_t defaultLineLimit = 4'000;
  static constexpr char16_t replacementCharacter = u'\uFFFD';
  static constexpr char16_t cutMarker = u'\u2026';

  // The layout of bytes, which the caller keeps alive while it writes the text.
  explicit PreviewText(std::span<const std::uint8_t> bytes, std::size_t lineLimit = defaultLineLimit);

  // Characters of the text: one per byte shown, one per cut.
  std::size_t length() const { return length_; }
  // Writes the length() characters to characters.
  void writeCharacters(char16_t* characters) const;

  // The text range of the bytes [location, location + length) of the portion, or none when they
  // do not lie inside the bytes shown (an empty range never lies inside).
  std::optional<PreviewTextRange> textRangeOfBytes(std::uint64_t location, std::uint64_t length) const;
  // Lines cut at their tail.
  std::size_t cutCount() const { return cuts_.size(); }

  // Lines of the text: one more than the line terminators.
  std::size_t lineCount() const { return lineStarts_.size(); }
  // Requires index < lineCount().
  PreviewLine line(std::size_t index) const;
  // Writes the line's length() characters to characters.
  void writeLineCharacters(const PreviewLine& line, char16_t* characters) const;
  // The text position of the line's first character.
  std::size_t textPositionOfLine(const PreviewLine& line) const { return textPosition(line.start); }
  // The line holding the text position (the last line for positions past the text).
  std::size_t lineOfTextPosition(std::size_t position) const;
  // The line with the most characters (the first of them).
  std::size_t longestLine() const { return longestLine_; }

private:
  // The bytes [firstDropped, resumeAt) of a long line are left out.
  struct Cut {
    std::size_t firstDropped = 0;
    std::size_t resumeAt = 0;
  };

  std::size_t textPosition(std::size_t byteOffset) const;
  char16_t characterAt(std::size_t index) const;

  std::span<const std::uint8_t> bytes_;
  std::vector<Cut> cuts_;
  std::vector<std::uint32_t> lineStarts_;  // the first byte of each line
  std::size_t lineLimit_ = defaultLineLimit;
  std::size_t longestLine_ = 0;
  std::size_t length_ = 0;
};

}  // namespace tessivane
