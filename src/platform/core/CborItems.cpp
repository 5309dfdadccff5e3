// CborItems - single CBOR data items in our encoder's form.
#include "platform/core/CborItems.h"

#include <bit>
#include <cmath>
#include <limits>

namespace tessivane::cbor {
namespace {

// Turns integers, doubles, text and byte strings into CBOR by appending to a caller's buffer.
// Whatever carries a count, length or integer value goes through appendHead, which picks the width
// of the argument, and appendBigEndian then writes it, highest byte first. Nothing already in the
// buffer is read or changed, so the order of calls is the order of the items.
template <typename Unsigned>
void appendBigEndian(Data& out, Unsigned value) {
  for (int shift = 8 * (static_cast<int>(sizeof(Unsigned)) - 1); shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

// The major type takes the top three bits of the first byte; the low five hold an argument up to
// 23, or 24 to 27 for one that follows in 1, 2, 4 or 8 bytes. Major type 0 with 500 gives 0x19
// 0x01 0xF4.
void appendHead(Data& out, std::uint8_t majorType, std::uint64_t argument) {
  const auto initial = static_cast<std::uint8_t>(majorType << 5);
  if (argument <= 0x17) {
    out.push_back(static_cast<std::uint8_t>(initial | argument));
  } else if (argument <= std::numeric_limits<std::uint8_t>::max()) {
    out.push_back(initial | 0x18);
    out.push_back(static_cast<std::uint8_t>(argument));
  } else if (argument <= std::numeric_limits<std::uint16_t>::max()) {
    out.push_back(initial | 0x19);
    appendBigEndian(out, static_cast<std::uint16_t>(argument));
  } else if (argument <= std::numeric_limits<std::uint32_t>::max()) {
    out.push_back(initial | 0x1A);
    appendBigEndian(out, static_cast<std::uint32_t>(argument));
  } else {
    out.push_back(initial | 0x1B);
    appendBigEndian(out, argument);
  }
}

void appendNull(Data& out) { out.push_back(0xF6); }

void appendBool(Data& out, bool value) { out.push_back(value ? 0xF5 : 0xF4); }

void appendInteger(Data& out, std::int64_t value) {
  // A negative value is stored as -1 - value, so -500 becomes 499. This also fits the lowest
  // int64, whose plain negation would overflow.
  if (value >= 0) appendHead(out, unsignedMajorType, static_cast<std::uint64_t>(value));
  else appendHead(out, negativeMajorType, static_cast<std::uint64_t>(-1 - value));
}

void appendDouble(Data& out, double value) {
  // NaN compares false with everything, so without this branch it would fall through to the 64-bit
  // form. Every NaN gets the same three bytes, whatever its payload.
  if (std::isnan(value)) {
    out.insert(out.end(), {0xF9, 0x7E, 0x00});
  } else if (std::isinf(value)) {
    // The range test comes before the cast, because converting a double beyond float's range is
    // undefined. 1.5 survives the round trip and takes five bytes; 0.1 does not and takes nine.
    out.insert(out.end(), {0xF9, static_cast<std::uint8_t>(value > 0 ? 0x7C : 0xFC), 0x00});
  } else if (value >= static_cast<double>(std::numeric_limits<float>::lowest()) &&
             value <= static_cast<double>(std::numeric_limits<float>::max()) &&
             static_cast<double>(static_cast<float>(value)) == value) {
    out.push_back(0xFA);
    appendBigEndian(out, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
  } else {
    out.push_back(0xFB);
    appendBigEndian(out, std::bit_cast<std::uint64_t>(value));
  }
}

void appendText(Data& out, std::string_view text) {
  appendHead(out, textMajorType, text.size());
  out.insert(out.end(), text.begin(), text.end());
}

void appendBytes(Data& out, std::span<const std::uint8_t> bytes) {
  appendHead(out, bytesMajorType, bytes.size());
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace tessivane::cbor
