// SpectrumExchangePoints - decoded points and their new data folder.
#include "exchange/SpectrumExchangePoints.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "exchange/LogCategory.h"
#include "foundations/DataLibrary.h"
#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/SpectrumSingle.h"

namespace tessivane {
namespace {

// Two doubles of 8 bytes: x at offset 0, y at offset 8. The encoder and both decoders step by this
// size and must change together.
constexpr std::size_t exchangePointBytes = 16;

void putLittleEndianDouble(std::uint8_t* destination, double value) {
  auto bits = std::bit_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i, bits >>= 8) destination[i] = static_cast<std::uint8_t>(bits & 0xFF);
}

double littleEndianDouble(const std::uint8_t* source) {
  std::uint64_t bits = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Copied rather than read through a double pointer, because source may lie at any address and
    // need not be aligned.
    std::memcpy(&bits, source, sizeof bits);
  } else {
    // The last byte is the most significant, so it is taken first and shifted up by those that
    // follow.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | source[i];
  }
  return std::bit_cast<double>(bits);
}

// The data library of the program whose store holds spectrum.
DataLibrary* dataLibraryOf(const SpectrumSingle& spectrum) {
  const std::optional<ProcessServices> services = ProcessServices::of(spectrum.managedObjectContext());
  return services ? services->dataLibrary() : nullptr;
}

// Removes a folder made for points that could not be stored; a failure is only logged.
void removeNewSpectrumFolder(DataLibrary& library, const std::string& folder) {
  Expected<std::filesystem::path> location = library.URLForRelativePath(folder);
  if (!location) return;
  std::error_code error;
  // The overload with an error code does not throw, so a failed removal cannot displace the
  // storing error the caller is about to return. A folder that no longer exists is no error.
  std::filesystem::remove_all(*location, error);
  if (error)
    logWarning(exchangeLogCategory, fmt::format("The folder {} could not be removed: {}", folder, error.message()));
}

}  // namespace

// The buffer gets its full size first and is then filled in place; no points give an empty buffer.
Data encodedExchangePoints(std::span<const XYPoint> points) {
  Data bytes(points.size() * exchangePointBytes);
  std::uint8_t* out = bytes.data();
  for (const XYPoint& point : points) {
    putLittleEndianDouble(out, point.x);
    putLittleEndianDouble(out + 8, point.y);
    out += exchangePointBytes;
  }
  return bytes;
}

std::vector<XYPoint> decodedExchangePoints(std::span<const std::uint8_t> bytes) {
  // The integer division drops an incomplete last point: 40 bytes give 2 points and the last 8
  // bytes are not read.
  std::vector<XYPoint> points(bytes.size() / exchangePointBytes);
  const std::uint8_t* in = bytes.data();
  for (XYPoint& point : points) {
    point.x = littleEndianDouble(in);
    point.y = littleEndianDouble(in + 8);
    in += exchangePointBytes;
  }
  return points;
}

XYValues decodedExchangePointValues(std::span<const std::uint8_t> bytes) {
  // The same count sizes both arrays, so xValues and yValues have equal length and index i is one
  // point in both.
  const std::size_t count = bytes.size() / exchangePointBytes;
  XYValues values;
  values.xValues.resize(count);
  values.yValues.resize(count);
  const std::uint8_t* in = bytes.data();
  for (std::size_t i = 0; i < count; ++i, in += exchangePointBytes) {
    values.xValues[i] = littleEndianDouble(in);
    values.yValues[i] = littleEndianDouble(in + 8);
  }
  return values;
}

// Run this before storePointsAtNewSpectrumDataPath, which needs the folder to exist. baseName is
// joined into the path unchanged, so it must already be a single path component, such as
// safeSpectrumDataBaseName returns.
Expected<NewSpectrumDataPath> makeNewSpectrumDataPath(const SpectrumSingle& spectrum, std::string_view baseName) {
  DataLibrary* library = dataLibraryOf(spectrum);
  if (library == nullptr) return unexpected(Error::unsupported("No data library is available to the spectrum's store"));
  const bool trace = dynamic_cast<const ChromatogramSpectrum*>(&spectrum) != nullptr;
  Expected<std::string> folder = trace ? library->createDataFolderForChromatogramSpectrumWithBaseName(baseName)
                                       : library->createDataFolderForSpectrumWithBaseName(baseName);
  if (!folder) return unexpected(folder.error());
  // Formatted before folder is moved from below. The file keeps the plain baseName even if the
  // folder's name was given a number.
  std::string file = fmt::format("{}/{}", *folder, baseName);
  return NewSpectrumDataPath{std::move(*folder), std::move(file)};
}

Expected<void> storePointsAtNewSpectrumDataPath(SpectrumSingle& spectrum, const NewSpectrumDataPath& path,
                                                std::span<const double> xValues, std::span<const double> yValues) {
  // Missing points become an error value instead of an early return, because the folder has
  // already been made and must go through the same clean-up as a failed write.
  Expected<void> stored = xValues.empty() || yValues.empty()
                              ? unexpected(Error::invalidArgument("The spectrum has no data points to store"))
                              : spectrum.importPointsWithXValuesYValuesToRelativeFilePath(xValues, yValues, path.file);
  if (stored) return {};
  // The path has to be read before the next line clears it, since forgetUnsavedDataFile needs it
  // to know which file is meant.
  if (std::optional<std::string> recorded = spectrum.dataFileRelativePath()) spectrum.forgetUnsavedDataFile(*recorded);
  spectrum.setDataFileRelativePath(std::nullopt);
  if (DataLibrary* library = dataLibraryOf(spectrum)) removeNewSpectrumFolder(*library, path.folder);
  // The original error is returned, whether or not the folder could be removed.
  return stored;
}

}  // namespace tessivane
