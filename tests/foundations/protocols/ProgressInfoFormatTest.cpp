// ProgressInfoFormat: counters fill the integer conversions of an info text, in order; nothing
// else of the text is taken for a conversion.
#include <gtest/gtest.h>

#include <vector>

#include "foundations/protocols/ProgressInfoFormat.h"

namespace tessivane {
namespace {

TEST(ProgressInfoFormat, FillsIntegerConversionsInOrder) {
  struct Case {
    const char* what;
    const char* format;
    std::vector<std::int64_t> values;
    const char* expected;
  };
  const Case cases[] = {
      {"one counter", "%i identified peptides imported", {12}, "12 identified peptides imported"},
      {"two counters", "%li spectra, %li fragment spectra exported", {3, 4}, "3 spectra, 4 fragment spectra exported"},
      {"flags, width and length", "%-5lld|%05lu|%'d", {-7, 8, 9}, "-7|8|9"},
      {"hexadecimal and octal", "%x %X %o", {255, 255, 8}, "ff FF 10"},
      {"a percent sign", "100%% of %d", {2}, "100% of 2"},
      {"more conversions than counters", "%d of %d", {1}, "1 of %d"},
      {"not an integer conversion", "%@ and %s stay, %d not", {6}, "%@ and %s stay, 6 not"},
      {"a lone percent sign at the end", "done %", {1}, "done %"},
      {"no conversion", "Serializing spectra", {1, 2}, "Serializing spectra"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressInfoFormat::fill(c.format, c.values), c.expected) << c.what;
}

}  // namespace
}  // namespace tessivane
