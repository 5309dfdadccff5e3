// FolderAnalysisReport - what the MaxQuant import window shows for a selected result folder: the
// report the search result import service wrote of the folder's analysis ("errorInfos"), as plain
// text.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace tessivane {

struct FolderAnalysisReport {
  static constexpr std::string_view noReport = "No errors occurred when analyzing the file structure.";

  // The report of the folder row; noReport when it carries none (or none that can be read).
  static std::string text(const Value::Dictionary& folderRow);
};

}  // namespace tessivane
