// Uuid - a 128-bit universally unique identifier (random, version 4) and its 36-character text.
#include "platform/core/Uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "platform/core/Fatal.h"

namespace tessivane {
namespace {

// Makes, parses and prints 16-byte identifiers, and hashes them for unordered containers.
// Uuid::random fills the bytes from the system and then fixes the version and variant bits, while
// fromString takes any digits in those places. Parsing and printing both put the first digit of a
// pair in the high four bits, so text survives a round trip except for the case of its letters.
constexpr std::string_view hexDigits = "0123456789ABCDEF";

bool isDashPosition(std::size_t position) {
  return position == 8 || position == 13 || position == 18 || position == 23;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Uuid Uuid::random() {
  Bytes bytes{};
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so each round asks
  // only for what is still unfilled.
  while (filled < bytes.size()) {
    ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      fatalError("the system's random source failed");
    }
    filled += static_cast<std::size_t>(got);
  }
  // The mask keeps the low four bits and the OR sets the high ones: 0xAB becomes 0x4B.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return Uuid(bytes);
}

std::optional<Uuid> Uuid::fromString(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  Bytes bytes{};
  std::size_t byteIndex = 0;
  for (std::size_t position = 0; position < text.size();) {
    if (isDashPosition(position)) {
      if (text[position] != '-') return std::nullopt;
      ++position;
      continue;
    }
    int high = hexValue(text[position]);
    // Reading one past position stays in range, since the runs between dashes have even lengths
    // and the last pair starts at 34.
    int low = hexValue(text[position + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[byteIndex++] = static_cast<std::uint8_t>(high * 16 + low);
    position += 2;
  }
  return Uuid(bytes);
}

std::string Uuid::string() const {
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += hexDigits[bytes_[i] >> 4];
    text += hexDigits[bytes_[i] & 0x0F];
  }
  return text;
}

}  // namespace tessivane

std::size_t std::hash<tessivane::Uuid>::operator()(const tessivane::Uuid& uuid) const noexcept {
  std::uint64_t halves[2];
  std::memcpy(halves, uuid.bytes().data(), sizeof halves);
  // A plain XOR would give 0 for every identifier with two equal halves; multiplying one of them
  // avoids that.
  return std::hash<std::uint64_t>{}(halves[0] ^ (halves[1] * 0x9E3779B97F4A7C15ull));
}
