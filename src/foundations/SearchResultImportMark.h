// SearchResultImportMark - where the import mark of a search result lies: a search result has no
// data folder, so its mark is a file of its own in the library's temporary data, named after the
// result and naming it by its URI (ImportMark).
#pragma once

#include <filesystem>

#include "foundations/ImportMark.h"
#include "platform/core/Error.h"

namespace tessivane {

class DataLibrary;
class ManagedObjectID;

class SearchResultImportMark {
public:
  static constexpr std::string_view folderName = "Search Result Imports";
  static constexpr std::string_view fileExtension = ".importing";

  // The folder of the marks, made when missing.
  [[nodiscard]] static Expected<std::filesystem::path> folder(const DataLibrary& library);
  // The mark of result in folder.
  static std::filesystem::path fileOf(const std::filesystem::path& folder, const ManagedObjectID& result);
  // Marks the import of result as running in this process.
  [[nodiscard]] static Expected<ImportMark> place(const DataLibrary& library, const ManagedObjectID& result);
};

}  // namespace tessivane
