// SearchResultFileAnalysis - the type of a chosen search result file and where its parts lie.
#include "idforge/SearchResultFileAnalysis.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "foundations/protocols/SearchResultFileDictionary.h"
#include "idforge/FileWindows.h"
#include "platform/io/FileByteRange.h"
#include "platform/text/AsciiSearch.h"

namespace tessivane {
namespace {

using Keys = SearchResultFileDictionary;

constexpr std::string_view hitsStartTag = "<hits>";
constexpr std::string_view hitsEndTag = "</hits>";
constexpr std::string_view ionListStartTag = "<StringIons1>";
constexpr std::string_view ionListEndTag = "</StringIons1>";
constexpr std::size_t shortestIonList = 11;
constexpr std::string_view ionTypeStartTag = "<IonType";
constexpr std::string_view ionTypeEndTag = "</IonType>";

struct TypeTag {
  std::string_view typeOfData;
  std::size_t location = 0;
  std::size_t length = 0;
};

Value::Dictionary fileDictionary(const std::filesystem::path& path, const Value& fileURLData) {
  Value::Dictionary dictionary{{std::string(Keys::fileURLData), fileURLData}};
  if (!path.stem().empty()) dictionary.emplace(std::string(Keys::fileName), path.stem().string());
  return dictionary;
}

std::optional<std::uint64_t> fileSizeOf(const std::filesystem::path& path) {
  std::error_code error;
  std::uint64_t size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

TypeTag typeTagOf(std::string_view start) {
  std::size_t mascot = findIgnoringAsciiCase(start, SearchResultFileAnalysis::mascotTypeTag);
  if (mascot != std::string_view::npos)
    return TypeTag{Keys::mascotXML, mascot, SearchResultFileAnalysis::mascotTypeTag.size()};
  std::size_t mzIdentML = findIgnoringAsciiCase(start, SearchResultFileAnalysis::mzIdentMLTypeTag);
  if (mzIdentML != std::string_view::npos)
    return TypeTag{Keys::mzIdentML, mzIdentML, SearchResultFileAnalysis::mzIdentMLTypeTag.size()};
  return TypeTag{Keys::unrecognized};
}

// The type tag in the first bytes of the file; unrecognised when they cannot be read.
TypeTag typeTagOfFile(const std::filesystem::path& path, const SearchResultFileAnalysis::Limits& limits) {
  Expected<std::string> start = readFileByteRange(path, 0, limits.typeBytes);
  if (!start) return TypeTag{Keys::unrecognized};
  return typeTagOf(*start);
}

Value rangeValue(const TypeTag& tag) {
  return Value::Dictionary{{std::string(Keys::rangeLocation), static_cast<std::int64_t>(tag.location)},
                           {std::string(Keys::rangeLength), static_cast<std::int64_t>(tag.length)}};
}

FileWindows windowsOf(const std::filesystem::path& path, std::uint64_t size,
                      const SearchResultFileAnalysis::Limits& limits) {
  return FileWindows(path, size, limits.windowBytes, limits.windowBytes - limits.overlapBytes);
}

void setPositions(Value::Dictionary& dictionary, std::optional<std::uint64_t> start, std::optional<std::uint64_t> end) {
  if (start) dictionary.insert_or_assign(std::string(Keys::bytePositionOfStartOfHits), static_cast<std::int64_t>(*start));
  if (end) dictionary.insert_or_assign(std::string(Keys::bytePositionOfEndOfHits), static_cast<std::int64_t>(*end));
}

void setFound(Value::Dictionary& dictionary, bool found) {
  dictionary.insert_or_assign(std::string(Keys::fragmentIonsFound), found ? Keys::found : Keys::notFound);
  dictionary.insert_or_assign(std::string(Keys::importable), found ? Keys::yes : Keys::no);
}

}  // namespace

std::optional<Value::Dictionary> SearchResultFileAnalysis::analyzeSearchResultFile(const std::filesystem::path& path,
                                                                                   const Value& fileURLData,
                                                                                   const Limits& limits) {
  Value::Dictionary dictionary = fileDictionary(path, fileURLData);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) || !fileSizeOf(path)) {
    dictionary.insert_or_assign(std::string(Keys::importable), Keys::no);
    return dictionary;
  }
  TypeTag tag = typeTagOfFile(path, limits);
  if (tag.typeOfData == Keys::mascotXML) return analyzeMascotSearchResultFile(path, fileURLData, limits);
  if (tag.typeOfData == Keys::mzIdentML) return analyzeMZIdentMLSearchResultFile(path, fileURLData, limits);
  dictionary.insert_or_assign(std::string(Keys::importable), Keys::no);
  dictionary.insert_or_assign(std::string(Keys::typeOfData), Keys::unrecognized);
  return dictionary;
}

std::optional<Value::Dictionary> SearchResultFileAnalysis::analyzeMascotSearchResultFile(
    const std::filesystem::path& path, const Value& fileURLData, const Limits& limits) {
  std::optional<std::uint64_t> size = fileSizeOf(path);
  if (!size) return std::nullopt;
  FileWindows windows = windowsOf(path, *size, limits);
  std::optional<std::uint64_t> start = windows.findFirst(hitsStartTag, 0, *size, FileWindows::Case::exact);
  std::optional<std::uint64_t> end;
  if (start) {
    end = windows.findFirst(hitsEndTag, *start, *size, FileWindows::Case::exact);
    if (end) *end += hitsEndTag.size();
  }
  bool found = holdsFragmentIonList(windows, end.value_or(start.value_or(0)));

  Value::Dictionary dictionary = fileDictionary(path, fileURLData);
  dictionary.insert_or_assign(std::string(Keys::typeOfData), Keys::mascotXML);
  dictionary.insert_or_assign(std::string(Keys::textRangeOfTypeIdentifier), rangeValue(typeTagOfFile(path, limits)));
  setPositions(dictionary, start, end);
  setFound(dictionary, found);
  return dictionary;
}

Value::Dictionary SearchResultFileAnalysis::analyzeMZIdentMLSearchResultFile(const std::filesystem::path& path,
                                                                            const Value& fileURLData,
                                                                            const Limits& limits) {
  std::optional<std::uint64_t> size = fileSizeOf(path);
  if (!size) return {};
  FileWindows windows = windowsOf(path, *size, limits);
  std::optional<std::uint64_t> start;
  std::optional<std::uint64_t> end;
  if (*size > 0) start = windows.findFirst(ionTypeStartTag, 0, *size, FileWindows::Case::exact);
  if (start) {
    end = windows.findLast(ionTypeEndTag, *start, FileWindows::Case::exact);
    if (end) *end += ionTypeEndTag.size();
  }

  Value::Dictionary dictionary = fileDictionary(path, fileURLData);
  dictionary.insert_or_assign(std::string(Keys::typeOfData), Keys::mzIdentML);
  dictionary.insert_or_assign(std::string(Keys::textRangeOfTypeIdentifier), rangeValue(typeTagOfFile(path, limits)));
  setPositions(dictionary, start, end);
  setFound(dictionary, start.has_value());
  return dictionary;
}

// Every element whose end lies in the window that holds its start counts. An element that a window
// cuts is looked at again from its start in the next window; one longer than a whole window holds
// more than enough characters.
bool SearchResultFileAnalysis::holdsFragmentIonList(const FileWindows& windows, std::uint64_t from) {
  bool found = false;
  std::uint64_t offset = from;
  std::size_t windowBytes = 0;
  while (offset < windows.fileSize() && !found) {
    std::optional<std::size_t> cut;
    bool read = windows.visit(offset, offset + 1, [&](std::string_view text, std::uint64_t) {
      windowBytes = text.size();
      std::size_t at = 0;
      while (!found) {
        std::size_t open = text.find(ionListStartTag, at);
        if (open == std::string_view::npos) break;
        std::size_t content = open + ionListStartTag.size();
        std::size_t close = text.find(ionListEndTag, content);
        if (close == std::string_view::npos) {
          cut = open;
          break;
        }
        found = close - content >= shortestIonList;
        at = close + ionListEndTag.size();
      }
      return true;
    });
    if (!read || found || offset + windowBytes >= windows.fileSize()) break;
    if (cut && *cut == 0) return true;
    std::uint64_t advance = windows.advanceBytes();
    offset += cut ? std::min<std::uint64_t>(*cut, advance) : advance;
  }
  return found;
}

}  // namespace tessivane
