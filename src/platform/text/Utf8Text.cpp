// Utf8Text - checks of UTF-8 text.
#include "platform/text/Utf8Text.h"

#include <cstdint>
#include <cstring>

namespace tessivane {
namespace {

// The bytes a well-formed sequence with this lead byte takes, and the range its second byte must lie
// in (which rules out overlong forms, surrogates and code points beyond U+10FFFF); length 0 for a
// byte that leads no sequence.
struct Utf8LeadForm {
  std::size_t length = 0;
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
};

Utf8LeadForm utf8LeadForm(unsigned char lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {};
}

bool isUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Skips eight bytes at a time while they are all ASCII: documents are mostly ASCII.
std::size_t endOfAsciiRun(std::string_view text, std::size_t at) {
  constexpr std::uint64_t highBits = 0x8080808080808080ULL;
  while (text.size() - at >= sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    if ((word & highBits) != 0) break;
    at += sizeof word;
  }
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  return at;
}

}  // namespace

std::size_t wellFormedUtf8SequenceLength(std::string_view text, std::size_t at) {
  const Utf8LeadForm form = utf8LeadForm(static_cast<unsigned char>(text[at]));
  if (form.length <= 1) return form.length;
  if (text.size() - at < form.length) return 0;
  const auto second = static_cast<unsigned char>(text[at + 1]);
  if (second < form.secondLow || second > form.secondHigh) return 0;
  for (std::size_t i = 2; i < form.length; ++i)
    if (!isUtf8Continuation(static_cast<unsigned char>(text[at + i]))) return 0;
  return form.length;
}

std::optional<std::size_t> firstMalformedUtf8Offset(std::string_view text) {
  std::size_t at = 0;
  while ((at = endOfAsciiRun(text, at)) < text.size()) {
    const std::size_t length = wellFormedUtf8SequenceLength(text, at);
    if (length == 0) return at;
    at += length;
  }
  return std::nullopt;
}

bool isWellFormedUtf8(std::string_view text) { return !firstMalformedUtf8Offset(text).has_value(); }

}  // namespace tessivane

namespace tessivane {

std::string utf8FromLatin1(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size() + text.size() / 8);
  for (char character : text) {
    auto byte = static_cast<unsigned char>(character);
    if (byte < 0x80) {
      utf8.push_back(character);
      continue;
    }
    utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
    utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
  }
  return utf8;
}

}  // namespace tessivane
