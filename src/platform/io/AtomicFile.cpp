// AtomicFile - replaces a file's contents all at once (temporary file, fsync, rename).
#include "platform/io/AtomicFile.h"

#include "platform/io/AtomicFileWriter.h"

namespace tessivane {

// Writes a whole buffer through an AtomicFileWriter: open, one write, commit. An early return
// destroys the writer, which removes its temporary file, so no step needs cleanup of its own. The
// text overload passes its bytes on unchanged.
Expected<void> writeFileAtomically(const std::filesystem::path& destination, std::span<const std::uint8_t> bytes) {
  Expected<AtomicFileWriter> file = AtomicFileWriter::open(destination);
  if (!file) return unexpected(file.error());
  if (Expected<void> written = file->write(bytes); !written) return written;
  return file->commit();
}

Expected<void> writeFileAtomically(const std::filesystem::path& destination, std::string_view text) {
  return writeFileAtomically(destination,
                             std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace tessivane
