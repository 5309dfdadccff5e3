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
  Error error("Tessivane_Error", 43, "Import failed.", {Error::io("disk full"), Error::cancelled("stopped")});
  EXPECT_TRUE(error.is("Tessivane_Error", 43));
  EXPECT_EQ(error.description(), "Import failed.\n  caused by: disk full\n  caused by: stopped");
  EXPECT_EQ(Error::notFound("no such key").withContext("defaults.json").message(), "defaults.json: no such key");
}

TEST(Error, ExpectedCarriesValueOrError) {
  EXPECT_EQ(parseDigit('7').value(), 7);
  Expected<int> bad = parseDigit('x');
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(bad.error().is(Error::Code::malformedInput));
}

TEST(FatalErrorDeathTest, NamesTheSourceFile) {
  EXPECT_DEATH(fatalError("impossible state"), "Fatal error in .*ErrorTest.cpp:[0-9]+.*impossible state");
}

}  // namespace
}  // namespace tessivane
