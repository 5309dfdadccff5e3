// CborItems - appends single CBOR data items to bytes, in the form our CBOR encoder (ValueCodec,
// the keyed archives) writes them: every head in its shortest form, a double as a 32-bit float
// when it is exactly one, NaN and the infinities as 16-bit floats. Writers that build CBOR without
// a value tree use these, so that their bytes equal those of the encoder item for item.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/core/Value.h"

namespace tessivane::cbor {

inline constexpr std::uint8_t unsignedMajorType = 0;
inline constexpr std::uint8_t negativeMajorType = 1;
inline constexpr std::uint8_t bytesMajorType = 2;
inline constexpr std::uint8_t textMajorType = 3;
inline constexpr std::uint8_t arrayMajorType = 4;
inline constexpr std::uint8_t mapMajorType = 5;

// The head of an item of majorType whose argument (count, length or integer value) is argument.
void appendHead(Data& out, std::uint8_t majorType, std::uint64_t argument);
void appendNull(Data& out);
void appendBool(Data& out, bool value);
void appendInteger(Data& out, std::int64_t value);
void appendDouble(Data& out, double value);
void appendText(Data& out, std::string_view text);
void appendBytes(Data& out, std::span<const std::uint8_t> bytes);

}  // namespace tessivane::cbor
