// XMLElementSearch - finds, in the raw text of an XML file, the first tag ("<" to the next ">")
// that holds every one of some strings, without parsing the text. The import operations of the XML
// formats use it to find a spectrum of interest in a chunk and a value in the text after a slice.
//
// The search never runs away: every round moves past the occurrence it looked at, so it ends on
// any text, well-formed or not. Callable from any thread.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

namespace tessivane {

struct TextRange {
  std::size_t location = 0;
  std::size_t length = 0;
  std::size_t end() const { return location + length; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

class XMLElementSearch {
public:
  enum class Direction { forwards, backwards };
  struct Options {
    bool caseInsensitive = true;
    Direction direction = Direction::forwards;
  };

  // The first tag (forwards: from position to the end; backwards: the last one before position)
  // in which the first string occurs and every other string occurs too. A tag is the text from the
  // last "<" at or before the occurrence to the first ">" after it (the start or the end of the text
  // when there is none); an occurrence after a ">" that closes its "<" lies between tags and is
  // passed over. No strings: an empty range at position. Empty text or no such tag: none.
  static std::optional<TextRange> elementRange(std::string_view text, std::size_t position,
                                               std::span<const std::string_view> strings, Options options);
  static std::optional<TextRange> elementRange(std::string_view text, std::size_t position,
                                               std::initializer_list<std::string_view> strings, Options options) {
    return elementRange(text, position, std::span<const std::string_view>(strings.begin(), strings.size()), options);
  }

  // The text between the double quotes of the attribute name="..." inside a tag; none when the tag
  // has no such attribute or its value is not closed. The name is matched as the search options say.
  static std::optional<std::string_view> attributeValue(std::string_view tag, std::string_view name,
                                                        bool caseInsensitive = true);
};

}  // namespace tessivane
