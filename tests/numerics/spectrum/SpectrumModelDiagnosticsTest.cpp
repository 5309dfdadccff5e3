// SpectrumModelDiagnosticsTest - the text dumps of a model.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/ApplicationPaths.h"

namespace tessivane {
namespace {

// Checks the text tables a spectrum model writes by reading the files back and comparing line
// counts and single rows. The helper splits at the newline alone in binary mode, so a carriage
// return would stay in the line, and a file that cannot be opened gives no lines, which the
// comparisons then report. The first test looks in the application data folder's temp folder, the
// second at the path the save call returns.
std::vector<std::string> linesOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line, '\n')) lines.push_back(line);
  return lines;
}

TEST(SpectrumModelDiagnosticsTest, CompleteModelTestWritesItsFourTables) {
  SpectrumModel model = SpectrumModel::standardSpectrumModel();
  model.setXAxisModelCoefficients({300.0, 0.005});
  model.saveCompleteModelTest();
  const std::filesystem::path folder = applicationDataFolder() / "temp";
  EXPECT_EQ(linesOf(folder / "eigenPeak.txt").size(), 18u);
  const std::vector<std::string> widths = linesOf(folder / "peakWidthFunction.txt");
  ASSERT_EQ(widths.size(), 20u);
  EXPECT_EQ(widths[1], "170\t0.1");
  EXPECT_EQ(linesOf(folder / "xUncertaintyFunction.txt").size(), 20u);
  // Separate peaks: one line per grid index of each of the hundred model peaks.
  const std::optional<CentroidedModelPeak> one = model.modelPeakForCentroidedDataPoint({350.0, 10000.0});
  ASSERT_TRUE(one);
  // The product relies on every model peak covering as many grid indexes as the one measured at
  // m/z 350.
  EXPECT_EQ(linesOf(folder / "modeledPeaks.txt").size(), 100 * one->xIndexRange.length);
}

TEST(SpectrumModelDiagnosticsTest, AModelWithoutWidthFunctionWritesOneZeroLine) {
  const std::optional<std::filesystem::path> file =
      SpectrumModel().savePeakWidthFunctionFromXToXToFileName(100.0, 200.0, "noWidth");
  ASSERT_TRUE(file);
  EXPECT_EQ(linesOf(*file), (std::vector<std::string>{"0\t0"}));
}

}  // namespace
}  // namespace tessivane
