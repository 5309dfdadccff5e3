// PreviewText - the text of a portion of a file, one character per byte, long lines cut.
#include "tessivane/windows/import/rules/PreviewText.h"

#include <algorithm>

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
    : bytes_(bytes), length_(bytes.size()) {
  lineLimit = std::max<std::size_t>(lineLimit, 1);
  std::size_t lineStart = 0;
  while (lineStart < bytes.size()) {
    // The end of the line: the index of its terminator, or the end of the bytes.
    const auto* begin = bytes.data() + lineStart;
    const auto* stop = std::find_if(begin, bytes.data() + bytes.size(),
                                    [](std::uint8_t byte) { return byte == lineFeed || byte == carriageReturn; });
    std::size_t lineEnd = static_cast<std::size_t>(stop - bytes.data());
    // A carriage return before a line feed belongs to the line and shows as a blank.
    while (lineEnd < bytes.size() && !endsLine(bytes, lineEnd)) {
      stop = std::find_if(bytes.data() + lineEnd + 1, bytes.data() + bytes.size(),
                          [](std::uint8_t byte) { return byte == lineFeed || byte == carriageReturn; });
      lineEnd = static_cast<std::size_t>(stop - bytes.data());
    }
    // The line's content ends before a carriage return that precedes its line feed.
    std::size_t contentEnd = lineEnd;
    if (lineEnd < bytes.size() && lineEnd > lineStart && bytes[lineEnd - 1] == carriageReturn) --contentEnd;
    if (contentEnd - lineStart > lineLimit) {
      cuts_.push_back(Cut{lineStart + lineLimit, contentEnd});
      length_ -= contentEnd - (lineStart + lineLimit);
      length_ += 1;
    }
    lineStart = lineEnd + 1;
  }
}

void PreviewText::writeCharacters(char16_t* characters) const {
  std::size_t out = 0;
  std::size_t index = 0;
  auto nextCut = cuts_.begin();
  const std::size_t count = bytes_.size();
  while (index < count) {
    const std::size_t stretchEnd = nextCut != cuts_.end() ? nextCut->firstDropped : count;
    for (; index < stretchEnd; ++index) {
      const std::uint8_t byte = bytes_[index];
      char16_t character = byte;
      if (byte == 0 || byte > 127) {
        character = replacementCharacter;
      } else if (byte == carriageReturn) {
        character = index + 1 < count && bytes_[index + 1] == lineFeed ? u' ' : u'\n';
      }
      characters[out++] = character;
    }
    if (nextCut != cuts_.end()) {
      characters[out++] = cutMarker;
      index = nextCut->resumeAt;
      ++nextCut;
    }
  }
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
