// MaxQuantTableLines - the lines of a MaxQuant text table.
#include "idforge/MaxQuantTableLines.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/text/Utf8Text.h"

namespace tessivane {
namespace {

// Cuts a file or a text in memory into lines through one buffer that is refilled a mebibyte at a
// time. next() looks for a whole line from position_ on; without one it drops the bytes it is done
// with, calls fill() and scans again. bufferOffset_ grows by whatever is erased from the front,
// which keeps line offsets relative to the input. readHeader() takes its lines from next() as
// well, so reading afterwards goes on behind the header line.
constexpr std::size_t tableLinesReadBytes = std::size_t{1} << 20;
constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

bool isTableLineBreak(char character) {
  return character == '\n' || character == '\r';
}

bool isBlankTableLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

MaxQuantTableLines::MaxQuantTableLines(const std::filesystem::path& file)
    : stream_(std::make_unique<std::ifstream>(file, std::ios::binary)) {}

MaxQuantTableLines::MaxQuantTableLines(std::string_view text)
    : stream_(std::make_unique<std::istringstream>(std::string(text), std::ios::binary)) {}

MaxQuantTableLines::~MaxQuantTableLines() = default;
MaxQuantTableLines::MaxQuantTableLines(MaxQuantTableLines&&) noexcept = default;
MaxQuantTableLines& MaxQuantTableLines::operator=(MaxQuantTableLines&&) noexcept = default;

bool MaxQuantTableLines::isOpen() const {
  auto* file = dynamic_cast<std::ifstream*>(stream_.get());
  // A stream over a text in memory is no ifstream and counts as open.
  return file == nullptr || file->is_open();
}

std::optional<std::string_view> MaxQuantTableLines::next() {
  if (failure_) return std::nullopt;
  while (true) {
    // position_ rests on the break that ended the last line, so the loop below skips it, and a CR
    // LF pair or a run of breaks with it.
    std::size_t start = position_;
    while (start < buffer_.size() && isTableLineBreak(buffer_[start])) ++start;
    std::size_t end = start;
    while (end < buffer_.size() && !isTableLineBreak(buffer_[end])) ++end;
    // Text that reaches the end of the buffer is a line only once the input has ended; before that
    // it may be the first half of a line cut by the read.
    if (end < buffer_.size() || (ended_ && start < buffer_.size())) {
      position_ = end;
      std::string_view line = std::string_view(buffer_).substr(start, end - start);
      if (isBlankTableLine(line)) continue;
      lastLineOffset_ = bufferOffset_ + start;
      // The answer points into buffer_ or decoded_, and both change in later calls. The encoding
      // is decided line by line, so one Latin-1 line does not affect the others.
      if (isWellFormedUtf8(line)) return line;
      decoded_ = utf8FromLatin1(line);
      return decoded_;
    }
    if (ended_) return std::nullopt;
    buffer_.erase(0, start);
    bufferOffset_ += start;
    position_ = 0;
    // Only the unfinished line is left in the buffer here. The test keeps an input without line
    // breaks from filling the memory.
    if (buffer_.size() > maximumLineBytes) {
      failure_ = "a line is longer than the reader takes";
      return std::nullopt;
    }
    if (!fill()) return std::nullopt;
  }
}

bool MaxQuantTableLines::fill() {
  if (!isOpen()) {
    failure_ = "the file could not be opened";
    return false;
  }
  std::size_t had = buffer_.size();
  buffer_.resize(had + tableLinesReadBytes);
  stream_->read(buffer_.data() + had, static_cast<std::streamsize>(tableLinesReadBytes));
  // The last read is usually short; the unused rest of the enlarged buffer must go, or its zero
  // bytes would count as text.
  buffer_.resize(had + static_cast<std::size_t>(stream_->gcount()));
  // Reaching the end within a read sets the fail and end flags but not bad, so a short last read
  // is no failure.
  if (stream_->bad()) {
    failure_ = std::strerror(errno);
    return false;
  }
  if (stream_->eof()) ended_ = true;
  // Waits until three bytes are there or the input has ended, then looks once. The dropped mark
  // still counts in the offset: a line right behind it starts at 3.
  if (!started_ && (buffer_.size() >= utf8ByteOrderMark.size() || ended_)) {
    started_ = true;
    if (std::string_view(buffer_).starts_with(utf8ByteOrderMark)) {
      buffer_.erase(0, utf8ByteOrderMark.size());
      bufferOffset_ += utf8ByteOrderMark.size();
    }
  }
  return true;
}

std::optional<std::vector<std::string>> MaxQuantTableLines::readHeader(std::uint64_t searchBytes) {
  while (std::optional<std::string_view> line = next()) {
    if (offsetOfLastLine() >= searchBytes) return std::nullopt;
    if (line->size() < shortestHeaderSearchLine) continue;
    // Lines of up to 9 bytes are passed over, one of exactly 10 ends the search without headers,
    // and 11 or more are split.
    if (line->size() < shortestHeaderLine) return std::nullopt;
    return splitAtTabs(*line);
  }
  return std::nullopt;
}

void MaxQuantTableLines::splitAtTabs(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  std::size_t start = 0;
  while (true) {
    std::size_t tab = line.find('\t', start);
    // The field is added before the end is tested, so a line that ends in a tab yields a last
    // empty field: "a", tab, tab, "b", tab gives "a", "", "b", "".
    fields.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return;
    start = tab + 1;
  }
}

std::vector<std::string> MaxQuantTableLines::splitAtTabs(std::string_view line) {
  std::vector<std::string> fields;
  splitAtTabs(line, fields);
  return fields;
}

}  // namespace tessivane
