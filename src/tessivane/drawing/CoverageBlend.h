// CoverageBlend - one opaque or premultiplied colour laid over the pixels of a premultiplied ARGB
// image at coverages from 0 to 255, with the sums and rounding the raster engine uses for its
// source-over of a solid colour: the colour times the coverage, plus the pixel times what that
// leaves uncovered.
#pragma once

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessivane {

class CoverageBlend {
public:
  explicit CoverageBlend(std::uint32_t colour);

  // The product of each 8-bit channel of x with a / 255, rounded as the raster engine rounds it.
  static std::uint32_t channelsTimes(std::uint32_t x, std::uint32_t a) {
    constexpr std::uint64_t lanes = 0x00ff00ff00ff00ffULL;
    std::uint64_t t = ((static_cast<std::uint64_t>(x) | (static_cast<std::uint64_t>(x) << 24)) & lanes) * a;
    t = ((t + ((t >> 8) & lanes) + 0x0080008000800080ULL) >> 8) & lanes;
    return static_cast<std::uint32_t>(t) | static_cast<std::uint32_t>(t >> 24);
  }

  void apply(std::uint32_t& pixel, std::uint8_t coverage) const {
    pixel = covered_[coverage] + channelsTimes(pixel, remaining_[coverage]);
  }

  // Lays count pixels of coverages, each over a different pixel at its offset from origin: four at
  // a time in 16-bit lanes, with the sums channelsTimes makes in its lanes of a 64-bit word.
  void applyStencil(std::uint32_t* origin, const std::int32_t* offsets, const std::uint8_t* coverages,
                    std::uint32_t count) const {
    std::uint32_t j = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x80);
    for (; j + 4 <= count; j += 4) {
      std::uint32_t* const p0 = origin + offsets[j];
      std::uint32_t* const p1 = origin + offsets[j + 1];
      std::uint32_t* const p2 = origin + offsets[j + 2];
      std::uint32_t* const p3 = origin + offsets[j + 3];
      const std::uint8_t c0 = coverages[j], c1 = coverages[j + 1], c2 = coverages[j + 2], c3 = coverages[j + 3];
      const __m128i destination = _mm_setr_epi32(static_cast<int>(*p0), static_cast<int>(*p1), static_cast<int>(*p2),
                                                 static_cast<int>(*p3));
      const __m128i low = timesLanes(_mm_unpacklo_epi8(destination, zero),
                                     _mm_set_epi64x(remainingLanes_[c1], remainingLanes_[c0]), half);
      const __m128i high = timesLanes(_mm_unpackhi_epi8(destination, zero),
                                      _mm_set_epi64x(remainingLanes_[c3], remainingLanes_[c2]), half);
      const __m128i source = _mm_setr_epi32(static_cast<int>(covered_[c0]), static_cast<int>(covered_[c1]),
                                            static_cast<int>(covered_[c2]), static_cast<int>(covered_[c3]));
      const __m128i result = _mm_add_epi32(_mm_packus_epi16(low, high), source);
      *p0 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(result));
      *p1 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(result, 0x55)));
      *p2 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(result, 0xaa)));
      *p3 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(result, 0xff)));
    }
#endif
    for (; j < count; ++j) apply(origin[offsets[j]], coverages[j]);
  }

private:
#if defined(__SSE2__)
  // Each 16-bit lane of channels (at most 255) times the lane of factors (at most 255) over 255,
  // rounded: (t + (t >> 8) + 0x80) >> 8 of t = channel * factor, which stays below 65,536.
  static __m128i timesLanes(__m128i channels, __m128i factors, __m128i half) {
    const __m128i product = _mm_mullo_epi16(channels, factors);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), half), 8);
  }
#endif

  std::array<std::uint32_t, 256> covered_{};
  std::array<std::uint32_t, 256> remaining_{};
  // remaining_ in each of four 16-bit lanes.
  std::array<long long, 256> remainingLanes_{};
};

}  // namespace tessivane
