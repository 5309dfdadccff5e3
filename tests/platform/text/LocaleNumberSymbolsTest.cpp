// The user's decimal separator comes from the locale the environment names.
#include <gtest/gtest.h>

#include "platform/text/LocaleNumberSymbols.h"

namespace tessivane {
namespace {

TEST(LocaleNumberSymbols, DecimalSeparatorOfALocaleAndOfOneNotInstalled) {
  EXPECT_EQ(decimalSeparatorOfLocale("C"), ".");
  EXPECT_EQ(decimalSeparatorOfLocale("POSIX"), ".");
  EXPECT_EQ(decimalSeparatorOfLocale("xx_NOWHERE.UTF-8"), ".");
  EXPECT_FALSE(userDecimalSeparator().empty());
}

}  // namespace
}  // namespace tessivane
