// Tests of the spectrum text and of the conversions between packed doubles and number arrays.
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numerics/XYPoint.h"
#include "platform/core/Value.h"
#include "support/foundations/TestProcessDelegate.h"
#include "tessivane/application/NumberArrayConversion.h"
#include "tessivane/application/SpectrumText.h"

namespace tessivane {
namespace {

// Runs a table of point lists through spectrumText with formatters from a test delegate, and the
// two conversions on byte buffers that packed() builds. That helper makes the input of the first
// direction and the expected output of the second.
struct SpectrumTextCase {
  const char* name;
  std::vector<XYPoint> points;
  std::string expected;
};

TEST(SpectrumText, CasesOfTheTable) {
  const testing::TestProcessDelegate delegate;
  const SpectrumTextFormatters formatters = spectrumTextFormatters(delegate);
  // The first column keeps at least six fraction digits and the second drops them when they are
  // zero, so 100.5 gives 100.500000 while 1500.0 gives 1500. Each point ends in a newline, the
  // last one too. In single precision the first value would read 1234.567871.
  const std::vector<SpectrumTextCase> cases = {
      {"no points: an empty text", {}, ""},
      {"the doubles are written, not single-precision values", {{1234.567891, 1500.0}}, "1234.567891\t1500\n"},
      {"at least 6 fraction digits and no grouping",
       {{100.5, 1234567.0}, {12345.25, 0.0}},
       "100.500000\t1234567\n12345.250000\t0\n"},
  };
  for (const SpectrumTextCase& textCase : cases)
    EXPECT_EQ(spectrumText(textCase.points, formatters), textCase.expected) << textCase.name;
}

Data packed(const std::vector<double>& values, std::size_t extraBytes = 0) {
  // Any extra bytes keep the non-zero fill, so a conversion that read them would give a visible
  // wrong number.
  Data data(values.size() * sizeof(double) + extraBytes, 0xAB);
  // An empty vector may return a null data(), which memcpy must not get even for zero bytes.
  if (!values.empty()) std::memcpy(data.data(), values.data(), values.size() * sizeof(double));
  return data;
}

TEST(NumberArrayConversion, PackedDoublesBecomeNumbersAndBack) {
  EXPECT_TRUE(convertFloatArrayToNumberArray(packed({}, 7)).empty()) << "fewer than 8 bytes";
  EXPECT_EQ(convertFloatArrayToNumberArray(packed({2.5}, 4)), Value::Array{2.5}) << "12 bytes give one number";
  EXPECT_EQ(convertFloatArrayToNumberArray(packed({0.1})), Value::Array{static_cast<double>(0.1f)})
      << "the values pass through single precision";

  EXPECT_TRUE(convertNumberArrayToFloatArray(nullptr).empty());
  // An element without a number keeps its slot as 0, so later values do not shift; the integer 3
  // is widened to 3.0.
  const Value::Array numbers{1.5, std::int64_t{3}, "no number", Value()};
  EXPECT_EQ(convertNumberArrayToFloatArray(&numbers), packed({1.5, 3.0, 0.0, 0.0})) << "what is no number takes 0";
}

}  // namespace
}  // namespace tessivane
