// CharacterStrings - operations on UTF-8 text that count characters, never bytes.
#include "foundations/CharacterStrings.h"

#include <algorithm>
#include <locale>
#include <optional>
#include <vector>

#include "platform/text/Utf8Text.h"

namespace tessivane {
namespace {

// Cuts UTF-8 text at the offsets where its characters start and builds results from whole slices
// between them. Counting, shortening and reversing share the offset list of characterStarts, which
// steps by utf8CharacterLength. Capitalising needs only the first character: it is decoded to a
// code point, mapped to upper case and encoded again. The one shared state is the locale, made on
// first use.
constexpr std::string_view ellipsis = "\u2026";

// The start of each character of text, and text.size() at the end.
std::vector<std::size_t> characterStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  starts.reserve(text.size() + 1);
  // The step is at least 1 even at a malformed byte, so the loop ends. "aé" (3 bytes) gives 0 and
  // 1, then the end offset 3.
  for (std::size_t at = 0; at < text.size(); at += utf8CharacterLength(text, at)) starts.push_back(at);
  starts.push_back(text.size());
  return starts;
}

// Relies on a slice cut by utf8CharacterLength, so the masks need only strip marker bits: C3 A9
// gives (0x03 << 6) | 0x29 = 0xE9.
char32_t decodedCharacter(std::string_view character) {
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(character[i])); };
  switch (character.size()) {
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    case 4: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    default: return byte(0);
  }
}

std::string encodedCharacter(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The system's Unicode case tables; none where the system has no UTF-8 locale.
const std::optional<std::locale>& unicodeLocale() {
  static const std::optional<std::locale> locale = []() -> std::optional<std::locale> {
    try {
      return std::locale("C.UTF-8");
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }();
  return locale;
}

char32_t upperCase(char32_t c) {
  // ASCII is mapped by arithmetic, so it works without the locale.
  if (c < 0x80) return (c >= U'a' && c <= U'z') ? c - U'a' + U'A' : c;
  const std::optional<std::locale>& locale = unicodeLocale();
  if (!locale) return c;
  const wchar_t upper = std::toupper(static_cast<wchar_t>(c), *locale);
  // A mapping outside the scalar values (which a well-formed table never gives) keeps the original.
  const auto mapped = static_cast<char32_t>(upper);
  return (mapped > 0x10FFFF || (mapped >= 0xD800 && mapped <= 0xDFFF)) ? c : mapped;
}

}  // namespace

std::size_t utf8CharacterLength(std::string_view text, std::size_t at) {
  const std::size_t length = wellFormedUtf8SequenceLength(text, at);
  return length == 0 ? 1 : length;
}

// The end offset is no character; empty text has only that entry and counts 0.
std::size_t characterCount(std::string_view text) { return characterStarts(text).size() - 1; }

std::string shortVersionWithLength(std::string_view text, std::size_t requestedLength) {
  // The length is unsigned, so 0 would wrap around in length - 1.
  const std::size_t length = std::max<std::size_t>(requestedLength, 1);
  const std::vector<std::size_t> starts = characterStarts(text);
  const std::size_t count = starts.size() - 1;
  if (count < length) return std::string(text);
  // Length 6 gives head 2 and tail 3: "abcdefgh" becomes "ab", the ellipsis and "fgh". The return
  // above ensures count >= length, which keeps both indexes in range.
  const std::size_t head = (length - 1) / 2;
  const std::size_t tail = length - 1 - head;
  std::string shortened(text.substr(0, starts[head]));
  shortened += ellipsis;
  shortened += text.substr(starts[count - tail]);
  return shortened;
}

std::string capitalizedFirstLetter(std::string_view text) {
  if (text.empty()) return std::string();
  const std::size_t firstLength = utf8CharacterLength(text, 0);
  const std::string_view first = text.substr(0, firstLength);
  // A byte that is no character stays as it is.
  std::string capitalized = firstLength == 1 && static_cast<unsigned char>(first[0]) >= 0x80
                                ? std::string(first)
                                : encodedCharacter(upperCase(decodedCharacter(first)));
  capitalized += text.substr(firstLength);
  return capitalized;
}

std::string reversedString(std::string_view text) {
  const std::vector<std::size_t> starts = characterStarts(text);
  std::string reversed;
  reversed.reserve(text.size());
  // Slices are taken last to first but copied whole, so the bytes inside a character keep their
  // order.
  for (std::size_t i = starts.size() - 1; i > 0; --i) reversed += text.substr(starts[i - 1], starts[i] - starts[i - 1]);
  return reversed;
}

}  // namespace tessivane
