/*
 * Checks the error value that failing calls return, the Expected result that carries it, and the
 * fatal exit for states that cannot be reported. Errors are compared by content, and adding
 * context makes a new error and leaves the old one alone. The last test ends a process, so it runs
 * as a death test.
 */
#include "platform/core/Error.h"
#include "platform/core/Fatal.h"

#include <gtest/gtest.h>

namespace tessivane {
namespace {

Expected<int> parseDigit(char c) {
  if (c < '0' || c > '9') return unexpected(Error::malformedInput(std::string("not a digit: ") + c));
  return c - '0';
}

TEST(Error, FactoriesCarryThePlatformDomainAndCode) {
  Error error = Error::io("cannot write /x");
  EXPECT_EQ(error.domain(), Error::platformDomain);
  EXPECT_TRUE(error.is(Error::Code::io));
  EXPECT_FALSE(error.is(Error::Code::notFound));
  EXPECT_EQ(error.message(), "cannot write /x");
}

TEST(Error, DescriptionListsUnderlyingErrorsAndContextPrefixes) {
  // The domain and code are the caller's own here, so is() needs both to match.
  Error error("Tessivane_Error", 43, "Import failed.", {Error::io("disk full"), Error::cancelled("stopped")});
  EXPECT_TRUE(error.is("Tessivane_Error", 43));
  EXPECT_EQ(error.description(), "Import failed.\n  caused by: disk full\n  caused by: stopped");
  EXPECT_EQ(Error::notFound("no such key").withContext("defaults.json").message(), "defaults.json: no such key");
}

// An error is a value: a copy, or a copy given context, leaves the original as it was; one moved
// from reads as empty rather than failing.
TEST(Error, CopiesAreIndependentValuesAndAMovedFromErrorReadsEmpty) {
  const Error original("Tessivane_Error", 7, "outer", {Error::io("inner")});
  Error copy = original;
  EXPECT_EQ(copy, original);
  const Error withContext = copy.withContext("file.xml");
  EXPECT_EQ(withContext.message(), "file.xml: outer");
  EXPECT_EQ(copy.message(), "outer");
  EXPECT_NE(withContext, original);
  copy = withContext;
  EXPECT_EQ(copy, withContext);
  // Context changes the message alone; the underlying errors carry over.
  EXPECT_EQ(copy.underlyingErrors(), original.underlyingErrors());
  // The messages are equal and the codes differ, which is enough to make the errors unequal.
  EXPECT_NE(Error::io("inner"), Error::notFound("inner"));

  Error moved = std::move(copy);
  EXPECT_EQ(moved, withContext);
  EXPECT_EQ(copy.message(), "");  // NOLINT(bugprone-use-after-move): what is read after a move
  EXPECT_TRUE(copy.underlyingErrors().empty());
  EXPECT_EQ(copy.withContext("here").message(), "here: ");
  // Assigning to a moved-from error makes it whole again.
  copy = original;
  EXPECT_EQ(copy, original);
}

TEST(Error, ExpectedCarriesValueOrError) {
  EXPECT_EQ(parseDigit('7').value(), 7);
  Expected<int> bad = parseDigit('x');
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(bad.error().is(Error::Code::malformedInput));
}

TEST(FatalErrorDeathTest, NamesTheSourceFile) {
  // The statement runs in a child process, so the abort does not end the test run. The pattern
  // expects this file's name and a line number, so the location reported is that of the caller.
  EXPECT_DEATH(fatalError("impossible state"), "Fatal error in .*ErrorTest.cpp:[0-9]+.*impossible state");
}

}  // namespace
}  // namespace tessivane
