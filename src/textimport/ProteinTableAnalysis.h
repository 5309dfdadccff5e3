// ProteinTableAnalysis - guesses the layout of a protein table: the separator and number of its
// columns from the spread of the field counts of its first lines, the columns of numbers and of
// text, and the columns of charge state, retention time, peptide sequence, protein name, protein
// info and peptide info.
//
// Changes nothing and keeps no state; callable from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "textimport/TextFileDescription.h"

namespace tessivane {

class ProteinTableAnalysis {
public:
  // The description of the file; nullopt when it is not reachable or is no regular file.
  static std::optional<TextFileDescription> analyzeFile(const std::filesystem::path& url);

  // Adds what the table text shows to description. Without a separator under which the lines have
  // more than one field on average, only numberOfColumns 0 and the separator "\t" are added and the
  // table is not importable.
  static void describeText(std::string_view text, TextFileDescription& description);
};

}  // namespace tessivane
