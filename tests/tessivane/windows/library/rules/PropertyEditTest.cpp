// What text typed into a property's value cell becomes: numbers only when the whole text is one.
#include <gtest/gtest.h>

#include <string>

#include "tessivane/windows/library/rules/PropertyEdit.h"

namespace tessivane {
namespace {

TEST(PropertyEdit, ANumberAttributeTakesOnlyAWholeFiniteNumber) {
  struct Case {
    std::string text;
    std::optional<double> number;  // none: refused
  };
  // Blanks around a number are accepted, but anything left over after it refuses the whole text,
  // as in "12abc" or "1,5", where the comma is no decimal sign. "1e400" is well formed yet beyond
  // the range of a double, so it is refused like "inf".
  const Case cases[] = {
      {"12.5", 12.5},        {" 7 ", 7.0},
      {"-3e2", -300.0},      {"0", 0.0},
      {"abc", std::nullopt}, {"1e400", std::nullopt},
      {"nan", std::nullopt}, {"inf", std::nullopt},
      {"", std::nullopt},    {"12abc", std::nullopt},
      {"1,5", std::nullopt},
  };
  // Each text runs against all three types with the same expectation: 12.5 is accepted for
  // integer32 as well and keeps its fraction at this step.
  for (AttributeType type : {AttributeType::doubleNumber, AttributeType::integer32, AttributeType::floatNumber})
    for (const Case& c : cases) {
      const PropertyEdit edit = PropertyEdit::ofText(c.text, type);
      EXPECT_EQ(edit.accepted(), c.number.has_value()) << "\"" << c.text << "\"";
      if (c.number) {
        EXPECT_EQ(edit.value.doubleValue(), c.number) << "\"" << c.text << "\"";
      } else {
        EXPECT_TRUE(edit.value.isNull()) << "\"" << c.text << "\"";
      }
    }
}

TEST(PropertyEdit, OtherAttributesTakeTheTextAsItIs) {
  const std::string longText(100'000, 'x');
  for (AttributeType type : {AttributeType::string, AttributeType::boolean, AttributeType::date})
    for (const std::string& text : {std::string("abc"), std::string(), longText}) {
      // Nothing is parsed for these types, so even an empty text is accepted for a date.
      const PropertyEdit edit = PropertyEdit::ofText(text, type);
      ASSERT_TRUE(edit.accepted());
      ASSERT_NE(edit.value.stringValue(), nullptr);
      EXPECT_EQ(*edit.value.stringValue(), text);
    }
}

}  // namespace
}  // namespace tessivane
