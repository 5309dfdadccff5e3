// Base64 - the standard alphabet with padding (RFC 4648).
#include "platform/core/Base64.h"

#include <array>

#include <fmt/core.h>

namespace tessivane {
namespace {

// Converts bytes to Base64 text and back. Encoding packs three bytes into a 24-bit group and looks
// up four symbols of six bits, on a presized path for unbroken text and an appending path for text
// with line breaks. Decoding inverts the alphabet through a table built at compile time; a fast
// loop takes whole groups, and a step for single characters deals with whitespace, skipped
// characters and padding.
constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives each byte its position in the alphabet, or -1 when it has none. The entries are signed so
// that decodeBase64 can test four of them with one comparison.
constexpr std::array<std::int8_t, 256> decodingTable() {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

constexpr std::size_t lineLength = 76;

std::size_t encodedLength(std::size_t byteCount, Base64Lines lines) {
  // Rounds up to whole groups, padding included: 4 bytes give 8 symbols.
  std::size_t symbols = (byteCount + 2) / 3 * 4;
  if (lines == Base64Lines::unbroken || symbols == 0) return symbols;
  // The last line gets no break: 76 symbols need none, while 80 need one and give 82. Zero symbols
  // returned above, where symbols - 1 would wrap.
  return symbols + (symbols - 1) / lineLength * 2;
}

// Writes the symbols straight into a text of the final length: the common case, and a hot one for
// large buffers.
std::string encodeUnbrokenBase64(std::span<const std::uint8_t> bytes) {
  // Filled with '=' so that the tail writes just the real symbols: one leftover byte leaves two
  // '=' standing, two leave one.
  std::string text(encodedLength(bytes.size(), Base64Lines::unbroken), '=');
  char* out = text.data();
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3, out += 4) {
    const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out[0] = alphabet[(group >> 18) & 63];
    out[1] = alphabet[(group >> 12) & 63];
    out[2] = alphabet[(group >> 6) & 63];
    out[3] = alphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // A single leftover byte fills the top 8 of the 24 bits, so two symbols carry it, the second
    // ending in four zero bits.
    std::uint32_t group = bytes[i] << 16;
    if (rest == 2) group |= bytes[i + 1] << 8;
    out[0] = alphabet[(group >> 18) & 63];
    out[1] = alphabet[(group >> 12) & 63];
    if (rest == 2) out[2] = alphabet[(group >> 6) & 63];
  }
  return text;
}

}  // namespace

std::string encodeBase64(std::span<const std::uint8_t> bytes, Base64Lines lines) {
  if (lines == Base64Lines::unbroken) return encodeUnbrokenBase64(bytes);
  std::string text;
  text.reserve(encodedLength(bytes.size(), lines));
  const bool breakLines = lines == Base64Lines::crlfEvery76;
  std::size_t lineUsed = 0;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The break goes in before the next group, not after a full line, so the text never ends in CR
    // LF. 76 is a multiple of 4, so a line fills exactly at the end of a group.
    if (breakLines && lineUsed == lineLength) {
      text += "\r\n";
      lineUsed = 0;
    }
    lineUsed += 4;
    std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    text += alphabet[(group >> 18) & 63];
    text += alphabet[(group >> 12) & 63];
    text += alphabet[(group >> 6) & 63];
    text += alphabet[group & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    if (breakLines && lineUsed == lineLength) text += "\r\n";
    std::uint32_t group = bytes[i] << 16;
    if (rest == 2) group |= bytes[i + 1] << 8;
    text += alphabet[(group >> 18) & 63];
    text += alphabet[(group >> 12) & 63];
    // A lone byte 0x4D ends up as "TQ==".
    text += rest == 2 ? alphabet[(group >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

// Gathers six bits per symbol in group and stores its bytes when the fourth symbol arrives.
// Padding counts as a symbol of zero bits, which keeps the real bits at the top of the group.
Expected<Data> decodeBase64(std::string_view text, Base64Decoding decoding) {
  const bool skipUnknown = decoding == Base64Decoding::ignoreUnknownCharacters;
  static constexpr std::array<std::int8_t, 256> table = decodingTable();
  // Sized for the most the text can hold and cut to what was decoded: the bytes are stored without
  // a capacity check for each.
  Data bytes(text.size() / 4 * 3 + 3);
  std::size_t decoded = 0;
  std::uint32_t group = 0;
  int symbols = 0;
  int padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Whole groups of four symbols between group boundaries, the bulk of any text, go at once.
    while (symbols == 0 && i + 4 <= text.size()) {
      const std::int8_t a = table[static_cast<unsigned char>(text[i])];
      const std::int8_t b = table[static_cast<unsigned char>(text[i + 1])];
      const std::int8_t c = table[static_cast<unsigned char>(text[i + 2])];
      const std::int8_t d = table[static_cast<unsigned char>(text[i + 3])];
      // One negative entry makes the whole OR negative. The step below then handles the characters
      // singly until symbols is 0 again, and the fast loop resumes.
      if ((a | b | c | d) < 0) break;
      const auto whole = static_cast<std::uint32_t>((a << 18) | (b << 12) | (c << 6) | d);
      bytes[decoded] = static_cast<std::uint8_t>(whole >> 16);
      bytes[decoded + 1] = static_cast<std::uint8_t>(whole >> 8);
      bytes[decoded + 2] = static_cast<std::uint8_t>(whole);
      decoded += 3;
      i += 4;
    }
    // The fast loop may have used up the text, and text[i] would then lie past its end.
    if (i >= text.size()) break;
    char c = text[i];
    if (isSpace(c)) continue;
    if (skipUnknown && c != '=' && table[static_cast<unsigned char>(c)] < 0) continue;
    if (c == '=') {
      // One byte needs two symbols, so '=' cannot be the first or second of a group.
      if (symbols < 2) return unexpected(Error::malformedInput(fmt::format("misplaced Base64 padding at offset {}", i)));
      ++padding;
      group <<= 6;
      if (++symbols < 4) continue;
    } else {
      std::int8_t sextet = table[static_cast<unsigned char>(c)];
      // A symbol after padding is refused as well: "TQ=A" fails at offset 3.
      if (sextet < 0 || padding > 0) {
        return unexpected(Error::malformedInput(fmt::format("invalid Base64 character at offset {}", i)));
      }
      group = (group << 6) | static_cast<std::uint32_t>(sextet);
      if (++symbols < 4) continue;
    }
    // For "TQ==" group is 0x4D0000 and one byte is stored; a single '=' leaves two.
    bytes[decoded++] = static_cast<std::uint8_t>(group >> 16);
    if (padding < 2) bytes[decoded++] = static_cast<std::uint8_t>(group >> 8);
    if (padding < 1) bytes[decoded++] = static_cast<std::uint8_t>(group);
    if (padding > 0) {
      // Only whitespace may follow the padded final group.
      for (std::size_t j = i + 1; j < text.size(); ++j) {
        bool ignorable = isSpace(text[j]) || (skipUnknown && text[j] != '=' && table[static_cast<unsigned char>(text[j])] < 0);
        if (!ignorable) return unexpected(Error::malformedInput(fmt::format("Base64 data continues after padding at offset {}", j)));
      }
      bytes.resize(decoded);
      return bytes;
    }
    group = 0;
    symbols = 0;
  }
  // Missing padding ends here too: "TQ" leaves symbols at 2.
  if (symbols != 0) return unexpected(Error::malformedInput("Base64 data ends inside a group"));
  bytes.resize(decoded);
  return bytes;
}

}  // namespace tessivane
