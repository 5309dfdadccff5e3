// MzIntensityText - text spectra: lines of an m/z value and an intensity, after any number of lines
// that are not (headers, comments).
//
// A pair is a number (optional sign, digits, decimal point, exponent), one or more blanks or line
// ends, and a second number; the analysis of a file's type looks for a line that begins with one.
//
// The peaks are read line by line: a line of exactly two numbers is a peak (m/z, intensity); any
// other line is not. Lines before the first such line are a header; others are passed over. The first line of two
// numbers is a DTA file's precursor line, not a peak, when its second number is a whole charge of 1 to 9 and either
// the file is a DTA file (its name ends in ".dta") or its first number (the singly protonated mass) lies above every
// m/z that follows: a file of another name may be a peak list that begins with a small peak. A file holds one peak list: lines that are not peaks
// after the first peak, followed by peaks again, begin a second list (as blank lines and header lines do in PKL and MS1
// files), and the reader says where. Bytes are read as they are; no encoding is assumed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tessivane {

class MzIntensityText {
public:
  struct PairLine {
    std::size_t lineStart = 0;  // where the line with the first pair begins
    bool isFollowed = false;    // some text follows the pair; a pair that ends the text does not count
  };

  // Searches from the start: while no pair begins where the search stands, it moves past the next
  // run of line ends (from wherever the failed test left off, which may lie inside the line) and
  // tests again. None when the text ends first.
  static std::optional<PairLine> findFirstPair(std::string_view text);

  // True when the text passes for a text spectrum: a pair is found and text follows it.
  static bool isMzIntensityText(std::string_view text);

  struct PeakList {
    std::vector<double> mz;
    std::vector<double> intensity;              // peaks of intensity 0 are left out
    std::optional<std::size_t> precursorLine;   // the line number (from 1) of a DTA precursor line
    std::size_t headerLines = 0;                // non-blank lines before the first peak or precursor line
    std::size_t linesPassedOver = 0;            // non-blank lines after it that are not peaks (after the list)
    std::size_t firstLinePassedOver = 0;        // the line number of the first of them
    bool wasSorted = false;                     // the peaks were not in m/z order and were sorted
    std::optional<std::size_t> secondListLine;  // where a second peak list begins (its first non-blank line)
  };
  // The first line of two numbers of a DTA file is its precursor line whenever it can be one.
  enum class Kind { anyText, dtaFile };
  static PeakList readPeakList(std::string_view text, Kind kind = Kind::anyText);
  static Kind kindOfFile(const std::filesystem::path& file);

  // The number that begins at position, and where it ends.
  struct ScannedNumber {
    double value = 0.0;
    std::size_t end = 0;
  };
  static std::optional<ScannedNumber> scanNumber(std::string_view text, std::size_t position);
};

}  // namespace tessivane
