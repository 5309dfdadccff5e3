// ArchivedBytesTransformer: bytes round-trip unchanged; anything not written by it is refused.
#include <gtest/gtest.h>

#include "platform/core/ValueCodec.h"
#include "stored/ArchivedBytes.h"
#include "stored/ArchivedBytesTransformer.h"

namespace tessivane {
namespace {

TEST(ArchivedBytesTransformer, BytesRoundTripUnchanged) {
  ArchivedBytesTransformer transformer;
  for (const Data& bytes : {Data{}, Data{0}, Data{0xD9, 0xD9, 0xF7, 0x00, 0xFF}, Data(100000, 0x5A)}) {
    Expected<Data> stored = transformer.transformedValue(ArchivedBytes{bytes});
    ASSERT_TRUE(stored.has_value()) << stored.error().description();
    Expected<std::any> read = transformer.reverseTransformedValue(*stored);
    ASSERT_TRUE(read.has_value()) << read.error().description();
    const ArchivedBytes* archived = std::any_cast<ArchivedBytes>(&*read);
    ASSERT_NE(archived, nullptr);
    EXPECT_EQ(archived->bytes, bytes);
  }
}

TEST(ArchivedBytesTransformer, RefusesValuesOfAnotherType) {
  EXPECT_FALSE(ArchivedBytesTransformer().transformedValue(Data{1, 2}).has_value());
  EXPECT_FALSE(ArchivedBytesTransformer().transformedValue(std::any()).has_value());
}

TEST(ArchivedBytesTransformer, RefusesBytesItDidNotWrite) {
  Data good = *ArchivedBytesTransformer().transformedValue(ArchivedBytes{Data{1, 2, 3}});
  Data truncated(good.begin(), good.end() - 1);
  struct Case {
    const char* what;
    Data bytes;
  };
  const Case cases[] = {
      {"empty", Data{}},
      {"truncated", truncated},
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
