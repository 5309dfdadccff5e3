// TextDump - diagnostic dumps of x/y data as text files in the application data folder.
#include "numerics/TextDump.h"

#include <algorithm>
#include <fmt/format.h>
#include <string>
#include <system_error>
#include <vector>

#include "foundations/DataPoint.h"
#include "foundations/ProcessReportSink.h"
#include "numerics/LogCategory.h"
#include "platform/core/ApplicationPaths.h"
#include "platform/core/Log.h"
#include "platform/io/AtomicFile.h"

namespace tessivane {
namespace {

// Point data in either form is split into an x and a y array and handed to one writer, which makes
// the folder, picks a name that no existing entry has, formats the lines and writes them in one
// go. A step that fails ends the save with an empty result: folder and write errors go to the log,
// a used-up range of names goes to the process report sink. No state is kept between calls; the
// entries already on disk are what moves the next dump to another number.
constexpr int numberedNames = 9999;

// The folder, made when missing; something else at its path is removed first.
Expected<std::filesystem::path> prepareFolder(std::string_view partialDirectoryPath) {
  std::filesystem::path folder = applicationDataFolder();
  // The sub-folder is appended to the data folder, also when it is written with a leading slash.
  const std::string_view relative = partialDirectoryPath.substr(
      std::min(partialDirectoryPath.find_first_not_of('/'), partialDirectoryPath.size()));
  // Appending an absolute path with /= would replace the data folder instead of extending it,
  // hence the cut: "/dumps/a" becomes "dumps/a". For a text of slashes only, the search gives
  // npos, min turns that into the size, and the data folder itself is used.
  if (!relative.empty()) folder /= std::filesystem::path(relative);
  std::error_code error;
  // symlink_status looks at the link itself, so a dangling link counts as present; the status call
  // below follows links, so a link to a directory is kept.
  const bool present = std::filesystem::exists(std::filesystem::symlink_status(folder, error));
  if (present && !std::filesystem::is_directory(std::filesystem::status(folder, error)))
    std::filesystem::remove_all(folder, error);  // a file, or a link to nothing or to a file
  // Only making the folder decides the result; codes left by the lookups are dropped. A folder
  // that already exists is no error to create_directories.
  error.clear();
  std::filesystem::create_directories(folder, error);
  if (error) return unexpected(Error::io(fmt::format("cannot make the folder \"{}\": {}", folder.string(), error.message())));
  return folder;
}

// Links are not followed, so a dangling link occupies its name too.
bool isTaken(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// The name itself, else name_0 ... name_9998 (before the extension); nothing when all are taken.
std::optional<std::filesystem::path> freeFileName(const std::filesystem::path& folder, std::string_view fileName) {
  std::filesystem::path name(fileName);
  // "run" becomes "run.txt" before the first lookup, so the numbered names carry the extension as
  // well: "run_0.txt", "run_1.txt".
  if (!name.has_extension()) name += ".txt";
  if (!isTaken(folder / name)) return folder / name;
  const std::string stem = name.stem().string();
  const std::string extension = name.extension().string();
  for (int number = 0; number < numberedNames; ++number) {
    const std::filesystem::path candidate = folder / fmt::format("{}_{}{}", stem, number, extension);
    if (!isTaken(candidate)) return candidate;
  }
  return std::nullopt;
}

void reportAllNamesTaken(const std::filesystem::path& folder) {
  Report report;
  report.style = ReportStyle::warning;
  report.informativeText = fmt::format(
      "Could not save data to file. There is a problem with the file name. Clean out the directory: {}.", folder.string());
  processReportSink().report(report);
}

// Six significant digits are kept, so 1234.5678 is written as 1234.57. The spans are indexed
// unchecked: count must not exceed the size of either.
std::string linesOf(std::span<const double> x, std::span<const double> y, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += fmt::format("{:g}\t{:g}\n", x[i], y[i]);
  return text;
}

}  // namespace

std::optional<std::filesystem::path> saveDataWithX(std::span<const double> x, std::span<const double> y,
                                                   std::string_view fileName, std::string_view partialDirectoryPath) {
  Expected<std::filesystem::path> folder = prepareFolder(partialDirectoryPath);
  if (!folder) {
    logError(numericsLogCategory, fmt::format("Could not save file to disk. Reason: {}", folder.error().description()));
    return std::nullopt;
  }
  const std::optional<std::filesystem::path> path = freeFileName(*folder, fileName);
  if (!path) {
    reportAllNamesTaken(*folder);
    return std::nullopt;
  }
  // With 5 x values and 3 y values, 3 lines are written and the last two x values are dropped.
  const std::size_t count = std::min(x.size(), y.size());
  if (Expected<void> written = writeFileAtomically(*path, std::string_view(linesOf(x, y, count))); !written) {
    logError(numericsLogCategory,
             fmt::format("Could not save file to disk. Reason: {}", written.error().description()));
    return std::nullopt;
  }
  logInfo(numericsLogCategory, fmt::format("File with {} number of points saved to {}", count, path->string()));
  return path;
}

std::optional<std::filesystem::path> saveData(std::span<const XYPoint> points, std::string_view fileName,
                                              std::string_view partialDirectoryPath) {
  std::vector<double> x(points.size());
  std::vector<double> y(points.size());
  // XYPoint interleaves x and y, while the writer takes two separate arrays.
  for (std::size_t i = 0; i < points.size(); ++i) {
    x[i] = points[i].x;
    y[i] = points[i].y;
  }
  return saveDataWithX(x, y, fileName, partialDirectoryPath);
}

std::optional<std::filesystem::path> saveDataPoints(std::span<const DataPoint> points, std::string_view fileName,
                                                    std::string_view partialDirectoryPath) {
  std::vector<double> x(points.size());
  std::vector<double> y(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    x[i] = points[i].xValue();
    y[i] = points[i].yValue();
  }
  return saveDataWithX(x, y, fileName, partialDirectoryPath);
}

}  // namespace tessivane
