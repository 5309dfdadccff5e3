// RuvTxtLineStream - a ruvTxt document's lines, one at a time, each checked.
#include "exchange/RuvTxtLineStream.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "platform/text/Utf8Text.h"

namespace tessivane {
namespace {

// Whether line holds at least count tabs. memchr skips the long cells a byte loop would crawl
// through in an unoptimised build.
bool holdsTabs(std::string_view line, std::size_t count) {
  // The search length is recomputed from the position after each tab, so a tab as the last byte
  // leaves an empty rest, in which nothing more is found.
  const char* at = line.data();
  const char* const end = line.data() + line.size();
  for (std::size_t found = 0; found < count; ++found) {
    const auto* tab = static_cast<const char*>(std::memchr(at, '\t', static_cast<std::size_t>(end - at)));
    if (tab == nullptr) return false;
    at = tab + 1;
  }
  return true;
}

}  // namespace

Expected<RuvTxtLineStream> RuvTxtLineStream::open(const std::filesystem::path& file, Limits limits) {
  // With the error code the check reports a failure instead of throwing, so a path that cannot be
  // examined also ends as notFound.
  std::error_code status;
  if (!std::filesystem::is_regular_file(file, status))
    return unexpected(Error::notFound(fmt::format("\"{}\" is no file", file.string())));
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return unexpected(Error::io(fmt::format("\"{}\" cannot be opened", file.string())));
  return RuvTxtLineStream(std::move(stream), limits);
}

RuvTxtLineStream::RuvTxtLineStream(std::ifstream file, Limits limits)
    : file_(std::move(file)), limits_(limits), buffer_(bufferBytes) {}

bool RuvTxtLineStream::fill() {
  // A read that reaches the end of the file delivers its bytes but leaves the stream no longer
  // good, so the call after it stops here. The result below is therefore judged by the byte count
  // and not by the stream's state.
  if (!file_.good()) return false;
  file_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  filled_ = static_cast<std::size_t>(file_.gcount());
  position_ = 0;
  if (file_.bad()) {
    error_ = Error::io(fmt::format("the file could not be read after line {}", linesRead_));
    return false;
  }
  return filled_ > 0;
}

std::optional<std::string> RuvTxtLineStream::nextLine() {
  if (finished_) return std::nullopt;
  std::string line;
  for (;;) {
    // The buffer is refilled only once it is used up; a line that spans several buffers keeps
    // growing in line meanwhile.
    if (position_ == filled_ && !fill()) {
      finished_ = true;
      if (error_) return std::nullopt;
      // finished_ is already set, so this piece is handed out once. A text "a\n" gives "a" and
      // then an empty line, and an empty file gives one empty line.
      return finishedLine(std::move(line));  // the piece after the last line end
    }
    // The flag is a member so that it outlasts both the call and a refill: a carriage return may
    // be the last byte of one buffer and its line feed the first of the next. One line feed at
    // most is dropped; in "a\r\n\nb" the second one stays, as the start of the line "\nb".
    if (dropsLineFeed_) {
      dropsLineFeed_ = false;
      if (buffer_[position_] == '\n') {
        ++position_;
        continue;
      }
    }
    const char* const begin = buffer_.data() + position_;
    const char* const end = buffer_.data() + filled_;
    const char* const found = lineEnd_ ? std::find(begin, end, *lineEnd_)
                                       : std::find_if(begin, end, [](char c) { return c == '\r' || c == '\n'; });
    // The length is tested before appending, so line never grows past the limit; a line of exactly
    // that many bytes passes.
    if (line.size() + static_cast<std::size_t>(found - begin) > limits_.maximumLineBytes)
      return fail(Error::limitExceeded(
          fmt::format("line {} is longer than {} bytes", linesRead_ + 1, limits_.maximumLineBytes)));
    line.append(begin, found);
    position_ += static_cast<std::size_t>(found - begin);
    if (found == end) continue;
    // From here on the other kind of line end is ordinary text: "a\nb\rc" gives "a" and "b\rc".
    if (!lineEnd_) lineEnd_ = *found;
    ++position_;
    dropsLineFeed_ = *found == '\r';
    return finishedLine(std::move(line));
  }
}

std::optional<std::string> RuvTxtLineStream::finishedLine(std::string line) {
  const std::size_t number = linesRead_ + 1;
  // The check needs the whole line, because a character of several bytes may be split between two
  // buffers.
  if (std::optional<std::size_t> offset = firstMalformedUtf8Offset(line))
    return fail(Error::malformedInput(fmt::format(
        "The text is not UTF-8: the byte in line {}, column {} begins no character.", number, *offset + 1)));
  // Cells number one more than tabs, so as many tabs as allowed cells is already too many: with a
  // limit of 3, "a\tb\tc" passes and a third tab fails.
  if (holdsTabs(line, limits_.maximumCells))
    return fail(Error::limitExceeded(fmt::format("line {} has more than {} cells", number, limits_.maximumCells)));
  // Counted only after both checks, so that linesRead_ + 1 is the number of the line in hand
  // wherever an error is worded.
  ++linesRead_;
  return line;
}

std::optional<std::string> RuvTxtLineStream::fail(Error error) {
  // The stored error is what tells a failed stream from one that simply ended, since nextLine
  // answers nullopt for both.
  error_ = std::move(error);
  finished_ = true;
  return std::nullopt;
}

}  // namespace tessivane
