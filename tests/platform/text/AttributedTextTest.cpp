/*
 * Checks styled text built from runs: how appended pieces merge, how a text survives conversion to
 * a value tree and back, and which values are refused. One shared label with four differently
 * styled runs feeds the merge and round-trip tests. The refusal test builds small value trees that
 * each break one expectation.
 */
#include "platform/text/AttributedText.h"

#include <gtest/gtest.h>

namespace tessivane {
namespace {

// Gives "y12+ help" in four runs. The subscript is a copy of the label's attributes with a lowered
// baseline, so "y", "12" and "+" stay separate although "y" and "+" look alike: merging looks at
// neighbours.
AttributedText fragmentLabel() {
  TextAttributes label;
  label.fontFamily = "Helvetica";
  label.fontSize = 11.0;
  TextAttributes subscript = label;
  subscript.baselineOffset = -3.0;
  TextAttributes linked;
  linked.bold = true;
  linked.color = TextColor{0.0, 0.6706, 0.21569, 1.0};
  linked.link = "https://example.org/help";
  AttributedText text("y", label);
  text.append("12", subscript);
  text.append("+", label);
  text.append(" help", linked);
  return text;
}

TEST(AttributedText, JoinsRunsOfTheSameLook) {
  AttributedText text = fragmentLabel();
  EXPECT_EQ(text.string(), "y12+ help");
  ASSERT_EQ(text.runs().size(), 4u);
  // Reusing the last run's attributes extends that run, and an empty piece adds no run even though
  // its attributes differ, so the count stays at 4.
  text.append("!", text.runs().back().attributes);
  text.append("", TextAttributes{});
  EXPECT_EQ(text.runs().size(), 4u);
  EXPECT_EQ(text.runs().back().text, " help!");
  AttributedText both;
  both.append(AttributedText("a"));
  both.append(AttributedText("b"));
  EXPECT_EQ(both.runs().size(), 1u);
  EXPECT_TRUE(AttributedText().empty());
}

TEST(AttributedText, RoundTripsThroughValue) {
  AttributedText text = fragmentLabel();
  Expected<AttributedText> restored = AttributedText::fromValue(text.toValue());
  ASSERT_TRUE(restored.has_value()) << restored.error().message();
  EXPECT_EQ(*restored, text);
}

TEST(AttributedText, RejectsMalformedValues) {
  // The wrapped run already has a valid text, so the extra key is what has to cause the refusal.
  auto run = [](Value::Dictionary extra) {
    extra.emplace("text", "x");
    return Value(Value::Array{Value("ok"), Value(std::move(extra))});
  };
  const std::pair<const char*, Value> cases[] = {
      {"not an array", Value("text")},
      {"run without text", Value(Value::Array{Value(Value::Dictionary{{"bold", true}})})},
      {"size as text", run({{"fontSize", "12"}})},
      {"bold as number", run({{"bold", 1}})},
      {"colour of three parts", run({{"color", Value(Value::Array{0.1, 0.2, 0.3})}})},
      {"link as number", run({{"link", 5}})},
  };
  for (const auto& [what, value] : cases) {
    Expected<AttributedText> text = AttributedText::fromValue(value);
    ASSERT_FALSE(text.has_value()) << what;
    EXPECT_TRUE(text.error().is(Error::Code::malformedInput)) << what;
  }
}

}  // namespace
}  // namespace tessivane
