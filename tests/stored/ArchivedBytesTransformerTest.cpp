// ArchivedBytesTransformer: bytes round-trip unchanged; anything not written by it is refused.
#include <gtest/gtest.h>

#include "platform/core/ValueCodec.h"
#include "stored/ArchivedBytes.h"
#include "stored/ArchivedBytesTransformer.h"

namespace tessivane {
namespace {

TEST(ArchivedBytesTransformer, BytesRoundTripUnchanged) {
  ArchivedBytesTransformer transformer;
  // The lengths 0, 1, 5 and 100000 cover empty content, a lone zero byte that must not read as an
  // end, and content too long for a 16-bit length.
  for (const Data& bytes : {Data{}, Data{0}, Data{0xD9, 0xD9, 0xF7, 0x00, 0xFF}, Data(100000, 0x5A)}) {
    Expected<Data> stored = transformer.transformedValue(ArchivedBytes{bytes});
    ASSERT_TRUE(stored.has_value()) << stored.error().description();
    Expected<std::any> read = transformer.reverseTransformedValue(*stored);
    ASSERT_TRUE(read.has_value()) << read.error().description();
    // The pointer form of any_cast answers null for another type where the value form would throw,
    // so a wrong type fails the next assertion. The pointer leads into read, which has to stay
    // alive.
    const ArchivedBytes* archived = std::any_cast<ArchivedBytes>(&*read);
    ASSERT_NE(archived, nullptr);
    EXPECT_EQ(archived->bytes, bytes);
  }
}

TEST(ArchivedBytesTransformer, WritesTheEnvelopeAsTheEncoderWritesIt) {
  // CBOR keeps a length up to 23 in the head byte itself, up to 255 in one more byte, up to 65535
  // in two and beyond that in four. The lengths stand on both sides of each step.
  for (std::size_t length : {0, 23, 24, 255, 256, 65535, 65536}) {
    const Data bytes(length, 0xC3);
    // The envelope is an array of the type's name, the version 1 and the bytes. It must equal the
    // general encoder's output byte for byte, not just decode to the same value.
    EXPECT_EQ(ArchivedBytesTransformer().transformedValue(ArchivedBytes{bytes}),
              encodeCbor(Value(Value::Array{Value("ArchivedBytes"), Value(1), Value(bytes)})))
        << length;
  }
}

TEST(ArchivedBytesTransformer, ReadsEnvelopesWithLongerHeadsThanItWrites) {
  Data envelope = *ArchivedBytesTransformer().transformedValue(ArchivedBytes{Data{}});
  envelope.pop_back();                                     // the empty content's one-byte head
  // The encoder would put a length of 2 into a single head byte; here it takes three. The reader
  // has to go by the length the head states and not by the width it would have written itself.
  envelope.insert(envelope.end(), {0x59, 0x00, 0x02, 7, 8});  // two bytes under a 16-bit length
  Expected<std::any> read = ArchivedBytesTransformer().reverseTransformedValue(envelope);
  ASSERT_TRUE(read.has_value()) << read.error().description();
  EXPECT_EQ(std::any_cast<ArchivedBytes>(*read).bytes, (Data{7, 8}));
}

TEST(ArchivedBytesTransformer, RefusesValuesOfAnotherType) {
  // Plain bytes are not wrapped on the caller's behalf: only an ArchivedBytes is accepted, and an
  // empty any is refused as well.
  EXPECT_FALSE(ArchivedBytesTransformer().transformedValue(Data{1, 2}).has_value());
  EXPECT_FALSE(ArchivedBytesTransformer().transformedValue(std::any()).has_value());
}

TEST(ArchivedBytesTransformer, RefusesBytesItDidNotWrite) {
  Data good = *ArchivedBytesTransformer().transformedValue(ArchivedBytes{Data{1, 2, 3}});
  // The head still announces three content bytes, but only two follow.
  Data truncated(good.begin(), good.end() - 1);
  struct Case {
    const char* what;
    Data bytes;
  };
  // Most rows keep the shape of a good envelope and break one thing: its length, name, version,
  // content type or number of elements. The last is ten thousand arrays, each inside the one
  // before, which must end in an error and not exhaust the stack.
  const Case cases[] = {
      {"empty", Data{}},
      {"truncated", truncated},
      {"trailing bytes", [&] {
         Data longer = good;
         longer.push_back(0);
         return longer;
       }()},
      {"another tag", encodeCbor(Value(Value::Array{Value("MapLabels"), Value(1), Value(Data{1})}))},
      {"another version", encodeCbor(Value(Value::Array{Value("ArchivedBytes"), Value(2), Value(Data{1})}))},
      {"text content", encodeCbor(Value(Value::Array{Value("ArchivedBytes"), Value(1), Value("abc")}))},
      {"two elements", encodeCbor(Value(Value::Array{Value("ArchivedBytes"), Value(1)}))},
      {"a bare byte string", encodeCbor(Value(Data{1, 2, 3}))},
      {"deep nesting", Data(10000, 0x81)},
  };
  for (const Case& c : cases) EXPECT_FALSE(ArchivedBytesTransformer().reverseTransformedValue(c.bytes)) << c.what;
}

}  // namespace
}  // namespace tessivane
