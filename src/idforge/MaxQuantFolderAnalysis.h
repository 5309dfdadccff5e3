// MaxQuantFolderAnalysis - the check of a chosen MaxQuant result folder: whether it holds the four
// tables an import reads, each with the columns it needs, with a report of what is wrong for the
// user and the raw file names the import will make one search result of each.
//
// The dictionary is SearchResultFileDictionary's folder dictionary; the report ("errorInfos") is an
// attributed text. The tables are those of requiredFiles, in their order.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/text/AttributedText.h"

namespace tessivane {

class MaxQuantFolderAnalysis {
public:
  struct RequiredFile {
    std::string_view name;
    std::vector<std::string> requiredColumns;
    std::vector<std::string> expectedColumns;
  };

  // The four tables of a result folder and the columns checked in each.
  static const std::vector<RequiredFile>& requiredFiles();

  static Value::Dictionary analyzeMaxQuantSearchResultFolder(const std::filesystem::path& folder);

  // "No errors occurred.", or the errors numbered, followed by "The file will not be imported." in
  // bold.
  static AttributedText report(std::span<const Error> errors);
  // The message of the missing required files (given in table order).
  static std::string missingFilesMessage(std::span<const std::string_view> missing);
};

}  // namespace tessivane
