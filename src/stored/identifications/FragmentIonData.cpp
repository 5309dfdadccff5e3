// FragmentIonData - the fragment ions of a peptide identification as stored in PeptideID.ionData.
#include "stored/identifications/FragmentIonData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessivane {

// Converts between the packed bytes of stored fragment ions and peak structures, and reverses the
// byte order of 8-byte words. Reading keeps the stored order and ignores an incomplete record at
// the end, while writing sorts by m/z first. Neither direction swaps bytes by itself, so data in
// the other byte order has to pass through byteSwappedWords before it is read.
std::vector<FragmentIonPeak> fragmentIonsFromIonData(std::span<const std::uint8_t> data) {
  const std::size_t count = data.size() / fragmentIonRecordSize;
  std::vector<FragmentIonPeak> ions(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* record = data.data() + i * fragmentIonRecordSize;
    // Copied bytewise because the buffer need not be aligned for doubles.
    std::memcpy(&ions[i].mz, record, sizeof(double));
    std::memcpy(&ions[i].intensity, record + sizeof(double), sizeof(double));
  }
  return ions;
}

Data ionDataFromFragmentIons(std::vector<FragmentIonPeak> ions) {
  // A NaN m/z (from a damaged peak list) sorts last, so the order stays strict.
  std::ranges::stable_sort(ions, [](const FragmentIonPeak& a, const FragmentIonPeak& b) {
    // Two NaN values count as equal and keep their order; a plain comparison would make NaN equal
    // to every number and break the sort's ordering rule.
    if (std::isnan(a.mz)) return false;
    return std::isnan(b.mz) || a.mz < b.mz;
  });
  Data data(ions.size() * fragmentIonRecordSize);
  for (std::size_t i = 0; i < ions.size(); ++i) {
    std::uint8_t* record = data.data() + i * fragmentIonRecordSize;
    std::memcpy(record, &ions[i].mz, sizeof(double));
    std::memcpy(record + sizeof(double), &ions[i].intensity, sizeof(double));
  }
  return data;
}

Data byteSwappedWords(std::span<const std::uint8_t> data) {
  constexpr std::size_t wordSize = 8;
  Data swapped;
  swapped.reserve(data.size() - data.size() % wordSize);
  // Reverse iterators run through each word backwards. With 16 bytes and start 0, the range begins
  // 8 steps from the back, at byte 7, and ends after byte 0.
  for (std::size_t start = 0; start + wordSize <= data.size(); start += wordSize)
    swapped.insert(swapped.end(), data.rbegin() + static_cast<std::ptrdiff_t>(data.size() - start - wordSize),
                   data.rbegin() + static_cast<std::ptrdiff_t>(data.size() - start));
  return swapped;
}

}  // namespace tessivane
