// XMLElementSearch - finds a tag that holds some strings in raw XML text.
#include "rawforge/XMLElementSearch.h"

#include <algorithm>

#include "platform/text/AsciiSearch.h"

namespace tessivane {
namespace {

constexpr std::size_t noOffset = std::string_view::npos;

std::size_t findForwards(std::string_view text, std::string_view needle, std::size_t from, bool caseInsensitive) {
  return caseInsensitive ? findIgnoringAsciiCase(text, needle, from) : text.find(needle, from);
}

// The last occurrence lying wholly before end.
std::size_t findBackwards(std::string_view text, std::string_view needle, std::size_t end, bool caseInsensitive) {
  if (caseInsensitive) return findLastIgnoringAsciiCase(text, needle, end);
  if (needle.size() > end) return noOffset;
  return text.rfind(needle, end - needle.size());
}

// The tag around an occurrence at match, or none when the occurrence lies between tags (a ">"
// closes the last "<" before it).
std::optional<TextRange> tagAround(std::string_view text, std::size_t match, std::size_t matchLength) {
  const std::size_t open = text.rfind('<', match);
  const std::size_t start = open == noOffset ? 0 : open;
  const std::size_t close = text.find('>', start);
  if (close != noOffset && close < match) return std::nullopt;
  // A ">" inside the occurrence itself does not end the tag before the occurrence does.
  const std::size_t closeAfter = close == noOffset || close >= match + matchLength ? close : text.find('>', match + matchLength);
  const std::size_t end = closeAfter == noOffset ? text.size() : closeAfter + 1;
  return TextRange{start, end - start};
}

bool holdsAll(std::string_view tag, std::span<const std::string_view> strings, bool caseInsensitive) {
  for (std::string_view string : strings.subspan(1)) {
    if (findForwards(tag, string, 0, caseInsensitive) == noOffset) return false;
  }
  return true;
}

}  // namespace

std::optional<TextRange> XMLElementSearch::elementRange(std::string_view text, std::size_t position,
                                                        std::span<const std::string_view> strings, Options options) {
  if (strings.empty()) return TextRange{position, 0};
  if (text.empty() || position > text.size()) return std::nullopt;
  const std::string_view first = strings.front();
  const bool backwards = options.direction == Direction::backwards;
  // Forwards the search starts at `position` and moves on; backwards it ends before `position` and
  // moves back. Every round passes the occurrence it looked at, so the loop ends.
  std::size_t bound = position;
  while (backwards ? bound > 0 : bound < text.size()) {
    const std::size_t match = backwards ? findBackwards(text, first, bound, options.caseInsensitive)
                                        : findForwards(text, first, bound, options.caseInsensitive);
    if (match == noOffset) return std::nullopt;
    const std::optional<TextRange> tag = tagAround(text, match, first.size());
    if (tag && holdsAll(text.substr(tag->location, tag->length), strings, options.caseInsensitive)) return tag;
    if (backwards) {
      bound = tag ? std::min(tag->location, match) : match;
    } else {
      bound = tag ? std::max(tag->end(), match + 1) : match + 1;
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> XMLElementSearch::attributeValue(std::string_view tag, std::string_view name,
                                                                 bool caseInsensitive) {
  std::size_t from = 0;
  while (true) {
    const std::size_t at = findForwards(tag, name, from, caseInsensitive);
    if (at == noOffset) return std::nullopt;
    from = at + 1;
    // The name must stand on its own: not the end of a longer name ("unitName" is not "Name").
    if (at > 0) {
      const char before = tag[at - 1];
      if (before != ' ' && before != '\t' && before != '\n' && before != '\r') continue;
    }
    std::size_t cursor = at + name.size();
    while (cursor < tag.size() && (tag[cursor] == ' ' || tag[cursor] == '\t' || tag[cursor] == '\n' || tag[cursor] == '\r'))
      ++cursor;
    if (cursor >= tag.size() || tag[cursor] != '=') continue;
    ++cursor;
    while (cursor < tag.size() && (tag[cursor] == ' ' || tag[cursor] == '\t' || tag[cursor] == '\n' || tag[cursor] == '\r'))
      ++cursor;
    if (cursor >= tag.size() || tag[cursor] != '"') continue;
    const std::size_t close = tag.find('"', cursor + 1);
    if (close == noOffset) return std::nullopt;
    return tag.substr(cursor + 1, close - cursor - 1);
  }
}

}  // namespace tessivane
