// AtomicFileWriter - writes a file in pieces under a temporary name beside it and puts it in place
// at commit, so that readers see the old file or the whole new one, never a part of the new one;
// or, committed without replacing, under the first of several names that is free.
//
// One writer per file, used from one thread at a time. A writer that is destroyed without a
// successful commit removes its temporary file and leaves the destination as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

class AtomicFileWriter {
public:
  // Creates the temporary file in the destination's folder. Errors name the destination and cause.
  [[nodiscard]] static Expected<AtomicFileWriter> open(const std::filesystem::path& destination);

  AtomicFileWriter(AtomicFileWriter&&) noexcept;
  AtomicFileWriter& operator=(AtomicFileWriter&&) noexcept;
  ~AtomicFileWriter();

  // Appends bytes. Requires: not committed.
  [[nodiscard]] Expected<void> write(std::span<const std::uint8_t> bytes);
  [[nodiscard]] Expected<void> write(std::string_view text);

  // Flushes the file to the disk (unless file syncing is off, see FileSync.h) and renames it over
  // the destination. An existing destination keeps its permissions; a new one gets 0666 less the
  // umask. On failure the destination is untouched and the temporary file is removed.
  // Requires: not committed.
  [[nodiscard]] Expected<void> commit();

  // Like commit(), but gives the file the name destination, which must lie in the same folder as
  // the destination the writer was opened with, and never replaces anything: when a file, folder or
  // link holds that name already the answer is false, and another name can be tried (the file was
  // flushed by the first try; it takes no more writes). Two writers never get the same name.
  // Requires: not committed.
  [[nodiscard]] Expected<bool> commitWithoutReplacing(const std::filesystem::path& destination);

private:
  class TemporaryFile;
  explicit AtomicFileWriter(std::unique_ptr<TemporaryFile> file);

  std::unique_ptr<TemporaryFile> file_;
};

}  // namespace tessivane
