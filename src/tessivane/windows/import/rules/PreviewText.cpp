// PreviewText - the text of a portion of a file, one character per byte, long lines cut.
#include "tessivane/windows/import/rules/PreviewText.h"

#include <algorithm>
#include <limits>

namespace tessivane {
namespace {

constexpr std::uint8_t lineFeed = '\n';
constexpr std::uint8_t carriageReturn = '\r';

// Whether the byte at index ends a line: a line feed, or a carriage return without one after it.
bool endsLine(std::span<const std::uint8_t> bytes, std::size_t index) {
  const std::uint8_t byte = bytes[index];
  if (byte == lineFeed) return true;
  return byte == carriageReturn && (index + 1 == bytes.size() || bytes[index + 1] != lineFeed);
}

}  // namespace

PreviewText::PreviewText(std::span<const std::uint8_t> bytes, std::size_t lineLimit)
    : bytes_(bytes.first(std::min<std::size_t>(bytes.size(), std::numeric_limits<std::uint32_t>::max()))),
      lineLimit_(std::max<std::size_t>(lineLimit, 1)),
      length_(bytes_.size()) {
  const std::size_t count = bytes_.size();
  std::size_t lineStart = 0;
  std::size_t longestLength = 0;
  lineStarts_.push_back(0);
  for (std::size_t index = 0; index <= count; ++index) {
    if (index < count) {
      const std::uint8_t byte = bytes_[index];
      if ((byte != lineFeed && byte != carriageReturn) || !endsLine(bytes_, index)) continue;
    }
    // The line [lineStart, index); a carriage return before its line feed belongs to it and shows
    // as a blank, behind a cut.
    std::size_t contentEnd = index;
    if (index < count && index > lineStart && bytes_[index - 1] == carriageReturn) --contentEnd;
    std::size_t lineLength = index - lineStart;
    if (contentEnd - lineStart > lineLimit_) {
      cuts_.push_back(Cut{lineStart + lineLimit_, contentEnd});
      length_ -= contentEnd - (lineStart + lineLimit_) - 1;
      lineLength = lineLimit_ + 1 + (index - contentEnd);
    }
    if (lineLength > longestLength) {
      longestLength = lineLength;
      longestLine_ = lineStarts_.size() - 1;
    }
    if (index < count) {
      lineStart = index + 1;
      lineStarts_.push_back(static_cast<std::uint32_t>(lineStart));
    }
  }
}

char16_t PreviewText::characterAt(std::size_t index) const {
  const std::uint8_t byte = bytes_[index];
  if (byte == 0 || byte > 127) return replacementCharacter;
  if (byte == carriageReturn) return index + 1 < bytes_.size() && bytes_[index + 1] == lineFeed ? u' ' : u'\n';
  return byte;
}

void PreviewText::writeCharacters(char16_t* characters) const {
  std::size_t out = 0;
  std::size_t index = 0;
  auto nextCut = cuts_.begin();
  const std::size_t count = bytes_.size();
  while (index < count) {
    const std::size_t stretchEnd = nextCut != cuts_.end() ? nextCut->firstDropped : count;
    for (; index < stretchEnd; ++index) characters[out++] = characterAt(index);
    if (nextCut != cuts_.end()) {
      characters[out++] = cutMarker;
      index = nextCut->resumeAt;
      ++nextCut;
    }
  }
}

PreviewLine PreviewText::line(std::size_t index) const {
  PreviewLine line;
  line.start = lineStarts_.at(index);
  line.end = index + 1 < lineStarts_.size() ? lineStarts_[index + 1] - 1 : bytes_.size();
  std::size_t contentEnd = line.end;
  if (line.end < bytes_.size() && line.end > line.start && bytes_[line.end - 1] == carriageReturn) --contentEnd;
  if (contentEnd - line.start > lineLimit_) {
    line.shownEnd = line.start + lineLimit_;
    line.resumeAt = contentEnd;
  } else {
    line.shownEnd = line.end;
    line.resumeAt = line.end;
  }
  return line;
}

void PreviewText::writeLineCharacters(const PreviewLine& line, char16_t* characters) const {
  std::size_t out = 0;
  for (std::size_t index = line.start; index < line.shownEnd; ++index) characters[out++] = characterAt(index);
  if (line.isCut()) characters[out++] = cutMarker;
  for (std::size_t index = line.resumeAt; index < line.end; ++index) characters[out++] = characterAt(index);
}

std::size_t PreviewText::lineOfTextPosition(std::size_t position) const {
  // Lines start in ascending text positions: the last line starting at or before position.
  std::size_t low = 0;
  std::size_t high = lineStarts_.size();
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    if (textPosition(lineStarts_[middle]) <= position) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return low;
}

// The text position of the byte at byteOffset; a byte inside a cut tail stands at its marker.
std::size_t PreviewText::textPosition(std::size_t byteOffset) const {
  std::size_t removed = 0;  // bytes dropped before, less one marker for each cut
  for (const Cut& cut : cuts_) {
    if (byteOffset < cut.firstDropped) break;
    if (byteOffset < cut.resumeAt) return cut.firstDropped - removed;
    removed += cut.resumeAt - cut.firstDropped - 1;
  }
  return byteOffset - removed;
}

std::optional<PreviewTextRange> PreviewText::textRangeOfBytes(std::uint64_t location, std::uint64_t length) const {
  if (length == 0 || location >= bytes_.size() || length > bytes_.size() - location) return std::nullopt;
  const std::size_t first = textPosition(static_cast<std::size_t>(location));
  const std::size_t last = textPosition(static_cast<std::size_t>(location + length - 1));
  return PreviewTextRange{first, last + 1 - first};
}

}  // namespace tessivane
