// CentroidCharacteristics - whether the spectra of a file are centroided, guessed from a window.
#include "rawforge/CentroidCharacteristics.h"

#include <system_error>

#include "platform/io/FileByteRange.h"

namespace tessivane {
namespace {

constexpr std::size_t absent = std::string_view::npos;

struct Level {
  std::int64_t value = 0;
  std::size_t end = 0;  // after its digits
};

// The integer at the next decimal digit from position.
std::optional<Level> levelAfter(std::string_view text, std::size_t position) {
  std::size_t digit = text.find_first_of("0123456789", position);
  if (digit == absent) return std::nullopt;
  std::int64_t value = 0;
  std::size_t end = digit;
  constexpr std::int64_t largest = 999'999'999'999;
  for (; end < text.size() && text[end] >= '0' && text[end] <= '9'; ++end)
    if (value <= largest) value = value * 10 + (text[end] - '0');
  return Level{value, end};
}

std::size_t findOrEnd(std::string_view text, std::string_view needle, std::size_t from) {
  std::size_t found = text.find(needle, from);
  return found == absent ? text.size() : found;
}

void setFlagOfLevel(CentroidFlags& flags, std::int64_t level) {
  if (level == 1) flags.msCentroided = true;
  if (level == 2) flags.msmsCentroided = true;
}

// The end of the last occurrence of marker from start that ends before limit, and the first that
// ends at or after it (none when there is none).
struct MarkerStep {
  std::size_t previousEnd;
  std::optional<std::size_t> reachingStart;
};
MarkerStep stepToMarkerReaching(std::string_view text, std::string_view marker, std::size_t start, std::size_t limit) {
  MarkerStep step{start, std::nullopt};
  for (std::size_t position = start;;) {
    std::size_t found = text.find(marker, position);
    if (found == absent) return step;
    std::size_t end = found + marker.size();
    if (end >= limit) {
      step.reachingStart = found;
      return step;
    }
    step.previousEnd = end;
    position = end;
  }
}

// mzXML: the scan whose level ends at levelEnd is centroided when its start tag says so; a scan
// that says nothing follows the file's data processing, when the first centroided="1" of the
// window lies in a dataProcessing element. The start tag is taken from the last "<scan" at most 100
// characters before levelEnd (else from there) up to the next '>'.
bool mzXMLScanIsCentroided(std::string_view text, std::size_t levelEnd, bool processingSaysCentroided) {
  constexpr std::size_t lookBack = 100;
  std::size_t earliest = levelEnd > lookBack ? levelEnd - lookBack : 0;
  std::size_t tagStart = text.rfind("<scan", levelEnd);
  if (tagStart == absent || tagStart < earliest) tagStart = earliest;
  std::size_t tagEnd = findOrEnd(text, ">", levelEnd);
  std::string_view tag = text.substr(tagStart, tagEnd - tagStart);
  if (tag.find("centroided=\"1\"") != absent) return true;
  if (tag.find("centroided=") != absent) return false;
  return processingSaysCentroided;
}

bool liesInDataProcessing(std::string_view text, std::size_t position) {
  std::size_t tagStart = text.rfind('<', position);
  return tagStart != absent && text.substr(tagStart).starts_with("<dataProcessing");
}

std::optional<CentroidFlags> ofFileWindow(const std::filesystem::path& path, std::size_t windowBytes,
                                          std::optional<CentroidFlags> (*ofText)(std::string_view)) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  CentroidCharacteristics::Window window = CentroidCharacteristics::windowOfFile(size, windowBytes);
  if (window.length == 0) return std::nullopt;
  Expected<std::string> text = readFileByteRange(path, window.start, window.length);
  if (!text || text->empty()) return std::nullopt;
  return ofText(*text);
}

}  // namespace

CentroidCharacteristics::Window CentroidCharacteristics::windowOfFile(std::uint64_t fileSize, std::size_t windowBytes) {
  std::uint64_t start = fileSize / 3;
  if (start + windowBytes > fileSize) start = fileSize > windowBytes ? fileSize - windowBytes : 0;
  std::uint64_t left = fileSize - start;
  return Window{start, static_cast<std::size_t>(left < windowBytes ? left : windowBytes)};
}

std::optional<CentroidFlags> CentroidCharacteristics::ofMZMLText(std::string_view text) {
  constexpr std::string_view centroid = "centroid spectrum";
  constexpr std::string_view msLevel = "ms level";
  constexpr std::string_view value = "value";
  constexpr std::size_t lookBack = 1500;
  std::size_t c = text.find(centroid);
  if (c == absent) return std::nullopt;
  CentroidFlags flags;
  MarkerStep step = stepToMarkerReaching(text, msLevel, c > lookBack ? c - lookBack : 0, c);
  if (!step.reachingStart) return flags;
  std::size_t valueAt = text.find(value, step.previousEnd);
  std::optional<Level> level = valueAt == absent ? std::nullopt : levelAfter(text, valueAt + value.size());
  if (!level) return flags;
  setFlagOfLevel(flags, level->value);
  if (level->value != 1 && level->value != 2) return flags;
  const std::int64_t other = 3 - level->value;
  for (std::size_t position = 0;;) {
    std::size_t found = text.find(msLevel, position);
    if (found == absent) break;
    std::size_t valueOfIt = text.find(value, found + msLevel.size());
    std::optional<Level> read = valueOfIt == absent ? std::nullopt : levelAfter(text, valueOfIt + value.size());
    if (!read) break;
    position = read->end;
    if (read->value != other) continue;
    if (findOrEnd(text, centroid, position) < findOrEnd(text, "profile spectrum", position))
      flags = CentroidFlags{true, true};
    break;
  }
  return flags;
}

std::optional<CentroidFlags> CentroidCharacteristics::ofMZXMLText(std::string_view text) {
  constexpr std::string_view centroided = "centroided=\"1\"";
  constexpr std::string_view msLevel = "msLevel=";
  constexpr std::size_t lookBack = 100;
  constexpr int attempts = 2;
  CentroidFlags flags;
  const std::size_t first = text.find(centroided);
  if (first == absent) return flags;
  std::optional<std::int64_t> level;
  for (std::size_t c = first, attempt = 0; c != absent && attempt < attempts; ++attempt) {
    MarkerStep step = stepToMarkerReaching(text, msLevel, c > lookBack ? c - lookBack : 0, c);
    if (!step.reachingStart) break;
    std::optional<Level> read = levelAfter(text, *step.reachingStart + msLevel.size());
    if (!read) break;
    if (read->value == 1 || read->value == 2) {
      level = read->value;
      break;
    }
    c = text.find(centroided, c + 1);
  }
  if (!level) return flags;
  setFlagOfLevel(flags, *level);
  const std::int64_t other = 3 - *level;
  for (std::size_t position = 0;;) {
    std::size_t found = text.find(msLevel, position);
    if (found == absent) break;
    std::optional<Level> read = levelAfter(text, found + msLevel.size());
    if (!read) break;
    position = read->end;
    if (read->value != other) continue;
    if (mzXMLScanIsCentroided(text, read->end, liesInDataProcessing(text, first))) flags = CentroidFlags{true, true};
    break;
  }
  return flags;
}

std::optional<CentroidFlags> CentroidCharacteristics::ofMZDataText(std::string_view text) {
  constexpr std::string_view discrete = "\"discrete\"";
  constexpr std::string_view msLevel = "msLevel";
  constexpr std::size_t lookBack = 400;
  std::size_t d = text.find(discrete);
  if (d == absent) return std::nullopt;
  CentroidFlags flags;
  std::size_t levelAt = text.find(msLevel, d);
  std::optional<Level> level = levelAt == absent ? std::nullopt : levelAfter(text, levelAt + msLevel.size());
  if (!level || (level->value != 1 && level->value != 2)) return flags;
  setFlagOfLevel(flags, level->value);
  const std::int64_t other = 3 - level->value;
  for (std::size_t position = 0;;) {
    std::size_t found = text.find(msLevel, position);
    if (found == absent) break;
    std::optional<Level> read = levelAfter(text, found + msLevel.size());
    if (!read) break;
    position = read->end;
    if (read->value != other) continue;
    std::size_t from = read->end >= lookBack ? read->end - lookBack : 0;
    if (findOrEnd(text, discrete, from) < findOrEnd(text, "\"continuous\"", from)) flags = CentroidFlags{true, true};
    break;
  }
  return flags;
}

std::optional<CentroidFlags> CentroidCharacteristics::ofMZMLFile(const std::filesystem::path& path,
                                                                 std::size_t windowBytes) {
  return ofFileWindow(path, windowBytes, &ofMZMLText);
}

std::optional<CentroidFlags> CentroidCharacteristics::ofMZXMLFile(const std::filesystem::path& path,
                                                                  std::size_t windowBytes) {
  return ofFileWindow(path, windowBytes, &ofMZXMLText);
}

std::optional<CentroidFlags> CentroidCharacteristics::ofMZDataFile(const std::filesystem::path& path,
                                                                   std::size_t windowBytes) {
  return ofFileWindow(path, windowBytes, &ofMZDataText);
}

}  // namespace tessivane
