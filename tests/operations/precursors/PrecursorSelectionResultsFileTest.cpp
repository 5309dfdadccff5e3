// The results file of the simulated precursor selection, byte for byte: header, tabs, carriage
// returns, the number forms of each column and a missing value; and a file that cannot be written.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TemporaryFolder.h"
#include "operations/precursors/PrecursorSelectionResultsFile.h"

namespace tessivane {
namespace {

// The rows differ in what they try: a fragmentation time with three decimals, values with more
// digits than the file keeps, and a precursor without fragmentation time and with charge 0.
std::vector<SelectedPrecursor> threePrecursors() {
  return {
      {.maxIsotopeMZ = 500.25f, .firstIsotopeMZ = 499.75f, .intensity = 52345.67f, .chargeState = 2,
       .timeOfFragmentation = 1.025f, .timeOfSelection = 1.0},
      {.maxIsotopeMZ = 412.1236f, .firstIsotopeMZ = 412.1236f, .intensity = 1000.0f, .chargeState = 3,
       .timeOfFragmentation = 12.35f, .timeOfSelection = 12.34567},
      {.maxIsotopeMZ = 399.0f, .firstIsotopeMZ = 399.0f, .intensity = 7.0f, .chargeState = 0,
       .timeOfFragmentation = std::nullopt, .timeOfSelection = 0.00001},
  };
}

// Whole values keep one decimal (399.0), m/z is rounded to three decimals (412.1236 to 412.124)
// and the intensity to a whole number (52345.67 to 52346). A missing fragmentation time leaves its
// field empty between two tabs, so the later columns keep their place. The m/z of the first
// isotope is not written: 499.75 appears nowhere.
const std::string expectedText =
    "Precursor max m/z\tTime of Selection\tTime of Fragmentation\tIntensity\tCharge State\n"
    "500.25\t1.0\t1.025\t52346\t2\n"
    "412.124\t12.3457\t12.35\t1000\t3\n"
    "399.0\t0.0001\t\t7\t0\n";

TEST(PrecursorSelectionResultsFileTest, WritesTabSeparatedLinesEndedByCarriageReturns) {
  // No precursors still give the header, which the operation's tests rely on for runs without
  // selections.
  EXPECT_EQ(PrecursorSelectionResultsFile::text({}), PrecursorSelectionResultsFile::headerLine);
  EXPECT_EQ(PrecursorSelectionResultsFile::text(threePrecursors()), expectedText);

  testing::TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "run-Precursors.txt";
  ASSERT_TRUE(PrecursorSelectionResultsFile::write(file, threePrecursors()).has_value());
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expectedText);
}

TEST(PrecursorSelectionResultsFileTest, AFileThatCannotBeWrittenIsAnErrorNamingIt) {
  testing::TemporaryFolder folder;
  // The folder in between is missing on purpose: write does not create it but returns an error.
  const std::filesystem::path file = folder.path() / "missing folder" / "run-Precursors.txt";
  Expected<void> written = PrecursorSelectionResultsFile::write(file, threePrecursors());
  ASSERT_FALSE(written.has_value());
  EXPECT_NE(written.error().description().find("run-Precursors.txt"), std::string::npos) << written.error().description();
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace tessivane
