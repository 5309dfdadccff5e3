// SpectrumDataBaseName - the base names under which spectra read from exchange documents get their
// data folder and data points file.
//
// The names come from the documents (a spectrum's name, its descriptive name with "m/z" in it, the
// m/z or time range of its points), so each is made one safe component of a path first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessivane {

// Longest base name in bytes: room is left for the data library's "-n" and the folder extension.
inline constexpr std::size_t spectrumDataBaseNameBytes = 120;

// name as one component of a path: "/", "\\", ":", NUL and the other control characters become "_",
// leading dots are dropped (no hidden item, no "." or ".."), and a long name is cut at a character
// boundary to spectrumDataBaseNameBytes. A name left empty becomes fallback.
std::string safeSpectrumDataBaseName(std::string_view name, std::string_view fallback = "Spectrum");

// value truncated toward zero; a value that is not finite counts as 0 and one beyond the range of a
// 64-bit integer is clamped to it.
std::int64_t clampedBaseNameNumber(double value);

// prefix + the decimal of (firstX + lastX) x 50, clamped: "spectrum-52500" for 400 and 650.
std::string rangeBaseName(std::string_view prefix, double firstX, double lastX);

}  // namespace tessivane
