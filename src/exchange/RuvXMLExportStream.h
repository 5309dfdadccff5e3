// RuvXMLExportStream - the file of a streamed ruvXML export, written in pieces by several threads.
//
// The file is written under a temporary name beside its destination and put in place by commit(),
// so that the destination holds either what it held before or the whole new document: an export
// that fails or is cancelled leaves no partial file behind. Each write() goes into the file as one
// uninterrupted piece, one writer at a time. Every write is checked: the first failure (a short
// write, a full disk) is kept, and nothing is written after it.
//
// Thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/io/AtomicFileWriter.h"

namespace tessivane {

class RuvXMLExportStream {
public:
  // Creates the temporary file; an error naming the destination and the cause when it cannot.
  [[nodiscard]] static Expected<std::shared_ptr<RuvXMLExportStream>> open(const std::filesystem::path& destination);

  const std::filesystem::path& destination() const { return destination_; }

  // Writes bytes as one piece; the error of the write, or the first failure met before.
  [[nodiscard]] Expected<void> write(std::string_view bytes);
  // The first failure to write, if any.
  std::optional<Error> failure() const;
  std::uint64_t bytesWritten() const;

  // Puts the file in place (replacing a file at the destination). Requires: not yet committed or
  // discarded. After a failed write the file is discarded and the failure answered.
  [[nodiscard]] Expected<void> commit();
  // Removes the temporary file; the destination stays as it was. Later calls do nothing.
  void discard();

private:
  RuvXMLExportStream(std::filesystem::path destination, AtomicFileWriter file);

  std::filesystem::path destination_;
  mutable std::mutex mutex_;
  std::optional<AtomicFileWriter> file_;
  std::optional<Error> failure_;
  std::uint64_t bytesWritten_ = 0;
};

}  // namespace tessivane
