// Tests of the preview's text: one character per byte, long lines cut at their tail, byte ranges
// mapped to the text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tessivane/windows/import/rules/PreviewText.h"

namespace tessivane {
namespace {

// The span points into the memory of the text and copies nothing, so the text must outlive each
// use of the span. The tests therefore keep their bytes in a named string next to the preview.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The buffer is sized by length() and filled with question marks, so a position that
// writeCharacters() left out shows up in the comparison. A length() that is too small would let it
// write past the buffer.
std::u16string textOf(const PreviewText& preview) {
  std::u16string text(preview.length(), u'?');
  preview.writeCharacters(text.data());
  return text;
}

TEST(PreviewText, ShowsEachByteAsOneCharacter) {
  // The NUL is appended as a single character, because a string built from a literal would end at
  // it. The two bytes of the UTF-8 "é" follow, so that each of them is seen to become a
  // replacement character of its own.
  const std::string bytes = std::string("mz\tint\r\n1.5 2\rx") + '\0' + "\xC3\xA9" + "\x7F";
  const PreviewText preview(bytesOf(bytes));
  // Without a cut, byte positions and text positions are equal. That is why the carriage return
  // before a line feed is shown as a space and not dropped: dropping it would shift all that
  // follows by one.
  EXPECT_EQ(preview.length(), bytes.size());
  EXPECT_EQ(textOf(preview), u"mz\tint \n1.5 2\nx\uFFFD\uFFFD\uFFFD\x7F")
      << "NUL and bytes above 127 are replaced; a lone carriage return ends a line";
  EXPECT_EQ(preview.cutCount(), 0u);
  EXPECT_EQ(preview.textRangeOfBytes(3, 3), (PreviewTextRange{3, 3}));
  EXPECT_EQ(preview.textRangeOfBytes(bytes.size() - 1, 1), (PreviewTextRange{bytes.size() - 1, 1}));
  EXPECT_EQ(preview.textRangeOfBytes(bytes.size() - 1, 2), std::nullopt) << "past the bytes shown";
  // A range of no bytes has no place in the text, even when its position is valid.
  EXPECT_EQ(preview.textRangeOfBytes(0, 0), std::nullopt);
  EXPECT_EQ(PreviewText(bytesOf("")).length(), 0u);
}

TEST(PreviewText, CutsLongLinesAtTheirTail) {
  // A short line, a line of 25 bytes cut after 10, a line of exactly 10 bytes and an unended long
  // line.
  const std::string bytes = "head\n" + std::string(25, 'a') + "\n" + std::string(10, 'b') + "\r\n" +
                            std::string(12, 'c');
  // The limit counts the bytes of a line without its terminator: the line of ten b and a carriage
  // return is not cut, though it shows 11 characters. The 55 bytes become 40 characters.
  const PreviewText preview(bytesOf(bytes), 10);
  const std::u16string expected = u"head\n" + std::u16string(10, u'a') + u"\u2026\n" +
                                  std::u16string(10, u'b') + u" \n" + std::u16string(10, u'c') + u"\u2026";
  EXPECT_EQ(textOf(preview), expected);
  EXPECT_EQ(preview.length(), expected.size());
  EXPECT_EQ(preview.cutCount(), 2u);

  EXPECT_EQ(preview.textRangeOfBytes(0, 4), (PreviewTextRange{0, 4})) << "before any cut";
  EXPECT_EQ(preview.textRangeOfBytes(5, 10), (PreviewTextRange{5, 10})) << "the head of the cut line";
  // The cut line starts at byte 5, so its head is bytes 5 to 14 and its tail begins at 15. Of the
  // ten bytes from 12 on, three are in the head and the rest share the marker at position 15,
  // which makes four characters.
  EXPECT_EQ(preview.textRangeOfBytes(12, 10), (PreviewTextRange{12, 4})) << "into the tail: up to its marker";
  EXPECT_EQ(preview.textRangeOfBytes(20, 3), (PreviewTextRange{15, 1})) << "inside the tail: the marker";
  // The tail of 15 bytes is replaced by one marker, so each later position moves back by 14: byte
  // 31, the first b, is character 17.
  EXPECT_EQ(preview.textRangeOfBytes(31, 10), (PreviewTextRange{17, 10})) << "after the cut, shifted back by 14";
  // The last byte lies in the tail of a line without terminator, so it leads to that line's
  // marker, the last character of the text.
  EXPECT_EQ(preview.textRangeOfBytes(bytes.size() - 1, 1), (PreviewTextRange{expected.size() - 1, 1}));
}

// Writes one line by itself, by way of its PreviewLine. As in textOf(), the question marks reveal
// a character that was counted in length() but not written.
std::u16string lineTextOf(const PreviewText& preview, std::size_t index) {
  const PreviewLine line = preview.line(index);
  std::u16string text(line.length(), u'?');
  preview.writeLineCharacters(line, text.data());
  return text;
}

TEST(PreviewText, IndexesItsLinesOnce) {
  // The lines of the cut example, each written alone, make up the whole text between terminators.
  const std::string bytes = "head\n" + std::string(25, 'a') + "\n" + std::string(10, 'b') + "\r\n" +
                            std::string(12, 'c') + "\rend\n";
  const PreviewText preview(bytesOf(bytes), 10);
  // The lone carriage return ends the line of c, and the final line feed opens an empty sixth
  // line. The count is asserted because the checks below use the indexes up to 5.
  ASSERT_EQ(preview.lineCount(), 6u) << "an ended last line is followed by an empty one";
  EXPECT_EQ(lineTextOf(preview, 0), u"head");
  EXPECT_EQ(lineTextOf(preview, 1), std::u16string(10, u'a') + u"\u2026");
  EXPECT_EQ(lineTextOf(preview, 2), std::u16string(10, u'b') + u" ") << "the carriage return before a line feed";
  EXPECT_EQ(lineTextOf(preview, 3), std::u16string(10, u'c') + u"\u2026");
  EXPECT_EQ(lineTextOf(preview, 4), u"end");
  EXPECT_EQ(lineTextOf(preview, 5), u"");
  EXPECT_EQ(preview.longestLine(), 1u) << "the first of the lines of 11 characters";

  const std::u16string text = textOf(preview);
  // Writing a line alone and cutting it out of the whole text must give the same characters, and
  // the position of each line must lead back to its index. The position just behind its characters
  // is still its own, so a click on a line end does not jump to the next line.
  for (std::size_t index = 0; index < preview.lineCount(); ++index) {
    const PreviewLine line = preview.line(index);
    const std::size_t position = preview.textPositionOfLine(line);
    EXPECT_EQ(text.substr(position, line.length()), lineTextOf(preview, index)) << "line " << index;
    EXPECT_EQ(preview.lineOfTextPosition(position), index);
    EXPECT_EQ(preview.lineOfTextPosition(position + line.length()), index) << "its terminator";
  }
  // A position beyond the text gives the last line instead of an index outside the lines.
  EXPECT_EQ(preview.lineOfTextPosition(text.size() + 10), 5u);

  const PreviewText empty(bytesOf(""));
  ASSERT_EQ(empty.lineCount(), 1u);
  EXPECT_EQ(empty.line(0).length(), 0u);
}

}  // namespace
}  // namespace tessivane
