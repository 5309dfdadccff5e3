// The text of a normalised ion group's ions: its fields and lines, a group without ions, and a run
// name outside ASCII.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "exchange/NormIonGroupExport.h"
#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

// Saves small hand-built tables of ions through saveNormIonGroupExport and compares the outcome
// with literal text. Both formatters come from one plain formatter with at most two fraction
// digits, and files are read back in binary, so that tabs, line ends and encoding are seen as they
// were written.
NormIonExportFormatters formatters() {
  NumberFormatter plain;
  plain.setMaximumFractionDigits(2);
  return normIonExportFormatters(plain, plain);
}

std::string normExportFileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(NormIonGroupExport, TwoIonsOverTwoRunsGiveThreeLinesOfSixFieldsInTimeOrder) {
  NormIonExportTable table;
  table.quantityHeaders = {normIonExportHeader("Run A"), normIonExportHeader("")};
  // The ion with the later time goes in first, so the expected text also proves the sort. Its
  // missing second quantity must leave an empty cell that keeps its tab.
  table.ions.push_back({600.1234567, 20.00001, 3, 500, {7.5, std::nullopt}});
  table.ions.push_back({500.25, 12.5, 2, 1000, {250, 125}});
  testing::TemporaryFolder folder{"norm-ion-export"};
  const std::filesystem::path file = folder.path() / "ions.txt";
  const Expected<bool> written = saveNormIonGroupExport(table, formatters(), file);
  ASSERT_TRUE(written.has_value()) << written.error().message();
  EXPECT_TRUE(*written);
  // 600.1234567 comes out as 600.123457, so the two-digit limit does not govern m/z. The header
  // made from an empty run name reads Quantity.
  EXPECT_EQ(normExportFileText(file),
            "Precursor m/z\tRetention Time\tCharge State\tNormalization Intensity\tRun A\tQuantity\t\n"
            "500.25\t12.5\t2\t1000\t250\t125\t\n"
            "600.123457\t20.0001\t3\t500\t7.5\t\t\n");
}

TEST(NormIonGroupExport, NoIonsWriteNoFileAndANonAsciiRunNameFailsWithoutTouchingTheFile) {
  testing::TemporaryFolder folder{"norm-ion-export"};
  const std::filesystem::path file = folder.path() / "ions.txt";
  NormIonExportTable table;
  table.quantityHeaders = {"Run A"};
  const Expected<bool> none = saveNormIonGroupExport(table, formatters(), file);
  ASSERT_TRUE(none.has_value());
  // Having nothing to write is a success with the value false, not an error.
  EXPECT_FALSE(*none);
  EXPECT_FALSE(std::filesystem::exists(file));

  { std::ofstream(file) << "earlier"; }
  table.quantityHeaders = {"L\xC3\xA4uf 1"};
  table.ions.push_back({500, 10, 2, 1, {1.0}});
  const Expected<bool> failed = saveNormIonGroupExport(table, formatters(), file);
  ASSERT_FALSE(failed.has_value());
  EXPECT_NE(failed.error().message().find("ASCII"), std::string::npos);
  // A refusal must come before the target is truncated or replaced.
  EXPECT_EQ(normExportFileText(file), "earlier");
}

}  // namespace
}  // namespace tessivane
