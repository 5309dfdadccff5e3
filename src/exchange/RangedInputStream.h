// RangedInputStream - one byte range of a large file read as if it were a whole document: optional
// prefix bytes, then the bytes lower ..< upper of the file, then optional suffix bytes, each whole
// and in this order, whatever the sizes of the reads. A window of spectrum elements of a whole-run
// ruvXML file is read this way, wrapped in "<ruvXML>" and "</ruvXML>", so that the XML parser sees
// a well-formed document; only what the reader asks for is read, so no range sits in memory whole.
//
// A progress manager, when set, is told of the bytes delivered (prefix and suffix included), about
// ten times per range: whenever the bytes not yet reported exceed a tenth of the range's length.
//
// Lifecycle: make, set prefix, suffix and progress manager, open, read until 0, close. A file that
// cannot be opened gives an empty stream. One stream is read once, on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/Error.h"

namespace tessivane {

class ProgressManager;
class XMLParser;

class RangedInputStream {
public:
  struct ByteRange {
    std::uint64_t lower = 0;
    std::uint64_t upper = 0;  // exclusive
  };

  // The stream over byteRange of file (none: the whole file), both bounds clamped to the file's
  // size (a range that starts behind the end is empty). Null when file is not an existing regular
  // file whose size can be read.
  static std::unique_ptr<RangedInputStream> make(const std::filesystem::path& file,
                                                 std::optional<ByteRange> byteRange = std::nullopt);
  ~RangedInputStream();
  RangedInputStream(const RangedInputStream&) = delete;
  RangedInputStream& operator=(const RangedInputStream&) = delete;

  const std::filesystem::path& fileURL() const { return fileURL_; }
  ByteRange byteRange() const { return byteRange_; }

  void setPrefix(std::string prefix) { prefix_ = std::move(prefix); }
  void setSuffix(std::string suffix) { suffix_ = std::move(suffix); }
  // Not owned; must outlive the reads. Null: no reports.
  void setProgressManager(ProgressManager* progressManager) { progressManager_ = progressManager; }

  // Opens the file at the range's lower bound; when it cannot be opened every read gives 0.
  void open();
  // Puts up to maxLength of the next bytes into buffer and answers their number; 0 only when
  // prefix, range and suffix are all delivered (or the stream is not open).
  std::size_t read(char* buffer, std::size_t maxLength);
  void close();

  // Opens the stream and hands all it delivers to parser, in reads of readBytes, then closes it.
  // An error when a read of the file fails, or the parser's.
  [[nodiscard]] Expected<void> feed(XMLParser& parser, std::size_t readBytes);

private:
  RangedInputStream(std::filesystem::path file, ByteRange byteRange);
  std::size_t takeFrom(std::string& pending, char* buffer, std::size_t room);
  std::size_t readRangeBytes(char* buffer, std::size_t room);
  void reportDelivered(std::size_t bytes);

  std::filesystem::path fileURL_;
  ByteRange byteRange_;
  int fileHandle_ = -1;
  std::uint64_t position_ = 0;  // the file offset of the next range byte
  std::string prefix_;
  std::string suffix_;
  ProgressManager* progressManager_ = nullptr;
  std::uint64_t unreportedRead_ = 0;
  std::optional<Error> readError_;
};

}  // namespace tessivane
