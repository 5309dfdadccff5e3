// RuvTxtText - how ruvTxt text splits into lines and cells.
#include "exchange/RuvTxtText.h"

namespace tessivane {
namespace {

// Cuts a text at each occurrence of one separator, so n separators give n + 1 pieces; lines and
// cells both come from this loop.
std::vector<std::string_view> splitRuvTxtAt(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(separator, start)) != std::string_view::npos; start = end + 1)
    pieces.push_back(text.substr(start, end - start));
  // The rest after the last separator: "a\t" leaves start at 2, the size, where substr still gives
  // an empty view.
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace

std::vector<std::string_view> splitRuvTxtLines(std::string_view text) {
  const std::size_t firstEnd = text.find_first_of("\r\n");
  if (firstEnd != std::string_view::npos && text[firstEnd] == '\n') return splitRuvTxtAt(text, '\n');
  std::vector<std::string_view> lines = splitRuvTxtAt(text, '\r');
  // Piece 0 follows no carriage return, so the check begins at 1.
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (lines[i].starts_with('\n')) lines[i].remove_prefix(1);
  return lines;
}

std::vector<std::string_view> splitRuvTxtCells(std::string_view line) { return splitRuvTxtAt(line, '\t'); }

}  // namespace tessivane
