// FragmentIonData - the fragment ions of a peptide identification as stored in PeptideID.ionData:
// packed records of 16 bytes without a header, each the m/z and then the intensity as IEEE 754
// doubles in host byte order (little-endian), in ascending order of m/z.
//
// Pure functions; callable from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Value.h"

namespace tessivane {

struct FragmentIonPeak {
  double mz = 0.0;
  double intensity = 0.0;
  friend bool operator==(const FragmentIonPeak&, const FragmentIonPeak&) = default;
};

inline constexpr std::size_t fragmentIonRecordSize = 16;

// The whole records of data (its length divided by 16, rounded down); bytes after the last whole
// record belong to no ion, and data shorter than a record holds none.
std::vector<FragmentIonPeak> fragmentIonsFromIonData(std::span<const std::uint8_t> data);

// The packed records of ions, sorted by m/z (each intensity stays with its m/z; equal m/z keep
// their order, a NaN m/z goes last).
Data ionDataFromFragmentIons(std::vector<FragmentIonPeak> ions);

// Each whole 8-byte word of data with its bytes reversed, in order; a rest shorter than 8 bytes is
// dropped.
Data byteSwappedWords(std::span<const std::uint8_t> data);

}  // namespace tessivane
