// The named value transformer table: lookup, replacement, and pointers that outlive replacement.
#include <gtest/gtest.h>

#include "platform/archive/ValueTransformerRegistry.h"

namespace tessivane {
namespace {

// Its output is the byte it was made with, so a test can tell from the result which of two
// transformers answered.
class ConstantTransformer final : public ValueTransformer {
public:
  explicit ConstantTransformer(std::uint8_t byte) : byte_(byte) {}
  Expected<Data> transformedValue(const std::any&) const override { return Data{byte_}; }
  // Accepts exactly one byte and reports other lengths, including none, as malformed input.
  Expected<std::any> reverseTransformedValue(std::span<const std::uint8_t> bytes) const override {
    if (bytes.size() != 1) return unexpected(Error::malformedInput("expected one byte"));
    return std::any(bytes[0]);
  }

private:
  std::uint8_t byte_;
};

TEST(ValueTransformerRegistry, FindsByNameAndKeepsReplacedTransformersAlive) {
  ValueTransformerRegistry registry;
  EXPECT_EQ(registry.transformer("MapTransformer"), nullptr);
  registry.registerTransformer("MapTransformer", std::make_shared<ConstantTransformer>(1));
  // A plain pointer that owns nothing: the shared_ptr passed in was a temporary, so the registry
  // alone keeps the transformer alive.
  const ValueTransformer* first = registry.transformer("MapTransformer");
  ASSERT_NE(first, nullptr);
  registry.registerTransformer("MapTransformer", std::make_shared<ConstantTransformer>(2));
  // The old pointer must still answer 1 after the name has moved on to the transformer that
  // answers 2.
  EXPECT_EQ(first->transformedValue({}), Data{1}) << "a replaced transformer stays usable";
  EXPECT_EQ(registry.transformer("MapTransformer")->transformedValue({}), Data{2});
  EXPECT_FALSE(registry.transformer("MapTransformer")->reverseTransformedValue(Data{1, 2}));
}

}  // namespace
}  // namespace tessivane
