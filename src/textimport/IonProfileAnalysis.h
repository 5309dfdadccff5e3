// IonProfileAnalysis - guesses the layout of an ion profile table (a column of m/z values and one
// of retention times in minutes among other columns of numbers): the number of its columns, its
// separator, and which columns hold the m/z values and the retention times.
//
// Letters are noise here: the first lines are read as numbers between separators (white space, ";"
// and ","). The m/z column is the first that holds a value that is not whole, the retention time
// column the first other one with no value above 200. Changes nothing and keeps no state; callable
// from any thread.
#pragma once

#include <filesystem>
#include <string_view>

#include "textimport/TextFileDescription.h"

namespace tessivane {

class IonProfileAnalysis {
public:
  // The description of the file; an empty one when it is not reachable or is no regular file.
  static TextFileDescription analyzeFile(const std::filesystem::path& url);

  // Adds what the table text shows to description.
  static void describeText(std::string_view text, TextFileDescription& description);
};

}  // namespace tessivane
