// Tests of the type checks that every argument and reply passes on decode.
#include "platform/ipc/ValueSchema.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ipc/InterfaceDescription.h"

namespace tessivane {
namespace {

using T = Value::Type;

// Checks values against schemas built on the spot, with no connection involved. A schema lists the
// types allowed for the value itself and, separately, those allowed inside it; check() returns
// either success or an error whose message gives the path to the wrong value. The later tests look
// at that message, and then at InterfaceDescription, which also compares the number of values with
// the number of schemas.
TEST(ValueSchema, ChecksTheValueAndEverythingNestedInIt) {
  // An array of file references: data only, inside the array.
  ValueSchema files = ValueSchema::of({T::array}, {T::data});
  // A progress dictionary: strings and numbers (booleans among them) inside.
  ValueSchema progress = ValueSchema::of({T::dictionary}, {T::string, T::boolean, T::integer, T::real});
  struct Case {
    const char* what;
    // The rows share the two schemas above by reference, so those must live as long as the table.
    const ValueSchema& schema;
    Value value;
    bool accepted;
  };
  // An empty array passes because it has nothing inside to refuse. An array within an array fails
  // although the outer type fits, since the inner list admits only data.
  const Case cases[] = {
      {"an empty array", files, Value(Value::Array{}), true},
      {"an array of data", files, Value(Value::Array{Value(Data{1}), Value(Data{})}), true},
      {"a string in the array", files, Value(Value::Array{Value(Data{1}), Value("x")}), false},
      {"an array inside the array", files, Value(Value::Array{Value(Value::Array{})}), false},
      {"data where an array belongs", files, Value(Data{1}), false},
      {"numbers, booleans and text", progress,
       Value(Value::Dictionary{{"cancel", true}, {"step", 1}, {"incrementBy", 0.5}, {"message", "m"}}), true},
      {"a date in the dictionary", progress, Value(Value::Dictionary{{"when", Date{1}}}), false},
      {"null in the dictionary", progress, Value(Value::Dictionary{{"message", Value()}}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.schema.check(c.value, "argument 1").has_value(), c.accepted) << c.what;
  }
}

TEST(ValueSchema, NamesWhereTheWrongTypeWas) {
  ValueSchema files = ValueSchema::of({T::array}, {T::data});
  // In the expected "argument 1[1]" the first 1 belongs to the label passed in, and the second is
  // the index, counted from zero, of the integer after the data.
  Expected<void> checked = files.check(Value(Value::Array{Value(Data{}), Value(3)}), "argument 1");
  ASSERT_FALSE(checked.has_value());
  EXPECT_NE(checked.error().message().find("argument 1[1]"), std::string::npos) << checked.error().message();
  EXPECT_NE(checked.error().message().find("integer"), std::string::npos) << checked.error().message();
}

// A peer's keys may be long and nested deep: the path in the error is made only on failure, and
// each key in it is cut short and escaped.
TEST(ValueSchema, APathOfLongNestedKeysStaysShortInTheError) {
  constexpr int depth = 100;
  // The escape sequence takes 5 bytes, so the key has 100005, the size the message is expected to
  // state.
  const std::string longKey = "\x1b[31m" + std::string(100'000, 'k');
  auto nestedUnder = [&](Value bottom) {
    for (int level = 0; level < depth; ++level) {
      Value::Dictionary outer;
      outer.emplace(longKey, std::move(bottom));  // a braced list would copy every level below
      bottom = Value(std::move(outer));
    }
    return bottom;
  };
  // The one wrong value lies beneath 100 dictionaries, so the check has to descend through all of
  // them to find it.
  Value nested = nestedUnder(Value(3));
  ValueSchema dictionaries = ValueSchema::of({T::dictionary}, {T::dictionary});
  Expected<void> checked = dictionaries.check(nested, "argument 1");
  ASSERT_FALSE(checked.has_value());
  const std::string& message = checked.error().message();
  // The limit is 100 * 128 = 12800 bytes; uncut keys would take more than ten million.
  EXPECT_LT(message.size(), std::size_t{depth} * 128) << "every key is cut to a short length";
  EXPECT_THAT(message, ::testing::StartsWith("argument 1[\"\\x1b[31mkkk"));
  EXPECT_THAT(message, ::testing::HasSubstr("...\" (100005 bytes)]"));
  EXPECT_THAT(message, ::testing::HasSubstr("is of type integer"));
  // The raw escape byte must not reach a log or terminal; the message spells it out as text
  // instead.
  EXPECT_EQ(message.find('\x1b'), std::string::npos);

  // The same value passes once integers are admitted, so neither depth nor key length caused the
  // failure above.
  EXPECT_TRUE(ValueSchema::of({T::dictionary}, {T::dictionary, T::integer}).check(nested, "argument 1").has_value());
}

TEST(InterfaceDescription, ChecksTheCountOfArgumentsAndReplies) {
  InterfaceDescription interface(
      "Probe", {MethodDescription::call("pair", {ValueSchema::any(), ValueSchema::any()}, {ValueSchema::of({T::boolean})})});
  const MethodDescription& pair = *interface.method("pair");
  // The second argument is null, which any() admits as well.
  EXPECT_TRUE(InterfaceDescription::checkArguments(pair, {Value(1), Value()}).has_value());
  // One value for two schemas fails on the count alone, although any() would accept it.
  EXPECT_FALSE(InterfaceDescription::checkArguments(pair, {Value(1)}).has_value());
  EXPECT_TRUE(InterfaceDescription::checkReply(pair, {Value(false)}).has_value());
  EXPECT_FALSE(InterfaceDescription::checkReply(pair, {Value(0)}).has_value()) << "an integer is not a boolean";
  // An unknown name yields null, so a caller must test the result unless, as with "pair" above,
  // the method is known to exist.
  EXPECT_EQ(interface.method("other"), nullptr);
}

}  // namespace
}  // namespace tessivane
