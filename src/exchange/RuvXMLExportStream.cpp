// RuvXMLExportStream - the file of a streamed ruvXML export.
#include "exchange/RuvXMLExportStream.h"

#include <fmt/core.h>

namespace tessivane {

// Guards one temporary export file with a mutex so that several threads can write pieces and one
// call can end it. While file_ is set the stream is open; commit and discard both empty it. The
// first failure stays in failure_ and turns later writes and the commit away.
Expected<std::shared_ptr<RuvXMLExportStream>> RuvXMLExportStream::open(const std::filesystem::path& destination) {
  Expected<AtomicFileWriter> file = AtomicFileWriter::open(destination);
  if (!file) return unexpected(file.error());
  // The constructor is private, so make_shared cannot reach it.
  return std::shared_ptr<RuvXMLExportStream>(new RuvXMLExportStream(destination, std::move(*file)));
}

RuvXMLExportStream::RuvXMLExportStream(std::filesystem::path destination, AtomicFileWriter file)
    : destination_(std::move(destination)), file_(std::move(file)) {}

Expected<void> RuvXMLExportStream::write(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  // Checked before file_, so a write after a failed commit answers the original cause, not just
  // "closed".
  if (failure_) return unexpected(*failure_);
  if (!file_) {
    failure_ = Error::internal(fmt::format("The export file \"{}\" is closed", destination_.string()));
    return unexpected(*failure_);
  }
  if (Expected<void> written = file_->write(bytes); !written) {
    failure_ = written.error();
    return written;
  }
  // Counts whole pieces only; a failed write adds nothing.
  bytesWritten_ += bytes.size();
  return {};
}

std::optional<Error> RuvXMLExportStream::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

std::uint64_t RuvXMLExportStream::bytesWritten() const {
  std::lock_guard lock(mutex_);
  return bytesWritten_;
}

Expected<void> RuvXMLExportStream::commit() {
  std::lock_guard lock(mutex_);
  if (!file_) return unexpected(Error::internal(fmt::format("The export file \"{}\" is closed", destination_.string())));
  // After a failed write the commit is skipped, and the reset below discards the file.
  Expected<void> committed = failure_ ? unexpected(*failure_) : file_->commit();
  file_.reset();  // a writer that did not commit removes its temporary file
  if (!committed && !failure_) failure_ = committed.error();
  return committed;
}

void RuvXMLExportStream::discard() {
  std::lock_guard lock(mutex_);
  file_.reset();
}

}  // namespace tessivane
