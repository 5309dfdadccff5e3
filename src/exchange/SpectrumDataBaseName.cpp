// SpectrumDataBaseName - base names of imported spectra's data folders and files.
#include "exchange/SpectrumDataBaseName.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace tessivane {
namespace {

// In UTF-8 every byte after a character's first has the bit pattern 10xxxxxx.
bool isSpectrumBaseNameContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Compared as unsigned: where char is signed, the bytes of a non-ASCII character would be
// negative, fall below 0x20 and be replaced.
bool isUnsafeInSpectrumBaseName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string safeSpectrumDataBaseName(std::string_view name, std::string_view fallback) {
  const std::size_t firstKept = name.find_first_not_of('.');
  std::string base(firstKept == std::string_view::npos ? std::string_view() : name.substr(firstKept));
  for (char& c : base)
    if (isUnsafeInSpectrumBaseName(c)) c = '_';
  if (base.size() > spectrumDataBaseNameBytes) {
    // cut is the index of the first byte dropped. If that byte continues a character, the cut
    // moves back to the character's first byte: a three-byte character at 119 to 121 gives 119 and
    // is dropped whole.
    std::size_t cut = spectrumDataBaseNameBytes;
    while (cut > 0 && isSpectrumBaseNameContinuationByte(base[cut])) --cut;
    base.resize(cut);
  }
  // Reached with an empty name or one of dots only. The fallback is returned as given, without
  // replacement or cut, so it must already suit a path.
  if (base.empty()) return fallback.empty() ? std::string("Spectrum") : std::string(fallback);
  return base;
}

std::int64_t clampedBaseNameNumber(double value) {
  if (!std::isfinite(value)) return 0;
  // 2^63 is exactly representable; anything at or above it does not fit.
  constexpr double upper = 9223372036854775808.0;
  // Both limits are tested before the cast, because converting a double outside the integer's
  // range is undefined behaviour.
  if (value >= upper) return std::numeric_limits<std::int64_t>::max();
  if (value <= -upper) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(std::trunc(value));
}

std::string rangeBaseName(std::string_view prefix, double firstX, double lastX) {
  return fmt::format("{}{}", prefix, clampedBaseNameNumber((firstX + lastX) * 50.0));
}

}  // namespace tessivane
