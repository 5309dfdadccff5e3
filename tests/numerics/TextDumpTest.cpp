// Tests of the diagnostic text dumps.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fstream>
#include <memory>
#include <sstream>

#include "foundations/DataPoint.h"
#include "foundations/ProcessReportSink.h"
#include "numerics/TextDump.h"
#include "platform/core/ApplicationPaths.h"
#include "platform/core/RecordingReportSink.h"

namespace tessivane {
namespace {

// Writes small dumps below the application data folder and reads them back byte for byte, then
// checks what happens when a name or the folder's place is taken. Each test uses a folder name of
// its own, and the expected file names hold only if that folder has no such files beforehand. This
// reader opens in binary mode so that line ends are not translated, and gives an empty string for
// a file it cannot open.
std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(TextDump, WritesLinesAndNumbersTakenNames) {
  const std::vector<double> x{1, 0.5, 1e-7};
  const std::vector<double> y{2, 123456789, -3};
  const auto first = saveDataWithX(x, y, "peak", "dumpNames");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, applicationDataFolder() / "dumpNames" / "peak.txt");
  // Numbers keep six significant digits, so 123456789 is written as 1.23457e+08.
  EXPECT_EQ(contentsOf(*first), "1\t2\n0.5\t1.23457e+08\n1e-07\t-3\n");

  const auto second = saveDataWithX(x, std::vector<double>{7}, "peak", "dumpNames");
  ASSERT_TRUE(second.has_value());
  // The first taken name gets the suffix _0, not _1, and the existing file is kept.
  EXPECT_EQ(second->filename(), "peak_0.txt");
  // Three x but one y make a single line: the shorter list sets the length.
  EXPECT_EQ(contentsOf(*second), "1\t7\n");

  // The leading slash must be dropped before joining, since std::filesystem would otherwise treat
  // the folder as absolute and discard the data folder. A name with an extension gets no .txt.
  const auto withExtension = saveData(std::vector<XYPoint>{{1, 2}}, "data.dat", "/dumpNames");
  ASSERT_TRUE(withExtension.has_value());
  EXPECT_EQ(*withExtension, applicationDataFolder() / "dumpNames" / "data.dat");
  EXPECT_EQ(contentsOf(*withExtension), "1\t2\n");

  const std::vector<DataPoint> dataPoints{DataPoint(3, 4), DataPoint(5, 6)};
  const auto fromDataPoints = saveDataPoints(dataPoints, "points", "dumpNames");
  ASSERT_TRUE(fromDataPoints.has_value());
  EXPECT_EQ(contentsOf(*fromDataPoints), "3\t4\n5\t6\n");
}

TEST(TextDump, ReplacesAFileWhereTheFolderBelongs) {
  const std::filesystem::path blocker = applicationDataFolder() / "dumpBlocked";
  std::filesystem::create_directories(applicationDataFolder());
  std::ofstream(blocker) << "not a folder";
  const auto written = saveData(std::vector<XYPoint>{{1, 2}}, "peak", "dumpBlocked");
  ASSERT_TRUE(written.has_value());
  EXPECT_TRUE(std::filesystem::is_directory(blocker));
}

TEST(TextDump, AllNamesTakenIsReportedAndNothingIsWritten) {
  const std::filesystem::path folder = applicationDataFolder() / "dumpFull";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "peak.txt");
  // Together with peak.txt these are 9999 + 1 = 10000 files, peak_0 to peak_9998, which uses up
  // the names. Each temporary stream creates an empty file and closes it at once.
  for (int i = 0; i < 9999; ++i) std::ofstream(folder / fmt::format("peak_{}.txt", i));
  auto sink = std::make_shared<RecordingReportSink>();
  setProcessReportSink(sink);
  const auto written = saveDataWithX(std::vector<double>{1}, std::vector<double>{2}, "peak", "dumpFull");
  // The sink is process-wide, so it is reset before the checks; a failing ASSERT would otherwise
  // leave it installed for later tests.
  setProcessReportSink(nullptr);
  EXPECT_FALSE(written.has_value());
  ASSERT_EQ(sink->reports().size(), 1u);
  EXPECT_EQ(sink->reports()[0].informativeText,
            "Could not save data to file. There is a problem with the file name. Clean out the directory: " +
                folder.string() + ".");
  // Still 10000 entries: nothing was added and nothing was deleted to make room.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 10000);
}

}  // namespace
}  // namespace tessivane
