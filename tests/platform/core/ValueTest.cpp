/*
 * Tests Value and the codecs that turn it into CBOR, JSON text and back, and the Base64 functions.
 * One sample value goes through both formats and must come back equal. The other codec tests feed
 * in damaged, deeply nested or oversized input and expect an error result instead of a crash or a
 * large allocation. The limits on bytes, depth, elements and decoded memory are passed with each
 * call to decodeCbor.
 */
#include "platform/core/Value.h"

#include <limits>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/Base64.h"
#include "platform/core/CborBounds.h"
#include "platform/core/ValueCodec.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;

// The negative number needs more than 32 bits. The fractions 0.25 and 0.5 are exact in binary, so
// the sample can be compared for equality after a round trip.
Value sampleValue() {
  return Value(Value::Dictionary{
      {"null", nullptr},
      {"flag", true},
      {"count", 42},
      {"negative", std::int64_t{-9'000'000'000}},
      {"ratio", 0.25},
      {"name", "Tessivane"},
      {"bytes", Data{0, 1, 2, 255}},
      {"when", Date{1.7e9 + 0.5}},
      {"list", Value::Array{1, "two", 3.0, Value::Array{}, Value::Dictionary{}}},
  });
}

TEST(Value, BooleansAreNotIntegersButWholeDoublesAre) {
  EXPECT_EQ(Value(true).type(), Value::Type::boolean);
  EXPECT_EQ(Value(1).type(), Value::Type::integer);
  EXPECT_FALSE(Value(true).integerValue().has_value());
  EXPECT_FALSE(Value(1).boolValue().has_value());
  EXPECT_NE(Value(true), Value(1));
  EXPECT_EQ(Value(3.0).integerValue(), 3);
  EXPECT_FALSE(Value(3.5).integerValue().has_value());
  // 1e300 is a whole number but far beyond 64 bits, so it must give no integer instead of an
  // overflowing conversion.
  EXPECT_FALSE(Value(1e300).integerValue().has_value());
  EXPECT_EQ(Value(7).doubleValue(), 7.0);
  EXPECT_EQ(sampleValue().find("name")->stringValue()->size(), 9u);
  EXPECT_EQ(sampleValue().find("missing"), nullptr);
  // A lookup in a value that is no dictionary gives a null pointer, just like a missing key.
  EXPECT_EQ(Value(1).find("x"), nullptr);
}

TEST(ValueCodec, RoundTripsEveryTypeThroughCborAndJsonText) {
  Value value = sampleValue();
  Expected<Value> fromCbor = decodeCbor(encodeCbor(value));
  ASSERT_TRUE(fromCbor.has_value()) << fromCbor.error().message();
  EXPECT_EQ(*fromCbor, value);

  std::string text = encodeJsonText(value, 2);
  Expected<Value> fromText = decodeJsonText(text);
  ASSERT_TRUE(fromText.has_value()) << fromText.error().message();
  EXPECT_EQ(*fromText, value) << text;
}

TEST(ValueCodec, RejectsMalformedCbor) {
  struct Case {
    const char* what;
    Data bytes;
    const char* message;
  };
  // A count larger than the remaining bytes could fill must be refused for that reason, so a few
  // bytes can't ask for a huge array or map.
  const Case cases[] = {
      {"empty", {}, "ends early"},
      {"truncated string", {0x65, 'a', 'b'}, "runs past the end"},
      {"array longer than the data", {0x9B, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "declares"},
      {"map longer than the data", {0xBA, 0xFF, 0xFF, 0xFF, 0xFF}, "more pairs"},
      {"trailing bytes", {0x01, 0x02}, "after the CBOR item"},
      {"stray break", {0xFF}, "unexpected CBOR break"},
      {"reserved additional information", {0x1C}, "additional information"},
      {"unsigned beyond int64", {0x1B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "out of range"},
      {"non-string map key", {0xA1, 0x01, 0x02}, "malformed CBOR"},
      {"unknown binary tag", {0xD8, 0x05, 0x41, 0x00}, "subtype 5"},
  };
  for (const Case& c : cases) {
    Expected<Value> decoded = decodeCbor(c.bytes);
    ASSERT_FALSE(decoded.has_value()) << c.what;
    EXPECT_TRUE(decoded.error().is(Error::Code::malformedInput)) << c.what;
    // Only a part of the message is compared, enough to show that the input was refused for the
    // expected reason.
    EXPECT_THAT(decoded.error().message(), HasSubstr(c.message)) << c.what;
  }
}

TEST(ValueCodec, DeepNestingIsAnErrorNotACrash) {
  Data nestedArrays(10'000'000, 0x81);  // [[[[...
  // The innermost item completes the nesting, so depth is the only thing wrong with this input. A
  // decoder that called itself for each of the ten million levels would run out of stack.
  nestedArrays.push_back(0x00);
  Expected<Value> decoded = decodeCbor(nestedArrays);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_THAT(decoded.error().message(), HasSubstr("nested deeper than 128"));

  // These brackets are never closed, so the message shows that the depth is noticed before the end
  // of the text is reached.
  std::string nestedText(1'000'000, '[');
  Expected<Value> fromText = decodeJsonText(nestedText);
  ASSERT_FALSE(fromText.has_value());
  EXPECT_THAT(fromText.error().message(), HasSubstr("nested deeper"));
}

TEST(ValueCodec, LimitsAreEnforced) {
  // The same encoding of 100 items is refused once for a limit of 50 elements and once for a limit
  // of 10 bytes, then accepted when both limits are wide enough.
  Data bytes = encodeCbor(Value(Value::Array(100, Value(1))));
  EXPECT_FALSE(decodeCbor(bytes, {.maxBytes = 1 << 20, .maxDepth = 8, .maxElements = 50}).has_value());
  EXPECT_FALSE(decodeCbor(bytes, {.maxBytes = 10, .maxDepth = 8, .maxElements = 1000}).has_value());
  EXPECT_TRUE(decodeCbor(bytes, {.maxBytes = 1 << 20, .maxDepth = 8, .maxElements = 1000}).has_value());
}

// One byte of CBOR can stand for a whole Value: a small input must not decode into a large memory.
TEST(ValueCodec, DecodedMemoryIsBoundedBeforeDecoding) {
  constexpr std::size_t count = 1 << 20;
  Data zeros{0x9A, 0x00, 0x10, 0x00, 0x00};  // an array of 2^20 items, each the integer 0
  zeros.resize(zeros.size() + count, 0x00);
  Expected<std::size_t> estimate = estimateDecodedCborBytes(zeros);
  ASSERT_TRUE(estimate.has_value()) << estimate.error().message();
  EXPECT_GE(*estimate, count * sizeof(Value));

  // 8388608 bytes for 1048576 items leave 8 bytes per item, less than one Value takes.
  Expected<Value> refused = decodeCbor(zeros, {.maxDecodedBytes = 8 << 20});
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().is(Error::Code::malformedInput));
  EXPECT_THAT(refused.error().message(), HasSubstr("would decode to more than 8388608 bytes"));
  // The limit is inclusive: a budget equal to the estimate is enough.
  EXPECT_TRUE(decodeCbor(zeros, {.maxDecodedBytes = *estimate}).has_value());

  // Strings count their bytes, maps their entries' nodes as well.
  Value text(std::string(100'000, 't'));
  EXPECT_GE(estimateDecodedCborBytes(encodeCbor(text)).value(), 100'000 + sizeof(Value));
  Value::Dictionary entries;
  for (int i = 0; i < 1000; ++i) entries.emplace(std::to_string(i), i);
  EXPECT_GE(estimateDecodedCborBytes(encodeCbor(Value(entries))).value(),
            1000 * (2 * sizeof(Value) + 4 * sizeof(void*)));
}

TEST(ValueCodec, RejectsMalformedJsonText) {
  // A dictionary with the key "$data" or "$date" stands for bytes or a date, so unreadable content
  // there is an error, not an ordinary dictionary. The long number is 2^64 - 1, too large for a
  // signed 64-bit integer.
  const char* cases[] = {"", "{", "{\"a\": }", "[1, 2", "{\"$data\": \"***\"}", "{\"$date\": \"soon\"}",
                         "18446744073709551615", "nul"};
  for (const char* text : cases) {
    Expected<Value> decoded = decodeJsonText(text);
    EXPECT_FALSE(decoded.has_value()) << '"' << text << '"';
  }
}

TEST(Base64, EncodesAndDecodesWithPaddingAndWhitespace) {
  struct Case {
    std::string plain;
    std::string encoded;
  };
  // The lengths cover each remainder of three. The byte of "f" is 01100110: its first six bits are
  // 25, "Z", the last two filled with zeros give 32, "g", and two padding signs complete the
  // group.
  const Case cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
  for (const Case& c : cases) {
    Data bytes(c.plain.begin(), c.plain.end());
    EXPECT_EQ(encodeBase64(bytes), c.encoded);
    EXPECT_EQ(decodeBase64(c.encoded).value(), bytes) << c.encoded;
  }
  // Line breaks are skipped wherever they stand, also at the end.
  EXPECT_EQ(decodeBase64("Zm9v\r\nYmFy\n").value(), (Data{'f', 'o', 'o', 'b', 'a', 'r'}));
  // Refused are missing padding, a lone character before it, data after it, a sign outside the
  // alphabet and a second padded text.
  for (const char* bad : {"Zm9", "Z===", "Zm=v", "Zm9v!", "Zg==Zg=="}) {
    EXPECT_FALSE(decodeBase64(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace tessivane
