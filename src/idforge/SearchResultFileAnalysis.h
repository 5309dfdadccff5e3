// SearchResultFileAnalysis - what the search result import service tells the application of a
// chosen file before the import: its type (Mascot XML, mzIdentML or unrecognised), where its type
// tag stands, where its hits lie and whether it carries fragment ion lists, which decides whether
// it can be imported.
//
// The type comes from the first typeBytes bytes ("<mascot_search_results", else "<MzIdentML", each
// without regard to ASCII case). Everything else is searched in windows of windowBytes that overlap
// by overlapBytes, so files of gigabytes are never read whole. The dictionaries are
// SearchResultFileDictionary's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/core/Value.h"

namespace tessivane {

class FileWindows;

class SearchResultFileAnalysis {
public:
  struct Limits {
    std::size_t typeBytes = 300;
    std::size_t windowBytes = 50'000'000;
    std::size_t overlapBytes = 100;
  };

  static constexpr std::string_view mascotTypeTag = "<mascot_search_results";
  static constexpr std::string_view mzIdentMLTypeTag = "<MzIdentML";

  // The analysis of the file at path, which fileURLData names. A file that is not reachable, not a
  // regular file or of unknown size is not importable; none when a Mascot file's size cannot be read.
  static std::optional<Value::Dictionary> analyzeSearchResultFile(const std::filesystem::path& path,
                                                                  const Value& fileURLData, const Limits& limits);
  static std::optional<Value::Dictionary> analyzeMascotSearchResultFile(const std::filesystem::path& path,
                                                                        const Value& fileURLData,
                                                                        const Limits& limits);
  // An empty dictionary when the file's size cannot be read.
  static Value::Dictionary analyzeMZIdentMLSearchResultFile(const std::filesystem::path& path,
                                                           const Value& fileURLData, const Limits& limits);

  // Whether the windows from `from` on hold a "<StringIons1>" element (closed in the window that
  // holds its start) whose content is longer than 10 characters.
  static bool holdsFragmentIonList(const FileWindows& windows, std::uint64_t from);
};

}  // namespace tessivane
