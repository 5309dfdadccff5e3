// RuvTxtText - how ruvTxt text splits: into lines at every line end, a line into cells at every tab.
// Every piece counts, the empty ones included, and nothing is quoted or escaped. The pieces are views
// into the text.
#pragma once

#include <string_view>
#include <vector>

namespace tessivane {

// Lines of text: "a\rb\r" gives "a", "b" and "". The first line end of the text says which the
// text uses. Carriage returns: a line feed is then text like any other, but for one that directly
// follows a carriage return, which is dropped: "a\r\nb" gives "a" and "b". Line feeds (a text whose
// first line ends with a line feed alone): "a\nb\n" gives "a", "b" and "", and carriage returns are
// text.
std::vector<std::string_view> splitRuvTxtLines(std::string_view text);

// Cells of a line: "" gives one empty cell, "a\t" two.
std::vector<std::string_view> splitRuvTxtCells(std::string_view line);

}  // namespace tessivane
