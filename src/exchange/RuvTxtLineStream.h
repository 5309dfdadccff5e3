// RuvTxtLineStream - the lines of a ruvTxt document read from its file one at a time, so that a
// document of any size is read in memory bounded by its longest line.
//
// Lines end as splitRuvTxtLines ends them (RuvTxtText.h): at the first kind of line end the document
// uses, carriage return (with one line feed right after it dropped) or line feed. The piece after
// the last line end is a line too, empty when the text ends with one. Each line is checked as it is
// read: at most maximumLineBytes bytes, at most maximumCells cells, UTF-8 text. A line that is not
// ends the stream with an error that names it (line numbers from 1); so does a file that cannot be
// read further.
//
// Used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

class RuvTxtLineStream {
public:
  struct Limits {
    std::size_t maximumLineBytes = std::size_t{64} << 20;
    std::size_t maximumCells = std::size_t{1} << 16;
  };

  // An error (notFound) for a path that names no regular file, else one of the opening.
  [[nodiscard]] static Expected<RuvTxtLineStream> open(const std::filesystem::path& file, Limits limits);

  // The next line; nullopt after the last one or once the stream has failed (error()).
  std::optional<std::string> nextLine();
  const std::optional<Error>& error() const { return error_; }
  // The lines handed out so far.
  std::size_t linesRead() const { return linesRead_; }

private:
  RuvTxtLineStream(std::ifstream file, Limits limits);
  // More bytes in the buffer; false at the end of the file or on a failure (error_).
  bool fill();
  std::optional<std::string> finishedLine(std::string line);
  std::optional<std::string> fail(Error error);

  static constexpr std::size_t bufferBytes = std::size_t{1} << 20;

  std::ifstream file_;
  Limits limits_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  std::optional<char> lineEnd_;  // decided by the first line end met
  bool dropsLineFeed_ = false;   // a carriage return ended the last line
  bool finished_ = false;
  std::size_t linesRead_ = 0;
  std::optional<Error> error_;
};

}  // namespace tessivane
