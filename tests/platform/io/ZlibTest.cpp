/*
 * Checks that zlib compression can be undone under a size bound chosen by the caller. Bytes go
 * through deflateZlib and back through inflateZlib, which has three kinds of result here: the
 * original bytes, limitExceeded when the output would pass the bound, and malformedInput when the
 * stream itself is bad.
 */
#include "platform/io/Zlib.h"

#include <numeric>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tessivane {
namespace {

using ::testing::HasSubstr;

// Gives the same bytes on every run, in a pattern that repeats after 251 bytes: index 35 gives
// 245, and index 36 gives 252 % 251 = 1.
Data sampleBytes(std::size_t size) {
  Data bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7) % 251);
  return bytes;
}

TEST(Zlib, RoundTripsAtEveryLevelIncludingEmptyAndExactBound) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{100'000}}) {
    Data original = sampleBytes(size);
    // To zlib, -1 means its default level and 0 means stored without compression, so the stream
    // can be larger than its input. Level 10, tried below, is out of range.
    for (int level : {-1, 0, 1, 9}) {
      Expected<Data> compressed = deflateZlib(original, level);
      ASSERT_TRUE(compressed.has_value());
      Expected<Data> inflated = inflateZlib(*compressed, size);  // the bound equals the size
      ASSERT_TRUE(inflated.has_value()) << "size " << size << " level " << level << ": " << inflated.error().message();
      EXPECT_EQ(*inflated, original);
    }
  }
  EXPECT_FALSE(deflateZlib(sampleBytes(4), 10).has_value());
}

// A stream that unpacks to far more than its size must stop at the bound, not allocate it all.
TEST(Zlib, InflatingBeyondTheBoundIsLimitExceeded) {
  Data zeros(10'000'000, 0);
  Expected<Data> bomb = deflateZlib(zeros, 9);
  ASSERT_TRUE(bomb.has_value());
  ASSERT_LT(bomb->size(), 20'000u);
  Expected<Data> inflated = inflateZlib(*bomb, 1'000'000);
  ASSERT_FALSE(inflated.has_value());
  EXPECT_TRUE(inflated.error().is(Error::Code::limitExceeded));
  EXPECT_THAT(inflated.error().message(), HasSubstr("1000000"));
  // One byte less than the true size is already too little, so the bound is exact and not rounded
  // up.
  EXPECT_FALSE(inflateZlib(*bomb, zeros.size() - 1).has_value());
}

TEST(Zlib, DamagedStreamsAreMalformedInput) {
  Data good = *deflateZlib(sampleBytes(5000), 6);
  auto damaged = [&](auto change) {
    Data bytes = good;
    change(bytes);
    return bytes;
  };
  struct Case {
    const char* what;
    Data bytes;
    const char* message;
  };
  // A zlib stream ends in a checksum of the unpacked data, so flipping its last byte leaves the
  // body intact and shows only at the end. A single byte after a complete stream is an error too,
  // not ignored.
  const Case cases[] = {
      {"empty", {}, "truncated"},
      {"not zlib", {'h', 'e', 'l', 'l', 'o'}, "corrupt zlib stream"},
      {"truncated", Data(good.begin(), good.begin() + static_cast<long>(good.size() / 2)), "truncated"},
      {"checksum damaged", damaged([](Data& b) { b.back() ^= 0xff; }), "corrupt zlib stream"},
      {"body damaged", damaged([](Data& b) { b[b.size() / 2] ^= 0x55; }), "corrupt zlib stream"},
      {"trailing bytes", damaged([](Data& b) { b.push_back(0); }), "continues after the end"},
  };
  for (const Case& c : cases) {
    Expected<Data> inflated = inflateZlib(c.bytes, 1'000'000);
    ASSERT_FALSE(inflated.has_value()) << c.what;
    EXPECT_TRUE(inflated.error().is(Error::Code::malformedInput)) << c.what;
    EXPECT_THAT(inflated.error().message(), HasSubstr(c.message)) << c.what;
  }
}

}  // namespace
}  // namespace tessivane
