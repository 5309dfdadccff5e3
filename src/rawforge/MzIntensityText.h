// MzIntensityText - text spectra: lines of an m/z value and an intensity, after any number of lines
// that are not (headers, comments).
//
// A pair is a number (optional sign, digits, decimal point, exponent), one or more blanks or line
// ends, and a second number. The data begin at the first line that begins with a pair, as the test
// below finds it; from there the text is a run of numbers separated by blanks and line ends, taken
// two at a time as m/z and intensity until the text ends or something that is not a number comes.
// Bytes are read as they are; no encoding is assumed.
#pragma once

#include <cstddef>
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

  // The pairs from position on, appended to mz and intensity; pairs of intensity 0 are left out.
  static void readPairs(std::string_view text, std::size_t position, std::vector<double>& mz,
                        std::vector<double>& intensity);

  // The number that begins at position, and where it ends.
  struct ScannedNumber {
    double value = 0.0;
    std::size_t end = 0;
  };
  static std::optional<ScannedNumber> scanNumber(std::string_view text, std::size_t position);
};

}  // namespace tessivane
