// RuvTxtDocumentWriter - the ruvTxt document of one stored object.
#include "exchange/RuvTxtDocumentWriter.h"

#include "platform/io/AtomicFileWriter.h"
#include "exchange/RuvTxtRowProvider.h"

namespace tessivane {

Expected<void> writeRuvTxtDocument(ManagedObject& object, const RuvTxtBlocks::Sink& sink) {
  RuvTxtBlocks blocks;
  // Collects all rows before anything is written, so the sink sees nothing until the header is
  // final.
  appendRuvTxtRows(object, RuvTxtContainment{}, blocks);
  return blocks.writeDocument(sink);
}

Expected<void> writeRuvTxtDocument(ManagedObject& object, const std::filesystem::path& destination) {
  Expected<AtomicFileWriter> file = AtomicFileWriter::open(destination);
  if (!file) return unexpected(file.error());
  RuvTxtBlocks::Sink toFile = [&file](std::string_view piece) { return file->write(piece); };
  // Returning here skips commit, the step that puts the new file in place of destination.
  if (Expected<void> written = writeRuvTxtDocument(object, toFile); !written) return written;
  return file->commit();
}

}  // namespace tessivane
