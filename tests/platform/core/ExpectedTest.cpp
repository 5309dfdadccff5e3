/*
 * Checks the result type Expected through construction, copying, moving, assignment, access and
 * comparison, for results that hold a value, an error or nothing. Each test builds its own results
 * and shares no state with the others. The first gets its results from a helper that returns a
 * value or an error by its flag. Errors are mostly checked by their code with is(), while the
 * comparison test also shows that two errors with different messages differ.
 */
#include "platform/core/Error.h"

#include <any>
#include <memory>
#include <string>
#include <variant>

#include <gtest/gtest.h>

namespace tessivane {
namespace {

struct Shape {
  virtual ~Shape() = default;
};
struct Circle : Shape {};

// A value that can be made from anything copyable, as a stored property's value can: a result of
// it must still copy, compare and convert as a result, never be taken for a value itself.
using AnyValue = std::variant<int, std::any>;

Expected<AnyValue> anyValueOrError(bool succeed) {
  if (!succeed) return unexpected(Error::notFound("no value"));
  return AnyValue(7);
}

TEST(Expected, AResultOfAValueMadeFromAnythingCopiesAsAResult) {
  const Expected<AnyValue> value = anyValueOrError(true);
  // The copy is made from a constant result, whose type std::any could store whole. If that
  // happened, the copy would hold a result inside a value, and get<int> below would throw.
  const Expected<AnyValue> copy = value;
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(std::get<int>(*copy), 7);

  Expected<AnyValue> failure = anyValueOrError(false);
  Expected<AnyValue> moved = std::move(failure);
  ASSERT_FALSE(moved.has_value());
  EXPECT_TRUE(moved.error().is(Error::Code::notFound));
}

// Assignment between every pair of states, with heap-owning values and errors, so that a value or
// error left behind or destroyed twice shows under the sanitizers.
TEST(Expected, AssignmentMovesBetweenValueAndError) {
  // Forty characters are more than the common standard libraries keep inside a string object, so
  // this text lives on the heap.
  const Expected<std::string> value = std::string(40, 'v');
  const Expected<std::string> failure = unexpected(Error::io("disk full"));
  const Expected<std::string> states[] = {value, failure};
  for (const Expected<std::string>& from : states) {
    for (const Expected<std::string>& to : states) {
      // Both sides are fresh copies, so the two constant states stay unchanged for the later
      // rounds, and pairing a state with itself still assigns between two separate objects.
      Expected<std::string> copied = to;
      copied = from;
      EXPECT_EQ(copied, from);
      Expected<std::string> moved = to;
      Expected<std::string> source = from;
      moved = std::move(source);
      EXPECT_EQ(moved, from);
    }
  }

  Expected<std::string> result = std::string("first");
  result = unexpected(Error::cancelled("stopped"));
  EXPECT_TRUE(result.error().is(Error::Code::cancelled));
  result = "again";
  EXPECT_EQ(*result, "again");

  Expected<void> done;
  done = unexpected(Error::timedOut("late"));
  EXPECT_TRUE(done.error().is(Error::Code::timedOut));
  done = Expected<void>();
  EXPECT_TRUE(done.has_value());
}

TEST(Expected, MoveOnlyValuesConvertToTheirBase) {
  Expected<std::unique_ptr<Circle>> circle = std::make_unique<Circle>();
  // The address is kept before the move, to show below that the same object arrives under its base
  // type.
  const Circle* made = circle->get();
  Expected<std::unique_ptr<Shape>> shape = std::move(circle);
  ASSERT_TRUE(shape.has_value());
  EXPECT_EQ(shape->get(), made);

  Expected<std::unique_ptr<Shape>> failed =
      Expected<std::unique_ptr<Circle>>(unexpected(Error::unsupported("no circles")));
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().is(Error::Code::unsupported));
}

TEST(Expected, ValueOfAFailureThrowsItsError) {
  // Reading the value of a failure throws an exception that carries the error, while value_or
  // gives the fallback, here 3.
  const Expected<int> failure = unexpected(Error::malformedInput("not a number"));
  try {
    (void)failure.value();
    FAIL() << "value() of a failure returned";
  } catch (const std::bad_expected_access<Error>& thrown) {
    EXPECT_TRUE(thrown.error().is(Error::Code::malformedInput));
  }
  EXPECT_EQ(failure.value_or(3), 3);
  EXPECT_THROW(Expected<void>(unexpected(Error::internal("broken"))).value(), std::bad_expected_access<Error>);
}

TEST(Expected, ComparesWithResultsValuesAndFailures) {
  const Expected<int> five = 5;
  const Expected<long> alsoFive = 5L;
  const Expected<int> failure = unexpected(Error::io("gone"));
  EXPECT_EQ(five, alsoFive);
  EXPECT_EQ(five, 5);
  EXPECT_NE(five, 6);
  EXPECT_NE(five, failure);
  EXPECT_NE(failure, 5);
  EXPECT_EQ(failure, unexpected(Error::io("gone")));
  EXPECT_NE(failure, unexpected(Error::io("elsewhere")));
  EXPECT_NE(five, unexpected(Error::io("gone")));
  EXPECT_EQ(Expected<void>(), Expected<void>());
  EXPECT_NE(Expected<void>(), Expected<void>(unexpected(Error::io("gone"))));
}

}  // namespace
}  // namespace tessivane
