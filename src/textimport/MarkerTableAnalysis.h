// MarkerTableAnalysis - guesses the layout of a molecular marker table: the separator and number of
// its columns from the field counts of the lines after the first line that holds a number, the
// columns of numbers and of text, and from them the marker m/z column, the fragment m/z columns and
// the marker name and info columns.
//
// Changes nothing and keeps no state; callable from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "textimport/TextFileDescription.h"

namespace tessivane {

class MarkerTableAnalysis {
public:
  // The description of the file; nullopt when it is not reachable or is no regular file.
  static std::optional<TextFileDescription> analyzeFile(const std::filesystem::path& url);

  // Adds what the table text shows to description.
  static void describeText(std::string_view text, TextFileDescription& description);
};

}  // namespace tessivane
